// The commands of the recording setup, the module information and the
// digital lines.
#pragma once

// Setup > "Настройка измерений" (F4), Service > "Информация АЦП" (after the
// module probe), Service > "Цифровые линии"; and the E-502 detection that
// the probe falls back on (ServicesFromAbove().DetectE502).
void InstallSetupRecCommands();

// Setup > "Настройка измерений": the dialog, modeless, owned by the main
// window; an open one comes to the front.
void mnuSetupRecord_Click();
// Service > "Цифровые линии": the dialog, modeless, owned by the main window.
void mnuServiceDigitalLines_Click();
