// The commands the main window serves itself.
#include "core/modServices.h"
#include "model/modGlobalCore.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMain_internal.h"

void InstallMainWindowCommands() {
  InstallToolbarCommands();
  InstallChannelCommands();
  InstallViewMenuCommands();
  InstallViewOptionCommands();
  InstallPopupCommands();
  InstallLayoutCommands();
  InstallBackgroundCommands();
  FollowHolderOnStatusBar();
  // Core selects a channel the way the channel toolbar does.
  SetSelectActiveChannelHandler([](std::int32_t ch) { SelectActiveChannel(ch); });
  ServicesFromAbove().OutPathFileDataToStatusBar = OutPathFileDataToStatusBar;
  // Save follows the saved flag the moment any route writes it.
  SetDataSaveHandler(&RefreshSaveCommand);
}
