// Shared set-up of the signal view's tests: closed-form records written
// into the signal buffer, a plain channel table with the factory display
// options, and the window shown offscreen at a fixed size.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <cstdint>
#include <functional>

#include "core/modCommands.h"
#include "core/modConfig.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "signalview/frmViewSignal.h"
#include "support/DrawingKit.h"

namespace signaltest {

inline constexpr double kPi = 3.14159265358979323846;

// code(ch, f) for channels 1..channels and frames 1..frames; the rest of the
// buffer's frames are zero. Marks the buffer changed.
inline void WriteRecord(std::int32_t frames, std::int32_t rate, int channels,
                        const std::function<std::int16_t(int, std::int32_t)>& code) {
  for (std::int32_t f = 1; f <= frames; ++f)
    for (int ch = 1; ch <= 32; ++ch) SignalData(ch, f) = ch <= channels ? code(ch, f) : 0;
  SignalDataN = frames;
  FreqDesc = rate;
  SignalData.MarkAllChanged();
}

// A sine of `amplitude` codes and `period` frames (phase 0 at frame 1).
inline std::int16_t Sine(double amplitude, double period, std::int32_t f) {
  return static_cast<std::int16_t>(std::lround(amplitude * std::sin(2.0 * kPi * (f - 1) / period)));
}

// The factory options (an empty store), channels 1..shown on and shown with
// their own colours, unit sensitivity, no zero, range 0, channel 1 active;
// every zero line and scale unset, no selection, no markers.
inline void ResetModel(int shown = 3, std::int32_t type = 5) {
  DeleteSetting();
  InitTables();
  LoadConfigReg();
  for (int n = 1; n <= 32; ++n) {
    ChannelOn(n) = n <= shown ? 1 : 0;
    ChannelActive(n) = n <= shown ? 1 : 0;
    ChannelType(n) = type;
    ChannelKu(n) = 1.0f;
    ChannelZero(n) = 0.0f;
    ChannelKS(n) = 0.0f;
    ChannelVolume(n) = 0;
    ChannelZeroCode(n) = 0;
    ChannelLineWidthSignal(n) = 1;
    ChannelColor(n) = ChannelColorDefault(n - 1);
    EncodeChannelInColor(n);
    ChannelY(n) = kNoZeroLine;
    ChannelYm(n) = kNoScale;
    ChannelMax(n) = 0;
  }
  ActiveChannel = 1;
  Imposition = false;
  StatusFilterConst = false;
  AutoY0 = true;
  ViewRealTime = false;
  ModeRec = 1;
  MarkerN = 0;
  SelectBegin = SelectEnd = 0;
  ViewBegin = 1;
  ViewEnd = 0;
  RecordPosition = 0;
  SamplesDone = 0;
  SolidBlockCurrent = 1;
  ColorBackKitSel = 0;  // a plain background: pixels are the drawing's
  OtmetchickCount = 0;
  SetChecked(mnuFileRecord, false);
  SetRadio(mnuSignalCursor, -1);
}

// One turn of the event loop: everything posted so far is delivered.
inline void Settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// Unloads the window and lets it go (its unload step runs).
inline void CloseSignalView() {
  frmViewSignal::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// The window at a fixed size, shown offscreen (no main window: it is a
// window of its own), with the pinned font.
class SignalViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drawing::UsePinnedFont();
    ResetModel();
    WriteRecord(4096, 1000, 3, [](int ch, std::int32_t f) -> std::int16_t {
      if (ch == 1) return Sine(1600, 512, f);
      if (ch == 2) return 800;
      return Sine(400, 128, f);
    });
  }
  void TearDown() override { CloseSignalView(); }
  // Loads and shows the window with a picture of about w x h pixels (the
  // controls and bars take the rest), and paints its first pass.
  frmViewSignal* Open(int width = 800, int height = 500) {
    frmViewSignal* v = frmViewSignal::Load();
    v->resize(width, height);
    v->show();
    Settle();
    v->FlushPicture();
    return v;
  }
};

}  // namespace signaltest
