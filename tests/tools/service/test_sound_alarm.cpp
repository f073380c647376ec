// The sound alarm: the stored channel and level, the level check at the
// view's right edge (tones through the recording fake), the signal view
// redrawn with the level line, and the window's stored position.
#include <QLabel>
#include <QScreen>

#include "core/PictureBox.h"
#include "compute/modAccount.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "service_fixture.h"
#include "signalview/SignalPicture.h"
#include "signalview/signal_fixture.h"
#include "tools/ToolWidgets.h"
#include "tools/service/frmServiceSoundAlarm.h"

using namespace servicetest;

namespace {

// Checks the alarm from its settings through to the tone and the drawn level. Load reads the
// channel and level into globals, the spin buttons change and store them, and the refresh hook
// compares the level with the sample at ViewEnd. The first fixture feeds the signal arrays
// directly and needs no signal view; the second opens a real one and looks for the level line in
// its pixels. Channels, view limits and loaded flags are global, so each test sets what it relies
// on and Unload must be followed by the deferred deletes.
const QString kSection = QStringLiteral("SoundAlarm");

class SoundAlarm : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = 1;
      ChannelType(c) = 5;
      // Raw codes then equal units, and a level step is 100 units: level 10 is reached at code
      // 1000.
      ChannelKu(c) = 1.25f;  // one unit a code
      ChannelZero(c) = 0;
      ChannelZeroCode(c) = 0;
      ChannelVolume(c) = 0;
    }
    ActiveChannel = 1;
    SignalDataN = 100;
    for (std::int32_t f = 1; f <= 100; ++f) SignalData(3, f) = 0;
    // The view's end lies inside the 100 frames of the record, which the level check requires.
    ViewBegin = 1;
    ViewEnd = 10;
  }
  void TearDown() override {
    frmServiceSoundAlarm::Unload();
    FlushDeletes();
    // One test sets this flag with no view behind it, so it is cleared here for the tests that
    // follow.
    ViewSignalLoaded = false;
    ServiceTest::TearDown();
  }
  frmServiceSoundAlarm* Open() { return w = frmServiceSoundAlarm::Load(); }

  frmServiceSoundAlarm* w = nullptr;
};

TEST_F(SoundAlarm, StoredChannelAndLevel) {
  // The channel may be 1 to 32 and the level -100 to 100, in tenths of a volt. Values outside,
  // text and an empty setting fall back to 1 and are not pulled to the nearest limit: 33 gives 1,
  // not 32.
  const struct {
    const char* channel;
    const char* level;
    std::int16_t expectChannel, expectLevel;
    const char* label;
  } cases[] = {
      {"5", "15", 5, 15, "1,5 В"},   {"32", "-100", 32, -100, "-10 В"}, {"0", "101", 1, 1, "0,1 В"},
      {"33", "-101", 1, 1, "0,1 В"}, {"abc", "", 1, 1, "0,1 В"},
  };
  for (const auto& c : cases) {
    SaveSetting(kSection, QStringLiteral("Channel"), QString::fromUtf8(c.channel));
    SaveSetting(kSection, QStringLiteral("Level"), QString::fromUtf8(c.level));
    Open();
    EXPECT_EQ(SoundAlarmChannel, c.expectChannel) << c.channel;
    EXPECT_EQ(SoundAlarmLevel, c.expectLevel) << c.level;
    EXPECT_EQ(w->UpDown_Channel->Value(), c.expectChannel);
    EXPECT_EQ(w->UpDown_Level->Value(), c.expectLevel);
    EXPECT_EQ(w->Label_Channel->text(), QString::number(c.expectChannel));
    EXPECT_EQ(w->Label_Level->text(), QString::fromUtf8(c.label));
    // Each row needs a fresh window, because the settings are read while it loads.
    frmServiceSoundAlarm::Unload();
    FlushDeletes();
    EXPECT_FALSE(ServiceSoundAlarmLoaded);
  }
}

TEST_F(SoundAlarm, SpinStepsAreStored) {
  Open();
  // Nothing is stored yet, so both start from 1. One step up gives channel 2, and two steps down
  // take the level through 0 to -1. Each change is in the settings while the window is still open.
  w->UpDown_Channel->StepUp();
  EXPECT_EQ(SoundAlarmChannel, 2);
  EXPECT_EQ(w->Label_Channel->text(), QStringLiteral("2"));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("Channel")), QStringLiteral("2"));
  w->UpDown_Level->StepDown();
  w->UpDown_Level->StepDown();
  EXPECT_EQ(SoundAlarmLevel, -1);
  EXPECT_EQ(w->Label_Level->text(), QStringLiteral("-0,1 В"));
  EXPECT_EQ(GetSetting(kSection, QStringLiteral("Level")), QStringLiteral("-1"));
}

TEST_F(SoundAlarm, ToneWhenTheValueAtTheViewEndReachesTheLevel) {
  SaveSetting(kSection, QStringLiteral("Channel"), QStringLiteral("3"));
  SaveSetting(kSection, QStringLiteral("Level"), QStringLiteral("10"));  // 1 V
  Open();
  // The comparison is signed, at or above the level: -10000 meets level -100, while -20000 lies
  // below it although its magnitude is larger. A zero ChannelKu gives no tone, nor does a view end
  // outside frames 1 to 100.
  const struct {
    std::int16_t code;  // at frame ViewEnd
    std::int32_t viewEnd;
    std::int16_t level;
    float ku;
    bool tone;
  } cases[] = {
      {1000, 10, 10, 1.25f, true},     {999, 10, 10, 1.25f, false},      {0, 10, 0, 1.25f, true},
      {-10000, 10, -100, 1.25f, true}, {-20000, 10, -100, 1.25f, false}, {1000, 10, 10, 0.0f, false},
      {1000, 0, 10, 1.25f, false},     {1000, 101, 10, 1.25f, false},
  };
  for (const auto& c : cases) {
    tones.calls.clear();
    // The whole channel gets the same code, so a row's result depends on the view end only through
    // its range.
    for (std::int32_t f = 1; f <= 100; ++f) SignalData(3, f) = c.code;
    ViewEnd = c.viewEnd;
    SoundAlarmLevel = c.level;
    ChannelKu(3) = c.ku;
    CallViewHook(ViewHook::SoundAlarmRefreshData);
    // ASSERT, because the lines below read the first recorded call.
    ASSERT_EQ(tones.calls.size(), c.tone ? 1u : 0u) << c.code << " at level " << c.level;
    if (c.tone) {
      EXPECT_EQ(tones.calls[0].hz, 3000);
      EXPECT_EQ(tones.calls[0].ms, 100);
      EXPECT_TRUE(tones.calls[0].async);
    }
  }
  // The active-channel refresh runs the check.
  tones.calls.clear();
  // The last table row left the view end at 101, out of range, so the values are set again for a
  // case that does sound.
  ChannelKu(3) = 1.25f;
  SoundAlarmLevel = 10;
  ViewEnd = 10;
  for (std::int32_t f = 1; f <= 100; ++f) SignalData(3, f) = 1000;
  // The active channel is 1 and the alarm watches channel 3, so the check follows the alarm's own
  // channel.
  AccountActiveChannel();
  EXPECT_EQ(tones.calls.size(), 1u);
  frmServiceSoundAlarm::Unload();
  FlushDeletes();
  AccountActiveChannel();
  // Still the one call from before: once the window is unloaded, a refresh adds no tone.
  EXPECT_EQ(tones.calls.size(), 1u);
}

TEST_F(SoundAlarm, SignalViewIsRedrawnWithAndWithoutTheLevel) {
  QObject view;
  // The flag and the hook stand in for a signal view. Both are in place before Open, so the redraw
  // made on opening is counted too.
  ViewSignalLoaded = true;
  std::vector<bool> drawnWithLevel;
  RegisterViewHook(ViewHook::SignalBuildSignal, &view,
                   [&](int) { drawnWithLevel.push_back(ServiceSoundAlarmLoaded); });
  Open();
  w->UpDown_Channel->StepUp();
  w->UpDown_Level->StepUp();
  frmServiceSoundAlarm::Unload();
  FlushDeletes();
  // One redraw each for opening, the channel step, the level step and closing. The last sees the
  // flag already cleared; in the opposite order the level line would stay on the picture.
  EXPECT_EQ(drawnWithLevel, (std::vector<bool>{true, true, true, false}));
  // The hook refers to local variables of this test and has to be removed before they go out of
  // scope.
  UnregisterViewHooksOf(&view);
}

TEST_F(SoundAlarm, PositionIsStoredInTwips) {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  SaveSetting(QStringLiteral("Config"), QStringLiteral("ViewServiceSoundAlarmX"), QStringLiteral("1500"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("ViewServiceSoundAlarmY"), QStringLiteral("3000"));
  Open()->show();
  // The place is the client area's, stored and taken back alike.
  EXPECT_EQ(w->geometry().topLeft(), QPoint(100, 200));
  w->setGeometry(QRect(QPoint(30, 40), w->size()));
  frmServiceSoundAlarm::Unload();
  FlushDeletes();
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("ViewServiceSoundAlarmX")),
            QStringLiteral("450"));
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("ViewServiceSoundAlarmY")),
            QStringLiteral("600"));

  // Too near the right edge (600 twips from it), or not a number: where the
  // system puts it.
  for (const QString& x : {QString::number(screen.width() * 15 - 600), QStringLiteral("x")}) {
    SaveSetting(QStringLiteral("Config"), QStringLiteral("ViewServiceSoundAlarmX"), x);
    Open();
    // The move plays the system's part. The window still being at 7, 9 after show proves that the
    // stored place was not applied.
    w->move(7, 9);
    w->show();
    EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(7, 9)) << x.toStdString();
    frmServiceSoundAlarm::Unload();
    FlushDeletes();
  }
}

// The level on the signal view's trace: channel 2 holds 800 codes, 1000 mV
// at 1 mV a unit, the same as a level of 10 tenths of a volt.
class SoundAlarmOnTheSignalView : public signaltest::SignalViewTest {
 protected:
  void SetUp() override {
    SignalViewTest::SetUp();
    SetToneOutput(&tones);
  }
  void TearDown() override {
    // The alarm is unloaded while the signal view still exists, because its closing redraws that
    // view.
    frmServiceSoundAlarm::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SignalViewTest::TearDown();
    SetToneOutput(nullptr);
  }
  // The trace in the test just reaches the level, which is enough for a tone, so the output is
  // recorded and not played.
  RecordingTones tones;
};

TEST_F(SoundAlarmOnTheSignalView, LevelLineLiesOnTheTraceOfTheSameValue) {
  const QColor red(255, 0, 0);
  frmViewSignal* v = Open(800, 500);
  const QImage before = v->pctSignal->Buffer();
  // The picture must hold no red beforehand; otherwise the counts below would not measure the
  // level line alone.
  ASSERT_EQ(drawing::CountColor(before, before.rect(), red), 0);
  const QColor trace = VbColor(ChannelColor(2));
  const int x = before.width() / 2;
  // The topmost pixel of the trace's colour in the middle column, negative if there is none.
  const int traceRow = drawing::FirstInColumn(before, x, trace);
  ASSERT_GE(traceRow, 0);

  SaveSetting(QStringLiteral("SoundAlarm"), QStringLiteral("Channel"), QStringLiteral("2"));
  SaveSetting(QStringLiteral("SoundAlarm"), QStringLiteral("Level"), QStringLiteral("10"));
  frmServiceSoundAlarm::Load();
  // Draws the pending picture now, so that the buffer read next contains the level.
  v->FlushPicture();
  const QImage with = v->pctSignal->Buffer();
  const int lineRow = drawing::FirstInColumn(with, x, red);
  // Level 10 is 10 · 100 = 1000 mV and the trace is 800 · 1.25 = 1000 mV. One row of tolerance
  // covers the thickness of the lines.
  EXPECT_LE(std::abs(lineRow - traceRow), 1) << lineRow << " against " << traceRow;
  // Across the picture (the grid is drawn over it).
  EXPECT_GT(drawing::CountColor(with, QRect(0, lineRow, with.width(), 1), red), with.width() * 9 / 10);
  EXPECT_EQ(drawing::CountColor(with, QRect(x, 0, 1, with.height()), red), 2);  // two pixels wide

  frmServiceSoundAlarm::Unload();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  v->FlushPicture();
  EXPECT_EQ(drawing::CountColor(v->pctSignal->Buffer(), v->pctSignal->Buffer().rect(), red), 0);
}

}  // namespace
