// A main window for the main window's tests: shown offscreen at a fixed
// size, its commands installed, a plain channel table (channels 1..4 on,
// channel 1 active and shown).
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>

#include "core/modCommands.h"
#include "mainwindow/frmMain.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"

namespace mainfixture {

// Every command that nothing serves gets a handler that does nothing, so
// that enabling can be watched on all of them.
inline void ServeEverythingElse() {
  for (const CommandDef& d : CommandTable()) {
    if (d.kind != CommandKind::Item && d.kind != CommandKind::Array && d.kind != CommandKind::Button)
      continue;
    if ((d.flags & kCmdSeparator) || Served(d.id)) continue;
    if (d.kind == CommandKind::Array)
      OnCommandIndex(d.id, [](int) {});
    else
      OnCommand(d.id, [] {});
  }
}

inline void ResetModel() {
  InitTables();
  for (int i = 0; i <= 16; ++i) ColorTypeKit(i) = ColorTypeKitDefault(i);
  for (int i = 1; i <= 32; ++i) {
    ChannelOn(i) = i <= 4 ? 1 : 0;
    ChannelActive(i) = i == 1 ? 1 : 0;
    ChannelType(i) = 5;
    ChannelPlace(i) = QString();
    ChannelDirect(i) = QString();
    ChannelSensorName(i) = QString();
    ChannelVolume(i) = 0;
  }
  ActiveChannel = 1;
  ChannelDifferential = 0;
  Imposition = false;
  ViewScan = false;
  VisibleChannels = true;
  ModeRec = 1;
  RecordDateTime = 0;
  Station.clear();
  Mode.clear();
  Agregat = 0;
  PathFileData.clear();
  ViewStyle = 1;
  SetChecked(mnuFileRecord, false);
  SetChecked(mnuViewScan, false);
  SetChecked(mnuViewImposition, false);
  DeleteSetting();
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel();
    InstallMainWindowHost();
    main = LoadMainForm();
    FinishStartStep();
    // The load step has loaded the (empty) store's defaults: back to the
    // plain table.
    ResetModel();
    main->resize(1000, 700);
    InstallMainWindowCommands();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    delete main;
    QCoreApplication::processEvents();
  }
  frmMain* main = nullptr;
};

}  // namespace mainfixture
