// Records for the calibration basin's tests: every channel high (4000
// codes, 5 V) with short drops to 0 where the test puts a mark or a meter
// pulse, 1000 frames a second.
#pragma once

#include <gtest/gtest.h>

#include <QLocale>
#include <initializer_list>
#include <vector>

#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "tools/plugins/BaseinAccount.h"

namespace basintest {

constexpr std::int16_t kHigh = 4000;
constexpr std::int16_t kLow = 0;
constexpr int kMarker = 1;

// Channels 1..6 high over `frames` frames at 1000 Hz.
inline void Flat(std::int32_t frames) {
  SignalDataN = frames;
  FreqDesc = 1000;
  for (int ch = 1; ch <= 6; ++ch)
    for (std::int32_t f = 1; f <= frames; ++f) SignalData(ch, f) = kHigh;
  SignalData.MarkAllChanged();
}

// The channel at `code` over frames from..to.
inline void Level(int ch, std::int32_t from, std::int32_t to, std::int16_t code) {
  for (std::int32_t f = from; f <= to; ++f) SignalData(ch, f) = code;
}

// A drop to 0 of `len` frames starting at `frame`.
inline void Drop(int ch, std::int32_t frame, std::int32_t len = 3) {
  Level(ch, frame, frame + len - 1, kLow);
}

// Marks on the marker channel: the first at `first`, then one after each
// interval (frames). Returns their frames.
inline std::vector<std::int32_t> Marks(std::int32_t first, std::initializer_list<std::int32_t> intervals) {
  std::vector<std::int32_t> at{first};
  for (std::int32_t d : intervals) at.push_back(at.back() + d);
  for (std::int32_t f : at) Drop(kMarker, f);
  return at;
}

// The window's defaults with every meter switched on and LenM 600 mm, so
// that an interval of 600 frames at 1000 Hz is 1 m/s.
inline basein::Settings Defaults() {
  basein::Settings s;
  s.LenM = 600;
  for (int i = 1; i <= basein::kMeters; ++i) {
    s.VertChannel[static_cast<std::size_t>(i)] = i + 1;
    s.MeterOn[static_cast<std::size_t>(i)] = true;
  }
  return s;
}

class BaseinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    DeleteSetting();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    for (int ch = 1; ch <= kChannelCount; ++ch) ChannelOn(ch) = ch <= 6 ? 1 : 0;
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

}  // namespace basintest
