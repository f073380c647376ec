// Shared set-up of the analysis settings dialog tests: an empty channel
// table, a short record, no window open, every check mark off, an empty
// settings store, and a count of the refresh step's runs (a stand-in
// window that the step rebuilds each time).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QObject>
#include <vector>

#include "core/frmWarning.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modViewHooks.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "support/DrawingKit.h"

namespace analysistest {

// Length of the test record in frames. SetUp also uses it for the FFT blocks and the end of the
// view, so one block spans the whole record, frames 1 to 1024.
constexpr std::int32_t kFrames = 1024;

inline void FlushDeletes() {
  QCoreApplication::processEvents();
  // processEvents leaves deleteLater deletions pending when no event loop is running, so they are
  // delivered here by type.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline const std::vector<dialogs::Shown>& Shown() { return dialogs::Script::ShownDialogs(); }

// The tables and settings are globals that outlive a test, so SetUp rewrites them before each one.
class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    drawing::UsePinnedFont();
    dialogs::Script::Enable();
    QLocale::setDefault(QLocale::c());
    ResetSettingsLocale();
    InitTables();
    LoadLanguage();
    CreateCommands();
    for (CommandId id :
         {mnuFileRecord, mnuViewScan, mnuSignalStatusBarParameter, mnuSpectrStatusBarParameter})
      SetChecked(id, false);
    DeleteSetting();
    for (int n = 1; n <= 32; ++n) {
      ChannelOn(n) = 0;
      ChannelActive(n) = 0;
      ChannelType(n) = 1;
      ChannelPlace(n).clear();
      ChannelDirect(n).clear();
      // -1 means no value and shows as a blank cell; 0 would not do, since a filter of 0 Hz shows
      // as 0.00.
      for (int k = 1; k <= 4; ++k) ChannelFilter(k, n) = -1.0f;
      for (int i = 1; i <= 64; ++i) ChannelProbeFreq(i, n) = -1.0f;
      for (std::int32_t f = 1; f <= kFrames; ++f) SignalData(n, f) = 0;
    }
    SignalData.MarkAllChanged();
    CountChannelsOn();
    SignalDataN = kFrames;
    FreqDesc = kFrames;
    SolidBlockView = 1;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = kFrames;
    ViewBegin = 1;
    ViewEnd = kFrames;
    // Frames count from 1, so 0 to 0 selects none of them.
    SelectBegin = SelectEnd = 0;
    FreqRotorN = 83.3;
    ActiveChannel = 1;
    VisibleChannels = true;
    ColorType = false;
    SaveProbe = SaveFilter = false;
    ProbeSelectCol = 0;
    DataSave = true;
    HelpText.clear();

    refreshes = 0;
    ViewFilePropertyLoaded = true;
    RegisterViewHook(ViewHook::FilePropertyOutData, &refreshWindow_, [this](int) { ++refreshes; });
  }

  void TearDown() override {
    // The hook captures this fixture and points at its member, so it must go before the fixture is
    // destroyed.
    UnregisterViewHook(ViewHook::FilePropertyOutData);
    ViewFilePropertyLoaded = false;
    if (WarningLoaded) frmWarning::Unload();
    SetChecked(mnuFileRecord, false);
    FlushDeletes();
    // The default locale is process-wide; a test that switched to Russian would otherwise pass it
    // on.
    QLocale::setDefault(QLocale::c());
    ResetSettingsLocale();
  }

  // Adds to the channels already on, then recounts, because writing ChannelOn directly bypasses
  // the count.
  static void SwitchOn(std::initializer_list<int> channels) {
    for (int n : channels) ChannelOn(n) = 1;
    CountChannelsOn();
  }

  int refreshes = 0;

 private:
  QObject refreshWindow_;
};

}  // namespace analysistest
