// The record checks: the notice lines for overload, runout clearance and
// unconnected channels, and the sampling-rate warnings, word for word.
#include <gtest/gtest.h>

#include "core/frmWarning.h"
#include "core/modDialogs.h"
#include "core/modRecordChecks.h"
#include "model/modGlobal.h"
#include "model/SetupModeRec.h"

namespace {

constexpr std::int32_t kFrames = 1000;

class RecordChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs::Script::Enable();
    if (WarningLoaded) frmWarning::Unload();
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = 0;
      ChannelType(c) = 1;
      ChannelDisconnect(c) = 0;
      Fill(c, 0);
    }
    SignalDataN = kFrames;
    ReminderOverload = ReminderClearenceMin = ReminderClearenceMax = ReminderChannelConnect = true;
  }
  void TearDown() override {
    if (WarningLoaded) frmWarning::Unload();
  }

  static void Fill(int channel, std::int16_t code) {
    for (std::int32_t f = 1; f <= kFrames; ++f) SignalData(channel, f) = code;
    SignalData.MarkAllChanged();
  }
  static void On(int channel, int type, std::int16_t code) {
    ChannelOn(channel) = 1;
    ChannelType(channel) = type;
    Fill(channel, code);
  }
  // The lines the notice shows (its empty lines are not printed), or none
  // when it is closed.
  static std::vector<QString> Notice() {
    std::vector<QString> lines;
    if (WarningLoaded)
      for (const auto& l : frmWarning::Instance()->Lines()) lines.push_back(l.text);
    return lines;
  }
};

using Lines = std::vector<QString>;

TEST_F(RecordChecks, OverloadAloneAndTheConnectionCheckSkipped) {
  On(5, 1, 8000);   // overload
  On(2, 1, -8000);  // nothing connected, but the overload line comes first
  CheckRecordWarnings();
  EXPECT_EQ(Notice(), Lines{QStringLiteral("ПЕРЕГРУЗКА !!!")});
  EXPECT_EQ(ChannelDisconnect(2), 0);  // the connection check did not run

  // Without the overload reminder the connection check runs.
  ReminderOverload = false;
  CheckRecordWarnings();
  EXPECT_EQ(Notice(), Lines{QStringLiteral("К каналу №2 нет подключений.")});
}

TEST_F(RecordChecks, ClearanceLinesListTheRunoutChannels) {
  On(3, 0, 4000);  // 5000 mV: may touch the shaft
  On(7, 0, 4000);
  On(9, 0, 100);    // 125 mV: shaft may be out of range
  On(12, 1, 4000);  // not a runout channel
  CheckRecordWarnings();
  EXPECT_EQ(Notice(),
            (Lines{QStringLiteral("В канале №3, 7 возможно задевание датчика о вал!"),
                   QStringLiteral("В канале №9 возможно вал находится вне измеряемого диапазона!")}));
  ReminderClearenceMin = false;
  CheckRecordWarnings();
  EXPECT_EQ(Notice(), Lines{QStringLiteral("В канале №9 возможно вал находится вне измеряемого диапазона!")});
}

TEST_F(RecordChecks, UnconnectedChannelsAndSwitchedOffOnesNeverNamed) {
  On(2, 1, -8000);
  On(12, 1, -8100);
  On(4, 1, 0);
  // Switched off: an overload, a flat -8000 and a stale mark of an earlier
  // check are nobody's business.
  Fill(20, 8000);
  Fill(21, -8000);
  ChannelDisconnect(22) = 1;
  CheckRecordWarnings();
  EXPECT_EQ(Notice(), Lines{QStringLiteral("К каналу №2, 12 нет подключений.")});

  // The connection reminder off: nothing to show closes the notice.
  ReminderChannelConnect = false;
  CheckRecordWarnings();
  EXPECT_FALSE(WarningLoaded);
}

TEST_F(RecordChecks, CleanBlockClosesTheNoticeOrDoesNothing) {
  On(5, 1, 8000);
  CheckRecordWarnings();
  ASSERT_TRUE(WarningLoaded);
  Fill(5, 10);
  CheckRecordWarnings();
  EXPECT_FALSE(WarningLoaded);
  CheckRecordWarnings();
  EXPECT_FALSE(WarningLoaded);
}

const QString kRunoutBox = QStringLiteral(
    "Частота дискретизации канала - 800 Гц, мала для качественной обработки сигнала канала биения. "
    "Частота дискретизации канала должна быть не ниже - 1000 Гц. Увеличьте частоту дискретизации.");
const QString kTurnCoilBox = QStringLiteral(
    "Частота дискретизации канала - 800 Гц, мала для качественной обработки сигнала канала витка. "
    "Частота дискретизации канала должна быть не ниже - 10000 Гц. Увеличьте частоту дискретизации.");
const QString kVibrationBox = QStringLiteral(
    "Частота дискретизации канала - 800 Гц, мала для качественной обработки сигнала канала вибрации. "
    "Частота дискретизации канала должна быть не ниже - 2000 Гц. Увеличьте частоту дискретизации.");

TEST_F(RecordChecks, SamplingRateBoxesPerKindInOrder) {
  FreqDescGoodBienie = 1000;
  FreqDescGoodVibro = 2000;
  FreqDescGoodVitok = 10000;
  FreqDescR = 800;
  SetSetup(RecordingSetup::FromGlobals());
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> on;  // channel, type
    std::vector<QString> boxes;
  } cases[] = {
      {"runout and turn coil", {{1, 4}, {2, 0}}, {kRunoutBox, kTurnCoilBox}},
      {"each vibration kind", {{3, 15}}, {kVibrationBox}},
      {"velocity", {{3, 14}}, {kVibrationBox}},
      {"displacement twice: one box", {{3, 1}, {4, 1}}, {kVibrationBox}},
      {"other kinds", {{3, 3}, {4, 7}, {5, 12}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int n = 1; n <= 32; ++n) {
      ChannelOn(n) = 0;
      ChannelType(n) = 0;  // switched-off runout channels count for nothing
    }
    for (const auto& [n, type] : c.on) {
      ChannelOn(n) = 1;
      ChannelType(n) = type;
    }
    dialogs::Script::ClearShown();
    CheckSamplingFrequency();
    const auto& shown = dialogs::Script::ShownDialogs();
    ASSERT_EQ(shown.size(), c.boxes.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, c.boxes[i]);
      EXPECT_EQ(shown[i].title, QStringLiteral("Внимание"));
      EXPECT_EQ(shown[i].icon(), vbExclamation);
      EXPECT_EQ(shown[i].buttons(), vbOKOnly);
    }
  }
  // A rate equal to the lowest one is enough.
  FreqDescR = 10000;
  SetSetup(RecordingSetup::FromGlobals());
  dialogs::Script::ClearShown();
  CheckSamplingFrequency();
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

// A new channel set is checked at the rate the next measurement runs at with
// it: a recording to a file shares the module's total rate among the
// switched-on channels, the other modes ask for the recording settings'
// per-channel rate; each box says where the rate is set.
TEST_F(RecordChecks, ChannelSetRateIsTheNextMeasurementsRate) {
  FreqDescGoodBienie = 1000;
  FreqDescGoodVibro = 2000;
  FreqDescGoodVitok = 10000;
  FreqADC = 32000;
  FreqDescR = 2677;  // the record's rate in memory
  SetSetup(RecordingSetup::FromGlobals());
  for (int n = 1; n <= 32; ++n) {
    ChannelOn(n) = n <= 11 ? 1 : 0;
    ChannelType(n) = n == 10 ? 4 : 5;
  }
  CountChannelsOn();
  ASSERT_EQ(ChannelsOnCount, 11);
  const QString hint = QStringLiteral(" Частота дискретизации задается в окне \"Настройка измерений\" (F4).");
  auto box = [&](int rate) {
    return QStringLiteral(
               "Частота дискретизации канала - %1 Гц, мала для качественной обработки сигнала "
               "канала витка. Частота дискретизации канала должна быть не ниже - 10000 Гц. "
               "Увеличьте частоту дискретизации.")
               .arg(rate) +
           hint;
  };
  const struct {
    std::int32_t mode;
    std::int32_t rate;
  } cases[] = {
      {0, 2909},  // 32000 / 11, to the nearest
      {1, 2677},
      {2, 2677},
  };
  for (const auto& c : cases) {
    ModeRec = c.mode;
    SetSetup(RecordingSetup::FromGlobals());
    EXPECT_EQ(StartChannelRate(), c.rate) << c.mode;
    dialogs::Script::ClearShown();
    CheckChannelSetSamplingFrequency();
    const auto& shown = dialogs::Script::ShownDialogs();
    ASSERT_EQ(shown.size(), 1u) << c.mode;
    EXPECT_EQ(shown[0].text, box(c.rate)) << c.mode;
    EXPECT_EQ(shown[0].icon(), vbExclamation);
  }
  // 200000 Hz shared by 20 channels is enough for a turn coil; by 21 not.
  ModeRec = 0;
  FreqADC = 200000;
  SetSetup(RecordingSetup::FromGlobals());
  for (const int on : {20, 21}) {
    for (int n = 1; n <= 32; ++n) ChannelOn(n) = n <= on ? 1 : 0;
    CountChannelsOn();
    dialogs::Script::ClearShown();
    CheckChannelSetSamplingFrequency();
    EXPECT_EQ(dialogs::Script::ShownDialogs().size(), on == 20 ? 0u : 1u) << on;
  }
  ModeRec = 1;
  FreqADC = 32000;
  SetSetup(RecordingSetup::FromGlobals());
}

}  // namespace
