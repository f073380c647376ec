// The artificial phase marker: its values and spin controls, the pulse
// train written into both signal buffers, the marker channel's table
// entries, the questions, the main window's refreshers and the stored
// values.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/modHost.h"
#include "service_fixture.h"
#include "tools/ToolWidgets.h"
#include "tools/service/frmServiceOtmetchick.h"

using namespace servicetest;

namespace {

const QString kSection = QStringLiteral("Otmetchick");
const QString kTitle = QStringLiteral("Искусственный отметчик");

// The main window's refreshers, in the order called.
class RecordingHost : public MainHost {
 public:
  // Each override just appends its own word, so comparing the whole vector catches a missing,
  // repeated or misplaced call.
  void RefreshToolbarChannels() override { calls.push_back("channels"); }
  void RefreshToolbarMainMenu() override { calls.push_back("menu"); }
  void RefreshStatusBar() override { calls.push_back("status"); }
  std::vector<std::string> calls;
};

// Fixture with four switched-on channels and a flat record of 1000 frames at 1000 Hz. The derived
// SetUp runs after the base one, which resets the settings and tables, so the values written here
// stay in force for the test.
class Otmetchick : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    for (int c = 1; c <= 32; ++c) {
      // Channels 1 to 4 are on and active, 5 to 32 are off. Tests rely on this split: 2 counts as
      // occupied, 7 as a switched-off reference, and 32 is free to build into without a question.
      ChannelOn(c) = c <= 4 ? 1 : 0;
      ChannelActive(c) = c <= 4 ? 1 : 0;
      ChannelType(c) = 5;
      ChannelPlace(c) = QStringLiteral("ВГП");
      ChannelDirect(c) = QStringLiteral("ВБ");
      ChannelSensorName(c) = QStringLiteral("Д");
      ChannelKu(c) = 2.0f;
    }
    ActiveChannel = 1;
    SignalDataN = 1000;
    FreqDesc = 1000;
    ViewBegin = 1;
    ViewEnd = 1000;
    for (std::int32_t f = 1; f <= 1000; ++f)
      for (int c = 1; c <= 32; ++c) {
        // 5 is neither the pulse code nor zero, so a frame the build failed to write is told apart
        // from both a pulse and a cleared frame.
        SignalData(c, f) = 5;
        SignalDataR8(c, f) = 5;
      }
    DataSave = false;
  }
  void TearDown() override {
    // Unloaded before the base TearDown, which flushes deferred deletes and then takes away the
    // clocks and outputs.
    frmServiceOtmetchick::Unload();
    ServiceTest::TearDown();
  }
  frmServiceOtmetchick* Open() { return w = frmServiceOtmetchick::Load(); }
  // The frames of channel c that hold the pulse code, in both buffers.
  static std::vector<std::int32_t> Pulses(int c) {
    std::vector<std::int32_t> frames;
    for (std::int32_t f = 1; f <= SignalDataN; ++f) {
      // EXPECT and not ASSERT: a fatal assertion needs a void function, and this one returns the
      // frames.
      EXPECT_EQ(SignalDataR8(c, f), SignalData(c, f)) << "frame " << f;
      // A frame must hold either 8190 or 0; leftovers of the old contents are reported here, so
      // comparing the returned list also checks the clearing.
      if (SignalData(c, f) == 8190)
        frames.push_back(f);
      else
        EXPECT_EQ(SignalData(c, f), 0) << "frame " << f;
    }
    return frames;
  }

  frmServiceOtmetchick* w = nullptr;
  RecordingHost host;
  // Must stay below host: members are built in order of declaration and destroyed in reverse, so
  // the host outlives the object holding its address.
  ScopedMainHost scopedHost{&host};
};

TEST_F(Otmetchick, OpensWithTheDefaultsAndTheZeroCrossingMode) {
  Open();
  EXPECT_EQ(w->txtPeriodN->text(), QStringLiteral("16"));
  EXPECT_EQ(w->txtChannelA->text(), QStringLiteral("1"));
  EXPECT_EQ(w->txtChannelO->text(), QStringLiteral("32"));
  EXPECT_EQ(w->txtShiftF->text(), QStringLiteral("0"));
  EXPECT_EQ(w->udPeriodN->Value(), 16);
  EXPECT_TRUE(w->optFront[0]->isChecked());
  EXPECT_TRUE(w->chkOnZero->isChecked());
  EXPECT_TRUE(w->txtChannelA->isEnabled());
  EXPECT_TRUE(w->optFront[1]->isEnabled());
  EXPECT_FALSE(w->txtShiftF->isEnabled());
  EXPECT_FALSE(w->udShiftF->isEnabled());
  // One click takes OnZero from 1 to 0 and swaps which controls are enabled: the reference channel
  // and front go off, the shift comes on.
  w->chkOnZero->click();
  EXPECT_EQ(w->OnZero, 0);
  EXPECT_FALSE(w->txtChannelA->isEnabled());
  EXPECT_FALSE(w->optFront[0]->isEnabled());
  EXPECT_TRUE(w->txtShiftF->isEnabled());
}

TEST_F(Otmetchick, SpinStepsFromItsOwnPosition) {
  SaveSetting(kSection, QStringLiteral("PeriodN"), QStringLiteral("5000"));  // beyond the spin range
  Open();
  EXPECT_EQ(w->txtPeriodN->text(), QStringLiteral("5000"));
  EXPECT_EQ(w->PeriodN, 5000);
  // The text and PeriodN keep the stored 5000 while the spin control stops at its upper end, 1024.
  // The next step therefore gives 1023, not 4999.
  EXPECT_EQ(w->udPeriodN->Value(), 1024);
  w->udPeriodN->StepDown();
  EXPECT_EQ(w->txtPeriodN->text(), QStringLiteral("1023"));
  EXPECT_EQ(w->PeriodN, 1023);
  w->txtPeriodN->setText(QStringLiteral("100"));
  EXPECT_EQ(w->PeriodN, 100);
  // The step starts from the control's own 1023 and gives 1022; starting from the typed 100 would
  // give 99.
  w->udPeriodN->StepDown();  // typing did not move the spin control
  EXPECT_EQ(w->PeriodN, 1022);
  // Text that is no number leaves PeriodN at its last value.
  w->txtPeriodN->setText(QStringLiteral("x"));
  EXPECT_EQ(w->PeriodN, 1022);
}

TEST_F(Otmetchick, ApplyBuildsTheMarkerChannel) {
  Open();
  w->txtPeriodN->setText(QStringLiteral("10"));
  // Taken before the click, so that ChangedSince reports what this build marked and not the
  // filling in SetUp.
  const std::uint64_t revision = SignalData.Revision();
  const std::uint64_t revisionR8 = SignalDataR8.Revision();
  w->cmdApply->click();
  std::vector<std::int32_t> expected;
  // 1000 frames over 10 periods put the pulses 100 frames apart, starting at frame 1: 1, 101, up
  // to 901.
  for (std::int32_t f = 1; f <= 901; f += 100) expected.push_back(f);
  EXPECT_EQ(Pulses(32), expected);
  EXPECT_EQ(SignalData(31, 500), 5);  // no other channel
  EXPECT_EQ(ChannelOn(32), 1);
  EXPECT_EQ(ChannelType(32), 3);
  EXPECT_TRUE(ChannelPlace(32).isEmpty());
  EXPECT_TRUE(ChannelDirect(32).isEmpty());
  EXPECT_EQ(ChannelSensorName(32), QStringLiteral("Искусственный"));
  EXPECT_EQ(ChannelKu(32), 2.0f);  // the rest of the entry as it was
  EXPECT_EQ(ChannelActive(32), 0);
  // The four channels from SetUp and the marker channel.
  EXPECT_EQ(ChannelsOnCount, 5);
  EXPECT_FALSE(DataSave);
  const SignalChangeLog::Range changed = SignalData.ChangedSince(revision);
  EXPECT_TRUE(changed.changed);
  // Either form of the change log will do: the whole buffer marked, or a range that spans frames 1
  // to 1000.
  EXPECT_TRUE(changed.whole || (changed.first <= 1 && changed.last >= 1000));
  EXPECT_TRUE(SignalDataR8.ChangedSince(revisionR8).changed);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"channels", "menu", "status"}));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, QStringLiteral("Искусственный отметчик успешно сформирован."));
  EXPECT_EQ(Boxes()[0].title, kTitle);
  EXPECT_EQ(Boxes()[0].icon(), vbInformation);
  EXPECT_TRUE(frmServiceOtmetchick::IsLoaded());
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("PeriodN")), QString());  // Apply stores nothing

  // Built again with a shift: the channel is cleared first.
  dialogs::Script::Push(vbYes);  // the channel is switched on now
  w->txtShiftF->setText(QStringLiteral("90"));
  w->cmdApply->click();
  expected.clear();
  // 90 of 360 degrees is a quarter of the 100-frame period, so each pulse moves 25 frames on: 1
  // becomes 26 and 901 becomes 926.
  for (std::int32_t f = 26; f <= 926; f += 100) expected.push_back(f);
  EXPECT_EQ(Pulses(32), expected);
}

TEST_F(Otmetchick, OccupiedChannelIsReplacedOnlyOnYes) {
  Open();
  w->txtChannelO->setText(QStringLiteral("2"));
  dialogs::Script::Push(vbNo);
  w->cmdApply->click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, QStringLiteral("Предлагаемый канал отметчика, занят. Заменить?"));
  // The second button, No, is the default, so a bare Enter keeps the occupied channel.
  EXPECT_EQ(Boxes()[0].style, vbYesNo | vbExclamation | vbDefaultButton2);
  EXPECT_EQ(Boxes()[0].title, kTitle);
  EXPECT_EQ(SignalData(2, 1), 5);
  EXPECT_EQ(ChannelType(2), 5);
  // The refusal ends the build before the buffers, the table or the main window are touched.
  EXPECT_TRUE(host.calls.empty());

  dialogs::Script::Push(vbYes);
  w->cmdApply->click();
  EXPECT_EQ(SignalData(2, 1), 8190);
  EXPECT_EQ(ChannelType(2), 3);
}

TEST_F(Otmetchick, SwitchedOffReferenceChangesNothing) {
  Open();
  // Channel 7 is off in SetUp. OK runs the same build as Apply, and a refused build leaves the
  // window open.
  w->txtChannelA->setText(QStringLiteral("7"));
  w->cmdOK->click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, QStringLiteral("Опорный канал отключен!"));
  EXPECT_EQ(Boxes()[0].icon(), vbExclamation);
  EXPECT_EQ(SignalData(32, 1), 5);
  EXPECT_EQ(ChannelOn(32), 0);
  EXPECT_TRUE(frmServiceOtmetchick::IsLoaded());
}

TEST_F(Otmetchick, OkStoresTheValuesAfterABuildOnly) {
  Open();
  // Zero periods give no pulse spacing; the build is refused without a message, nothing is stored
  // and the window stays.
  w->txtPeriodN->setText(QStringLiteral("0"));
  w->cmdOK->click();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(frmServiceOtmetchick::IsLoaded());
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("PeriodN")), QString());

  w->txtPeriodN->setText(QStringLiteral("4"));
  // The shift field is disabled while OnZero is 1, but setText works on a disabled field, and the
  // pulses below show the shift applied.
  w->txtShiftF->setText(QStringLiteral("45"));
  w->optFront[1]->click();
  w->cmdOK->click();
  EXPECT_FALSE(frmServiceOtmetchick::IsLoaded());
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("PeriodN")), QStringLiteral("4"));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("ChannelA")), QStringLiteral("1"));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("ChannelO")), QStringLiteral("32"));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("ShiftF")), QStringLiteral("45"));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("Front")), QStringLiteral("False"));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("OnZero")), QStringLiteral("1"));
  // 250 frames a period, shifted by an eighth: 32.25 -> 32.
  EXPECT_EQ(Pulses(32), (std::vector<std::int32_t>{32, 282, 532, 782}));

  // Delivers deferred deletions left from the closed window before another is loaded, so the
  // values read next come from the settings.
  FlushDeletes();
  Open();
  EXPECT_EQ(w->txtShiftF->text(), QStringLiteral("45"));
  EXPECT_TRUE(w->optFront[1]->isChecked());
}

TEST_F(Otmetchick, MorePeriodsThanFramesFillTheChannel) {
  SignalDataN = 50;
  Open();
  // 50 frames over 2000000000 periods make a step far below one frame, so many pulses fall on the
  // same frame and none is left at zero. The number still fits a signed 32-bit integer, whose
  // limit is 2147483647.
  w->txtPeriodN->setText(QStringLiteral("2000000000"));
  w->cmdApply->click();
  std::vector<std::int32_t> all;
  for (std::int32_t f = 1; f <= 50; ++f) all.push_back(f);
  EXPECT_EQ(Pulses(32), all);
}

}  // namespace
