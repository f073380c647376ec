/*
 * Registers what opens the three plug-in windows: a child view for the first, and a handler per
 * menu command for the others.
 */
#include "tools/plugins/modPluginCommands.h"

#include "core/modCommands.h"
#include "mainwindow/modLaunchers.h"
#include "tools/plugins/frmPluginAF.h"
#include "tools/plugins/frmPluginBasein.h"
#include "tools/plugins/frmPluginVodovod.h"

void InstallPluginCommands() {
  ServeChildView<frmPluginAF>(ChildView::PluginAF);
  OnCommand(mnuPluginBasein, [] { LaunchOwned<frmPluginBasein>(); });
  OnCommand(mnuPluginVodovod, [] { frmPluginVodovod::Show(); });
}
