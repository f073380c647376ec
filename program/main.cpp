// Kelvora: the program's entry point.
//
// A second start hands its command-line file to the copy that runs and ends
// at once. A first start shows the start-up window; when its progress runs
// out (or it is clicked) the library versions are checked and the program
// proper starts with the main window. The program ends when the main window
// closes.
#include <QApplication>

#include "acquisition/modSetupRecCommands.h"
#include "acquisition/modSetupChannelsCommands.h"
#include "acquisition/modAcquisitionCommands.h"
#include "core/frmStart.h"
#include "core/modStart.h"
#include "datafiles/modDatafilesCommands.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/modSmallWindowsCommands.h"
#include "settings/modAnalysisSettingsCommands.h"
#include "views/cascade/modCascadeViewCommands.h"
#include "views/orbit/modOrbitViewCommands.h"
#include "views/parameters/modParametersViewCommands.h"
#include "views/spectrum/modSpectrumViewCommands.h"
#include "views/rotorform/modRotorFormCommands.h"
#include "signalview/modSignalEditCommands.h"
#include "signalview/modSignalViewCommands.h"
#include "signalview/modSignalViewExtrasCommands.h"
#include "settings/modGeneralSettingsCommands.h"
#include "tools/service/modServiceCommands.h"
#include "tools/plugins/modPluginCommands.h"
#include "reports/modReportsCommands.h"

int main(int argc, char** argv) {
  PreferX11UnderWayland();
  QApplication app(argc, argv);
  UseCNumericConvention();
  LoadQtTranslations();
  QCoreApplication::setApplicationName(QStringLiteral("Kelvora"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KELVORA_PROGRAM_VERSION));
  // Between the start-up window and the main window no window is open for a
  // moment; the main window ends the program itself.
  QApplication::setQuitOnLastWindowClosed(false);

  if (HandOverToRunningCopy(QCoreApplication::arguments())) return 0;

  InstallMainWindowHost();
  InstallMainWindowCommands();
  InstallSpectrumViewCommands();
  InstallOrbitViewCommands();
  InstallCascadeViewCommands();
  InstallParametersViewCommands();
  InstallSetupRecCommands();
  InstallSetupChannelsCommands();
  InstallRotorFormCommands();
  InstallDatafilesCommands();
  InstallAcquisitionCommands();
  InstallSignalViewCommands();
  InstallSignalViewExtrasCommands();
  InstallSmallWindowsCommands();
  InstallSignalEditCommands();
  InstallAnalysisSettingsCommands();
  InstallGeneralSettingsCommands();
  InstallServiceCommands();
  InstallPluginCommands();
  InstallReportsCommands();

  frmStart::Load();
  const int rc = QApplication::exec();
  ReleaseSingleInstance();
  return rc;
}
