// The plug-in menu "Плагин": "Тарировочный бассейн" shows frmPluginBasein
// owned by the main window, "Водовод" shows frmPluginVodovod on its own,
// without an owner.
#pragma once

void InstallPluginCommands();
