// The channel setup commands (Setup > "Настройка каналов" F2, the channel toolbar's button, the
// main status bar's channel panels) open the channel setup dialog.
#pragma once

// Serves mnuSetupChannels with the channel setup dialog. Called once at start.
void InstallSetupChannelsCommands();
