// The Service menu's tools: "Тарировка датчиков биения", "Тарировка датчиков
// вибрации", "Оценка", "Линейка", "Генератор", "Искусственный отметчик",
// "Проигрыватель" and "Звуковая сигнализация" each open their window
// (modeless, owned by the main window) or bring the open one to the front.
#pragma once

// Serves the eight Service items. Called once at start-up.
void InstallServiceCommands();

void mnuServiceDetectSensor_Click();
void mnuServiceDetectSensorIVP_Click();
void mnuServiceEvaluation_Click();
void mnuServiceLineka_Click();
void mnuServiceGenerator_Click();
void mnuServiceOtm_Click();
void mnuServicePlayerSound_Click();
void mnuServiceSoundAlarm_Click();
