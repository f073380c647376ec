#include "tools/plugins/modPluginCommands.h"

#include "core/modCommands.h"
#include "mainwindow/modLaunchers.h"
#include "tools/plugins/frmPluginBasein.h"

void InstallPluginCommands() { OnCommand(mnuPluginBasein, [] { LaunchOwned<frmPluginBasein>(); }); }
