// The plug-in menu "Плагин": "АФХ" opens or activates frmPluginAF in the
// main window's area (also through the layout "Сигнал + АФХ"),
// "Тарировочный бассейн" shows frmPluginBasein owned by the main window,
// "Водовод" shows frmPluginVodovod on its own, without an owner.
#pragma once

void InstallPluginCommands();
