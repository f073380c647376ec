// The Setup menu items of the general settings ("Описание режима", "Параметры", "Вертушка",
// "Конфигурации"): each shows its dialog modeless or brings the open one to the front.
#pragma once

void InstallGeneralSettingsCommands();

void mnuSetupObject_Click();
void mnuSetupParameters_Click();
void mnuSetupVertuschka_Click();
void mnuSetupConfigs_Click();
