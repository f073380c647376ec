// Kelvora: the program's entry point.
//
// A second start hands its command-line file to the copy that runs and ends
// at once. A first start shows the start-up window; when its progress runs
// out (or it is clicked) the library versions are checked and the program
// proper starts with the main window. The program ends when the main window
// closes.
#include <QApplication>

#include "InstallAllSubsystems.h"
#include "model/base/QtPoolThreads.h"
#include "core/frmStart.h"
#include "core/modStart.h"
#include "model/base/KeptWorkers.h"
#include "model/base/PageBlock.h"
#include "model/modRegistry.h"

int main(int argc, char** argv) {
  // This thread is Qt's main thread whatever thread starts next.
  ClaimQtMainThread();
  SetUpProcessAllocator();
  PreferX11UnderWayland();
  // The settings file is read while the application object is made.
  BeginSettingsRead();
  QApplication app(argc, argv);
  KeepQtPoolToOneThread();
  const QtPoolThreadsLeftOut qtPool;  // under the thread sanitizer
  UseCNumericConvention();
  TellLibraryFailuresInBoxes();
  LoadQtTranslations();
  QCoreApplication::setApplicationName(QStringLiteral("Kelvora"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KELVORA_PROGRAM_VERSION));
  // Between the start-up window and the main window no window is open for a
  // moment; the main window ends the program itself.
  QApplication::setQuitOnLastWindowClosed(false);

  if (HandOverToRunningCopy(QCoreApplication::arguments())) return 0;

  InstallAllSubsystems();

  frmStart::Load();
  const int rc = QApplication::exec();
  ReleaseSingleInstance();
  StopKeptWorkers();
  return rc;
}
