#include "mainwindow/modSmallWindowsCommands.h"

#include "core/modCommands.h"
#include "core/modServices.h"
#include "model/modGlobal.h"
#include "mainwindow/frmAbout.h"
#include "mainwindow/frmAdvice.h"
#include "mainwindow/frmEditDateTime.h"
#include "mainwindow/frmHelp.h"
#include "mainwindow/frmLicense.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/modLaunchers.h"

void InstallSmallWindowsCommands() {
  ServicesFromAbove().ShowAdvice = [] { LaunchOwned<frmAdvice>(); };
  ServicesFromAbove().ShowAbout = [] { LaunchOwned<frmAbout>(); };
  ServicesFromAbove().ShowHelp = [](QWidget* owner) { frmHelp::ShowFor(owner); };
  ShowEditDateTime = [] { LaunchOwned<frmEditDateTime>(); };
  EditMomentModal = [](QWidget* owner, double moment) { return frmEditDateTime::EditMoment(owner, moment); };
  OnCommand(mnuHelpAdvice, [] { LaunchOwned<frmAdvice>(); });
  OnCommand(mnuHelpLicense, [] { LaunchOwned<frmLicense>(); });
  ServeHelpAbout([] { LaunchOwned<frmAbout>(); });
}

void ShowProgramHelp() {
  HelpText = frmAdvice::KeysText();
  frmHelp::ShowFor(MainForm());
}
