#include "mainwindow/modSmallWindowsCommands.h"

#include "mainwindow/frmEditDateTime.h"
#include "mainwindow/modLaunchers.h"

void InstallSmallWindowsCommands() {
  ShowEditDateTime = [] { LaunchOwned<frmEditDateTime>(); };
}
