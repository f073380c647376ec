// "Настройка измерений" opens with the set-up it finds: the module's whole range on the rate
// sliders from the first opening, a set-up rate that no slider position gives (one the module
// rounds, one between two positions) shown as it is at the nearest position, and Cancel that
// leaves the set-up as it was without a question. Expected texts are built by hand: digits grouped
// by three, the channel rate the total over the channels rounded half to even.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cfenv>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "acquisition/frmSetupRec.h"
#include "acquisition/frmSetupRecRates.h"
#include "core/FormHost.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "library/e140_sim_fixture.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "model/SetupModeRec.h"
#include "support/DrawingKit.h"
#include "support/WindowFit.h"

namespace {

const std::vector<dialogs::Shown>& Shown() { return dialogs::Script::ShownDialogs(); }

// 28000 as "28 000", 122 as "122".
QString Grouped(std::int64_t n) {
  QString digits = QString::number(std::llabs(n));
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, u' ');
  return n < 0 ? u'-' + digits : digits;
}

// The rate of a channel: the total over the channels, a half to the even neighbour.
std::int32_t ChannelShare(std::int32_t total, int channels) {
  std::fesetround(FE_TONEAREST);
  return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(total) / channels));
}

class SetupRecRatePlace : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    LoadLanguage();
    CreateCommands();
    SetChecked(mnuFileRecord, false);
    DeleteSetting();
    TimeRefresh = 0.25f;
    BlockSizeRealTime = 512;
    RecTimeHour = 0, RecTimeMin = 0, RecTimeSec = 10;
    SolidFileName = QStringLiteral("Kelvora");
    InitDirOpen = folder.path();
    Polus = 72, FreqSety = 50, NumberRotorRecord = 17;
    FreqRotorN = 83.3;
    FreqMaxADC = 100000;  // as every start of the program reads it
    ReminderDetectADC = true;
    DataSave = true;
    ViewSignalLoaded = false;
    SetChannels(4);
    frmSetupRec::SetDiskSpaceProvider([](const QString&) {
      return frmSetupRec::DiskSpace{1073741824.0 * 500, 1073741824.0 * 5};
    });
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
  }
  void TearDown() override {
    Close();
    frmSetupRec::SetDiskSpaceProvider({});
    QLocale::setDefault(QLocale::c());
  }
  static void SetChannels(int n) {
    for (int i = 1; i <= 32; ++i) {
      ChannelOn(i) = i <= n ? 1 : 0;
      ChannelType(i) = 5;
    }
    ChannelsOnCount = n;
  }
  // Opens the window over the set-up the case wrote into the globals.
  static frmSetupRec* Open() {
    SetSetup(RecordingSetup::FromGlobals());
    frmSetupRec* d = frmSetupRec::Show();
    QCoreApplication::processEvents();
    return d;
  }
  static void Close() {
    frmSetupRec::Unload();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QTemporaryDir folder;
};

// The rate read-outs of a slider tab.
struct RateTab {
  QSlider* slider;
  QLabel *rate, *channel;
  QGroupBox* frame;
};
RateTab TabOf(frmSetupRec* d, int mode) {
  if (mode == 0) return {d->sldFreqSolid, d->lblFreqADC2, d->lblFreqChannel2, d->fraFreqADC2};
  return {d->sldFreqCycle, d->lblFreqADC3, d->lblFreqChannel3, d->fraFreqADC3};
}

// The frame says the set-up's rate is none of the slider's.
bool SaysOffTheScale(const QGroupBox* frame) {
  return frame->title().contains(QStringLiteral("не из шкалы"));
}

// A rate as the frame's tip gives it, kept whole on one line: 200 000 Гц.
QString Whole(std::int32_t rate) {
  return Grouped(rate).replace(u' ', QChar(0xA0)) + QStringLiteral("\u00A0Гц");
}

bool OnTheScale(std::int32_t rate) {
  for (int p = 0; p < setuprec::kPositions; ++p)
    if (setuprec::RateAt(p) == rate) return true;
  return false;
}

}  // namespace

// The first opening of a run on a revision B module offers 200000 Hz at the slider's end (End);
// a revision A module, or none, keeps 100000 Hz, with no box beyond the missing module's.
TEST_F(SetupRecRatePlace, TheFirstOpeningOffersTheModulesWholeRange) {
  struct Case {
    const char* module;
    bool reminder;
    std::int32_t end;
    std::size_t boxes;
  } cases[] = {{"Revision=B\n", true, 200000, 0},
               {"Revision=A\n", true, 100000, 0},
               {"Slot=none\n", true, 100000, 1},
               {"Slot=none\n", false, 100000, 0}};
  for (const Case& c : cases) {
    for (int mode : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.module << " mode " << mode);
      SimModule module(c.module);
      ReminderDetectADC = c.reminder;
      FreqMaxADC = 100000;
      ModeRec = mode, FreqADC = 32000;
      RecTimeHourCycle = 0, RecTimeMinCycle = 0, RecTimeSecCycle = 5;
      dialogs::Script::ClearShown();
      frmSetupRec* d = Open();
      EXPECT_EQ(Shown().size(), c.boxes);
      const RateTab tab = TabOf(d, mode);
      tab.slider->setFocus();
      QTest::keyClick(tab.slider, Qt::Key_End);
      EXPECT_EQ(tab.rate->text(), Grouped(c.end) + QStringLiteral(" Гц"));
      EXPECT_EQ(d->Edited().FreqADC, c.end);
      Close();
    }
  }
}

// Every set-up rate opens as it is, in every mode: each slider sits at the nearest position the
// module allows, the read-outs of the mode's tab show the set-up's own total and channel rate, a
// rate off the scale is said by the rate frame (its tip naming both rates); and Cancel leaves the
// set-up, the store and the record alone and asks nothing, whatever cycle the set-up holds (none,
// a short one, one longer than the rate allows).
TEST_F(SetupRecRatePlace, EverySetupRateOpensAsItIsAndCancelAsksNothing) {
  SimModule module("Revision=B\n");
  struct Rate {
    std::int32_t total;
    int channels;
  };
  std::vector<Rate> rates;
  for (int p = 0; p < setuprec::kPositions; ++p) {
    const std::int32_t r = setuprec::RateAt(p);
    rates.push_back({r, 4});
    if (p + 1 < setuprec::kPositions) {
      const std::int32_t lower = setuprec::RateAt(p + 1);
      rates.push_back({(r + lower) / 2, 3});  // between two positions
      rates.push_back({lower + 1, 1});
    }
  }
  // Per-channel set-ups the module runs at a neighbour (7000 Hz on four channels runs as 7004),
  // and the channels' rates a measurement leaves.
  for (const Rate& r : {Rate{28000, 4}, Rate{28016, 4}, Rate{8031, 3}, Rate{32001, 3}, Rate{100001, 11},
                        Rate{199999, 3}, Rate{123, 1}})
    rates.push_back(r);
  const int cycles[][3] = {{0, 0, 5}, {0, 0, 0}, {2, 0, 0}};
  int k = 0;
  for (const Rate& r : rates) {
    for (int mode : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << r.total << " Hz, " << r.channels << " channels, mode " << mode);
      const int* cycle = cycles[k++ % 3];
      SetChannels(r.channels);
      ModeRec = mode, FreqADC = r.total;
      FreqDescR = FreqDesc = ChannelShare(r.total, r.channels);
      SignalDataN = 65536;
      RecTimeHourCycle = cycle[0], RecTimeMinCycle = cycle[1], RecTimeSecCycle = cycle[2];
      SignalData(1, 1) = 123;
      dialogs::Script::ClearShown();

      frmSetupRec* d = Open();
      EXPECT_TRUE(Shown().empty()) << Shown().front().text.toStdString();
      EXPECT_EQ(d->Edited().FreqADC, r.total);
      for (int tabMode : {0, 1}) {
        const RateTab tab = TabOf(d, tabMode);
        const int at = tab.slider->value();
        for (int p = tab.slider->minimum(); p < setuprec::kPositions; ++p)
          EXPECT_LE(std::llabs(setuprec::RateAt(at) - std::int64_t{r.total}),
                    std::llabs(setuprec::RateAt(p) - std::int64_t{r.total}))
              << "position " << at << " against " << p;
        const bool off = !OnTheScale(r.total);
        EXPECT_EQ(SaysOffTheScale(tab.frame), off);
        if (off) {
          const QString tip = tab.frame->toolTip();
          EXPECT_TRUE(tip.contains(Whole(r.total)) && tip.contains(Whole(setuprec::RateAt(at))))
              << tip.toStdString();
        }
        if (tabMode == mode) {
          EXPECT_EQ(tab.rate->text(), Grouped(r.total) + QStringLiteral(" Гц"));
          EXPECT_EQ(tab.channel->text(), Grouped(ChannelShare(r.total, r.channels)) + QStringLiteral(" Гц"));
        }
      }

      d->cmdCancel->click();
      Close();
      EXPECT_TRUE(Shown().empty()) << Shown().front().text.toStdString();
      EXPECT_EQ(::Setup().modeRec, mode);
      EXPECT_EQ(::Setup().freqADC, r.total);
      EXPECT_EQ(::Setup().freqDescR, ChannelShare(r.total, r.channels));
      EXPECT_EQ(::Setup().signalDataN, 65536);
      EXPECT_EQ(ModeRec, mode);
      EXPECT_EQ(FreqADC, r.total);
      EXPECT_EQ(FreqDescR, ChannelShare(r.total, r.channels));
      EXPECT_EQ(SignalDataN, 65536);
      EXPECT_EQ(RecTimeHourCycle * 3600 + RecTimeMinCycle * 60 + RecTimeSecCycle,
                cycle[0] * 3600 + cycle[1] * 60 + cycle[2]);
      EXPECT_EQ(SignalData(1, 1), 123);
      EXPECT_TRUE(DataSave);
      EXPECT_TRUE(GetSetting(QStringLiteral("Config"), QStringLiteral("FreqADC")).isEmpty());
    }
  }
}

// The set-up's own rate stays until its slider is moved: Apply keeps it; a move takes the slider's
// rates (back at the nearest position too) and the frame says so no more; the other tab's slider, not moved,
// still gives the set-up's rate.
TEST_F(SetupRecRatePlace, TheSetupsOwnRateStaysUntilItsSliderMoves) {
  SimModule module("Revision=B\n");
  ModeRec = 1, FreqADC = 28000;  // 7000 Hz on four channels
  FreqDescR = FreqDesc = 7000;
  RecTimeHourCycle = 0, RecTimeMinCycle = 0, RecTimeSecCycle = 5;
  frmSetupRec* d = Open();
  EXPECT_EQ(d->sldFreqCycle->value(), 7);  // 25000 Hz is nearer than 32000 Hz
  EXPECT_EQ(d->lblFreqChannel3->text(), QStringLiteral("7 000 Гц"));
  EXPECT_EQ(d->lblBuf3->text(), QStringLiteral("65 536"));  // 5 s x 7000 Hz
  d->cmdApply->click();
  EXPECT_EQ(::Setup().freqADC, 28000);
  EXPECT_EQ(::Setup().freqDescR, 7000);
  EXPECT_EQ(::Setup().signalDataN, 65536);

  d->sldFreqCycle->setValue(6);
  EXPECT_EQ(d->lblFreqADC3->text(), QStringLiteral("32 000 Гц"));
  EXPECT_FALSE(SaysOffTheScale(d->fraFreqADC3));
  EXPECT_TRUE(d->fraFreqADC3->toolTip().isEmpty());
  d->sldFreqCycle->setValue(7);
  EXPECT_EQ(d->lblFreqADC3->text(), QStringLiteral("25 000 Гц"));
  EXPECT_EQ(d->Edited().FreqADC, 25000);
  d->SSTab->setCurrentIndex(0);
  EXPECT_EQ(d->lblFreqADC2->text(), QStringLiteral("28 000 Гц"));
  EXPECT_TRUE(SaysOffTheScale(d->fraFreqADC2));
  EXPECT_EQ(d->Edited().FreqADC, 28000);
}

// The frame's longer title costs the window nothing at 1024 x 768 and 11 pt: whatever does
// not fit or is out of reach with it does so without it too.
TEST_F(SetupRecRatePlace, TheFrameSaysItWithinASmallScreenAtLargeFont) {
  SimModule module("Revision=B\n");
  const QFont before = QApplication::font();
  QFont font = drawing::PinnedFont();
  font.setPointSizeF(11.0);
  QApplication::setFont(font);
  const QRect screen(0, 0, 1024, 768);
  formhost::StandInScreenArea(screen);
  auto offenders = [&](int mode, std::int32_t rate) {
    ModeRec = mode, FreqADC = rate;
    frmSetupRec* d = Open();
    EXPECT_EQ(SaysOffTheScale(TabOf(d, mode).frame), !OnTheScale(rate));
    std::vector<std::string> found;
    for (const fit::Offender& o : fit::Check(d, QStringLiteral("frmSetupRec")))
      found.push_back(o.Key().toStdString() + " " + o.what.toStdString());
    for (const fit::Offender& o : fit::CheckOnScreen(d, QStringLiteral("frmSetupRec"), screen))
      found.push_back(o.Key().toStdString() + " " + o.what.toStdString());
    drawing::SaveScreenshot(d, QStringLiteral("frmSetupRec_rate%1_tab%2_11pt").arg(rate).arg(mode));
    Close();
    return found;
  };
  for (int mode : {0, 1}) {
    const std::vector<std::string> plain = offenders(mode, 200000);
    for (const std::string& o : offenders(mode, 199999))
      EXPECT_NE(std::find(plain.begin(), plain.end(), o), plain.end()) << "mode " << mode << ": " << o;
  }
  formhost::StandInScreenArea(QRect());
  QApplication::setFont(before);
}
