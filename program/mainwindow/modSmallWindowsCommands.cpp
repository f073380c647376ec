#include "mainwindow/modSmallWindowsCommands.h"

#include "core/ActivationWatch.h"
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
  // The tip of the day at the start: the start window's going may hand the
  // focus to the main window after the tip came up; the tip takes it back.
  ServicesFromAbove().ShowAdvice = [] { KeepFocusOverOwner(LaunchOwned<frmAdvice>()); };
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
