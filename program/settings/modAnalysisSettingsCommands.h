// The commands of the analysis settings dialogs: Setup > "Отметчик",
// "Проверочные частоты" (F11, the toolbar's "ProbeFreq"), "Фильтр" (F12,
// the toolbar's "Filtr") and "Спектральный анализ", and the spectrum view's
// ways into the probe-frequency and analyser dialogs
// (ServicesFromAbove().ShowSetupProbe, ServicesFromAbove().ShowSetupSpectrumAnalyser).
#pragma once

void InstallAnalysisSettingsCommands();

// Each shows its dialog modeless, owned by the main window, or brings the
// open one to the front.
void mnuSetupOtmetchick_Click();
void mnuSetupCheckF_Click();
void mnuSetupFiltr_Click();
void mnuSetupSpectrumAnalyser_Click();
