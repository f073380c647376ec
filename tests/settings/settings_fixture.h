// Shared set-up of the general settings dialogs' tests: an empty private
// store, the factory globals, a stand-in main window that counts its
// refreshers, and a stand-in window rebuilt by the refresh step, which
// counts the steps and notes whether the wait notice was up during each.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QObject>
#include <vector>

#include "core/frmWarning.h"
#include "core/modCommands.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modViewHooks.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "model/modTables.h"

namespace settingstest {

inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

inline const std::vector<dialogs::Shown>& Shown() { return dialogs::Script::ShownDialogs(); }

// The main window's refreshers, counted.
struct CountingHost : MainHost {
  int toolbarChannels = 0, statusBar = 0, toolbarMainMenu = 0, viewStyle = 0, bars = 0;
  void RefreshToolbarChannels() override { ++toolbarChannels; }
  void RefreshStatusBar() override { ++statusBar; }
  void RefreshToolbarMainMenu() override { ++toolbarMainMenu; }
  void SetViewStyle() override { ++viewStyle; }
  void RefreshBars() override { ++bars; }
  void Reset() { toolbarChannels = statusBar = toolbarMainMenu = viewStyle = bars = 0; }
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    HoldSettingWrites(false);
    DeleteSetting();
    InitTables();
    LoadLanguage();
    CreateCommands();
    for (CommandId id :
         {mnuFileRecord, mnuViewScan, mnuSignalStatusBarParameter, mnuSpectrStatusBarParameter})
      SetChecked(id, false);
    // The factory settings, as a first start loads them.
    LoadConfigReg();
    ScanTime = 1000;
    SolidClerData = 0;
    FreqSety = 50;
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    if (WarningLoaded) frmWarning::Unload();
    // The file-properties window stands in for any window the refresh
    // step rebuilds.
    ViewFilePropertyLoaded = true;
    RegisterViewHook(ViewHook::FilePropertyOutData, &refreshed_, [this](int) {
      ++refreshes;
      if (frmWarning::Instance()) ++refreshesWithNotice;
    });
    host.Reset();
  }
  void TearDown() override {
    ViewFilePropertyLoaded = false;
    UnregisterViewHooksOf(&refreshed_);
    if (WarningLoaded) frmWarning::Unload();
    FlushDeletes();
    HoldSettingWrites(false);
    QLocale::setDefault(QLocale::c());
  }

  static QString Key(const char* section, const char* key) {
    return GetSetting(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"));
  }
  // Names of the stored keys ("Section/Key").
  static QStringList StoredKeys() { return AllSettings().keys(); }

  CountingHost host;
  ScopedMainHost scopedHost{&host};
  int refreshes = 0;
  int refreshesWithNotice = 0;

 private:
  QObject refreshed_;
};

}  // namespace settingstest
