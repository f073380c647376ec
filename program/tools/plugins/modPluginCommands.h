// The plug-in menu "Плагин": "Тарировочный бассейн" shows frmPluginBasein
// owned by the main window.
#pragma once

void InstallPluginCommands();
