// The Setup menu items of the general settings: "Описание режима" (F3, also
// the status bar's station, unit and mode panels and the main toolbar's
// object button), "Параметры", "Вертушка" and "Конфигурации". Each shows its
// dialog modeless, owned by the main window, or brings the open one to the
// front.
#pragma once

void InstallGeneralSettingsCommands();

void mnuSetupObject_Click();
void mnuSetupParameters_Click();
void mnuSetupVertuschka_Click();
void mnuSetupConfigs_Click();
