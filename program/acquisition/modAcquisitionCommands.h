// The commands and services of the acquisition run control.
#pragma once

// Serves File > "Пуск измерений" (and so the Record button), View >
// "Информация файла данных" and Service > "Стационарный режим", and fills
// the service slots for the library's result messages and the automatic
// start countdown. Called once at start, after InstallMainWindowCommands
// (tests call it too).
void InstallAcquisitionCommands();
