// The Setup menu items of the general settings: "Параметры". Each shows its
// dialog modeless, owned by the main window, or brings the open one to the
// front.
#pragma once

void InstallGeneralSettingsCommands();

void mnuSetupParameters_Click();
