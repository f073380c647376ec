// The commands of the analysis settings dialogs ("Отметчик", "Проверочные частоты", "Фильтр",
// "Спектральный анализ") and the spectrum view's ways into two of them.
#pragma once

void InstallAnalysisSettingsCommands();

// Each shows its dialog modeless, owned by the main window, or brings the
// open one to the front.
void mnuSetupOtmetchick_Click();
void mnuSetupCheckF_Click();
void mnuSetupFiltr_Click();
void mnuSetupSpectrumAnalyser_Click();
