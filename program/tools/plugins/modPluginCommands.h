// The plug-in menu "Плагин": "АФХ" in the main window's area, "Тарировочный бассейн" owned by the
// main window, "Водовод" without an owner.
#pragma once

void InstallPluginCommands();
