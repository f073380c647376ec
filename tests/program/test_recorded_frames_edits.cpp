// The commands that write samples over a whole channel, run on a record of
// 4,096 frames of which only the first 1,000 were recorded (as a continuous
// recording's last block is): each works on the recorded frames, which get
// the result worked out by hand from the signal written there, and leaves
// the frames never recorded byte for byte as they were, in every channel
// and in both buffers. The phase marks, which several of them use, are
// sought in the recorded frames on every route.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "acquisition/acq_fixture.h"
#include "acquisition/frmSetupChannels.h"
#include "acquisition/modRecordFrames.h"
#include "common/channeltype.h"
#include "compute/modAccount.h"
#include "settings/frmSetupFilter.h"
#include "settings/frmSetupOtmetchick.h"
#include "signalview/frmViewSignal.h"
#include "signalview/modSignalEdit.h"
#include "signalview/modSignalEditCommands.h"
#include "tools/service/frmServiceOtmetchick.h"

using namespace acqfixture;

namespace {

constexpr std::int32_t kFrames = 4096;
constexpr std::int32_t kRecorded = 1000;
constexpr std::int32_t kRate = 1024;

// Channel 1 over the recorded frames: 16 Hz of 1,000 codes and 200 Hz of
// 500 codes, both whole cycles in every 512 frames.
std::int16_t Signal(std::int32_t f) {
  const double t = f - 1;
  return static_cast<std::int16_t>(
      std::lround(1000 * std::sin(2 * M_PI * 8 * t / 512) + 500 * std::sin(2 * M_PI * 100 * t / 512)));
}
double LowBand(std::int32_t f) { return 1000 * std::sin(2 * M_PI * 8 * (f - 1) / 512.0); }

// What a frame never recorded holds: a code of its own in every channel.
std::int16_t Unrecorded(int channel, std::int32_t f) {
  return static_cast<std::int16_t>(3000 + 7 * channel + f % 113);
}

// Whether the codes of channel c over the recorded frames lie within
// `tolerance` of `expected`, with the double copy in step with them (unless
// the command keeps doubles of its own).
::testing::AssertionResult Recorded(int c, const std::function<double(std::int32_t)>& expected,
                                    double tolerance = 0.0, bool doublesAreCodes = true) {
  for (std::int32_t f = 1; f <= kRecorded; ++f) {
    const double want = expected(f);
    if (!(std::fabs(SignalData(c, f) - want) <= tolerance))
      return ::testing::AssertionFailure()
             << "channel " << c << " frame " << f << ": " << SignalData(c, f) << ", expected " << want;
    if (doublesAreCodes && SignalDataR8(c, f) != SignalData(c, f))
      return ::testing::AssertionFailure() << "channel " << c << " frame " << f << ": double "
                                           << SignalDataR8(c, f) << ", code " << SignalData(c, f);
  }
  return ::testing::AssertionSuccess();
}

// The frames never recorded, both buffers, every channel.
struct Padding {
  std::vector<std::int16_t> codes;
  std::vector<double> doubles;
  static Padding Now() {
    const auto from = static_cast<std::size_t>(kRecorded) * 32,
               count = static_cast<std::size_t>(kFrames) * 32;
    Padding p;
    p.codes.assign(SignalData.data() + from, SignalData.data() + count);
    p.doubles.assign(SignalDataR8.data() + from, SignalDataR8.data() + count);
    return p;
  }
  bool operator==(const Padding& o) const {
    return codes == o.codes &&
           std::memcmp(doubles.data(), o.doubles.data(), doubles.size() * sizeof(double)) == 0;
  }
};

// The velocity the conversion gives for channel 1's displacement: its
// transform over exactly the 1,000 recorded frames (1.024 Hz a line),
// lines 1..195 (up to 200 Hz) times j w, w = 2 pi f / 1000, the constant
// line dropped, back over the half length:
//   v(t) = 2/1000 Re sum_k j w_k X_k e^(+j 2 pi k t / 1000),
//   X_k = sum_{s < 1000} x(s) e^(-j 2 pi k s / 1000).
std::vector<double> ExpectedVelocity() {
  constexpr int kLines = 195;  // 200 Hz / 1.024 Hz = 195.3
  constexpr double kStep = static_cast<double>(kRate) / kRecorded;
  std::vector<std::complex<double>> y(kLines + 1);
  for (int k = 1; k <= kLines; ++k) {
    std::complex<double> x = 0;
    for (int s = 0; s < kRecorded; ++s)
      x += static_cast<double>(Signal(s + 1)) * std::polar(1.0, -2 * M_PI * k * s / kRecorded);
    y[static_cast<std::size_t>(k)] = std::complex<double>(0, k * kStep * 6.28318530716 / 1000) * x;
  }
  std::vector<double> v(kRecorded + 1);
  for (int t = 0; t < kRecorded; ++t) {
    double sum = 0;
    for (int k = 1; k <= kLines; ++k)
      sum += (y[static_cast<std::size_t>(k)] * std::polar(1.0, 2 * M_PI * k * t / kRecorded)).real();
    v[static_cast<std::size_t>(t + 1)] = sum / (kRecorded / 2);
  }
  return v;
}

class RecordedFramesEdits : public AcquisitionTest {
 protected:
  void TearDown() override {
    frmSetupFilter::Unload();
    frmSetupChannels::Unload();
    frmServiceOtmetchick::Unload();
    frmSetupOtmetchick::Unload();
    frmViewSignal::Unload();
    FlushDeletes();
    SetSignalDataNRecorded(SignalDataN);
    AcquisitionTest::TearDown();
  }
  // The record: channels 1..4 on, channel 1 the signal above, channel 4
  // codes of mean 9 (12 every fourth frame, else 8), the others 0; every
  // frame after the 1,000th unrecorded.
  static void Build() {
    SetChannels(4);
    SignalDataN = kFrames;
    FreqDesc = FreqDescR = kRate;
    StepDesc = static_cast<double>(kRate) / kFrames;
    BlockSizeFFT = BlockSizeFFTa = kFrames;
    SolidBlockView = 1;
    StatusFilterConst = true;
    OtmetchickCount = 0;
    for (std::int32_t f = 1; f <= kFrames; ++f)
      for (int c = 1; c <= 32; ++c) {
        std::int16_t code = 0;
        if (f > kRecorded)
          code = Unrecorded(c, f);
        else if (c == 1)
          code = Signal(f);
        else if (c == 4)
          code = f % 4 == 0 ? 12 : 8;
        SignalData(c, f) = code;
        SignalDataR8(c, f) = code;
      }
    SignalData.MarkAllChanged();
    SignalDataR8.MarkAllChanged();
    RecordReplaced(DataSaveAfter::Held);
    SetSignalDataNRecorded(kRecorded);
    ViewBegin = 1;
    ViewEnd = kRecorded;
    SelectBegin = SelectEnd = 0;
  }
};

struct Case {
  const char* name;
  std::function<void()> run;     // after Build
  std::function<void()> expect;  // the recorded frames' result
};

TEST_F(RecordedFramesEdits, EveryWholeChannelCommandCoversTheRecordedFramesOnly) {
  using dialogs::Script;
  const std::vector<Case> cases = {
      {"Сдвинуть на 90°",
       [] {
         // A revolution of 1,000 frames (no marks): 2 frames a degree.
         Script::PushText(QStringLiteral("90"));
         mnuSignalShift_Click();
       },
       [] {
         EXPECT_TRUE(
             Recorded(1, [](std::int32_t f) { return Signal((f - 1 + kRecorded - 180) % kRecorded + 1); }));
       }},
      {"Вставить",
       [] {
         SelectBegin = 1;
         SelectEnd = 100;
         mnuSignalMemory_Click();
         SelectBegin = SelectEnd = 951;  // the piece is cut at frame 1,000
         mnuSignalPaste_Click();
       },
       [] { EXPECT_TRUE(Recorded(1, [](std::int32_t f) { return Signal(f > 950 ? f - 950 : f); })); }},
      {"Параметры гидрометрической вертушки",
       [] {
         // Pulses of 3,000 codes for ten frames from 101, 351 and 851; the
         // frames never recorded would read as a fourth one.
         ChannelType(2) = kelvora::kTypeCurrentMeter;
         for (std::int32_t f = 1; f <= kRecorded; ++f) {
           const bool pulse = (f >= 101 && f < 111) || (f >= 351 && f < 361) || (f >= 851 && f < 861);
           SignalData(2, f) = SignalDataR8(2, f) = pulse ? 3000 : 0;
         }
         ImpulseOn = 3500;
         ImpulseOff = 1000;
         ChannelKu(2) = 0.125f;
         ChannelZero(2) = 0.04f;
         ActiveChannel = 2;
         Script::PushText(QStringLiteral("5"));
         mnuSignalParameters_Click();
       },
       [] {
         // 250 frames: 4.096 Hz, 0.552 m/s; 500 frames: 2.048 Hz, 0.296 m/s.
         EXPECT_TRUE(Recorded(5, [](std::int32_t f) { return f < 351 ? 55 : 30; }));
         EXPECT_EQ(ChannelType(5), kelvora::kTypeParameter);
       }},
      {"Параметры отметчика",
       [] {
         ChannelType(2) = kelvora::kTypePhaseMarker;
         ActiveChannel = 2;
         OtmetchickCount = 3;
         OtmetchickPos(0) = 200;
         OtmetchickPos(1) = 600;
         OtmetchickPos(2) = 900;
         OtmetchickRpm(0) = 60;
         OtmetchickRpm(1) = 64;
         Script::PushText(QStringLiteral("5"));
         mnuSignalParameters_Click();
       },
       [] {
         // 600 to frame 200, a line to 640 at frame 600, then 640.
         EXPECT_TRUE(Recorded(
             5, [](std::int32_t f) { return f <= 200 ? 600.0 : (f <= 600 ? 600 + 0.1 * (f - 200) : 640.0); },
             0.5));
       }},
      {"Перемещение в скорость (V)",
       [] {
         ChannelType(1) = kelvora::kTypeVibroDisplacement;
         ConvertVibroSignal(QStringLiteral("V"));
       },
       [] {
         const std::vector<double> v = ExpectedVelocity();
         EXPECT_TRUE(Recorded(
             1, [&v](std::int32_t f) { return v[static_cast<std::size_t>(f)]; }, 0.5 + 1e-6, false));
         for (std::int32_t f = 1; f <= kRecorded; ++f)
           ASSERT_NEAR(SignalDataR8(1, f), v[static_cast<std::size_t>(f)], 1e-6) << f;
         EXPECT_EQ(ChannelType(1), kelvora::kTypeVibroVelocity);
       }},
      {"Фильтр: верхняя частота 100 Гц",
       [] {
         for (int n = 1; n <= 32; ++n)
           for (int k = 1; k <= 4; ++k) ChannelFilter(k, n) = -1.0f;  // no filter
         frmSetupFilter* d = frmSetupFilter::Show();
         d->optType[1]->click();
         d->SetCurrentCell(2, 2);  // channel 1, the upper cut
         QTest::keyClicks(d->MSFlexGrid1, QStringLiteral("100"));
         d->cmdApply->click();
       },
       // 200 Hz removed, 16 Hz kept (to the codes' rounding and truncation).
       [] { EXPECT_TRUE(Recorded(1, LowBand, 2.0)); }},
      {"Фильтр датчиков биения после измерения",
       [] {
         ChannelType(1) = kelvora::kTypeRunout;
         FilterRunoutSignals(false);
       },
       // The double copy follows when the stop hands the record over.
       [] { EXPECT_TRUE(Recorded(1, LowBand, 2.0, false)); }},
      {"Искусственный отметчик",
       [] {
         frmServiceOtmetchick* w = frmServiceOtmetchick::Load();
         w->txtPeriodN->setText(QStringLiteral("10"));  // into channel 32, off
         w->cmdApply->click();
       },
       [] {
         EXPECT_TRUE(Recorded(32, [](std::int32_t f) { return (f - 1) % 100 == 0 ? 8190 : 0; }));
         EXPECT_EQ(ChannelType(32), kelvora::kTypePhaseMarker);
       }},
      {"Ноль канала по записи",
       [] {
         frmSetupChannels::Show();
         frmSetupChannels::Instance()->cmdSetK0(4)->click();
       },
       [] {
         // Mean 9 codes: 11.25 mV on ±10 V.
         const QString zero = frmSetupChannels::Instance()->txtZero(4)->text();
         EXPECT_DOUBLE_EQ(QString(zero).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 11.25)
             << zero.toStdString();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script::Clear();
    Build();
    const Padding before = Padding::Now();
    c.run();
    c.expect();
    EXPECT_TRUE(Padding::Now() == before);
    EXPECT_EQ(RecordedFrameCount(), kRecorded);
  }
}

// A marker that sits at 2,100 codes and drops to 100 for ten frames every
// 250 frames from frame 101, in a record whose frames after the 1,000th
// were never recorded and read 0: every search of the phase marks takes
// the recorded frames, so the level is 1,100, the pulses point down and
// the marks lie at frames 100, 350, 600 and 850 (counted from 0). With the
// zeros behind them the mean would fall below the middle and the pulses
// would read as pointing up.
TEST_F(RecordedFramesEdits, PhaseMarksAreSoughtInTheRecordedFramesOnly) {
  const std::vector<std::pair<const char*, std::function<void()>>> routes = {
      {"the refresh step", [] { AccountPhaseMarks(); }},
      {"the phase-marker settings' automatic level",
       [] {
         frmSetupOtmetchick* d = frmSetupOtmetchick::Show();
         d->chkOtmetchickAuto->setChecked(true);
         d->chkOtmetchickAuto_Click();
         d->txtOtmetchickDrebezg->setText(QStringLiteral("10"));
         d->txtOtmetchickNoise->setText(QStringLiteral("100"));
         d->cmdApply->click();
         // What the window itself found (the refresh after it searches again).
         EXPECT_EQ(d->txtOtmetchickLevel->text(), QStringLiteral("1100"));
         EXPECT_TRUE(d->optOtmetchick[1]->isChecked());
       }},
      {"the signal view's picture",
       [] {
         frmViewSignal* v = frmViewSignal::Load();
         v->resize(800, 500);
         v->show();
         QCoreApplication::processEvents();
         OtmetchickLevel = 0;
         OtmetchickDirect = 1;
         OtmetchickCount = 0;
         v->BuildSignal();
       }},
  };
  for (const auto& [name, run] : routes) {
    SCOPED_TRACE(name);
    Build();
    ChannelType(2) = kelvora::kTypePhaseMarker;
    for (std::int32_t f = 1; f <= kFrames; ++f)
      SignalData(2, f) = f > kRecorded ? 0 : (f >= 101 && (f - 101) % 250 < 10 ? 100 : 2100);
    SignalData.MarkAllChanged();
    FreqRotorN = 240;  // 245.76 rpm measured
    OtmetchickAuto = 1;
    OtmetchickDrebezg = 10;
    OtmetchickNoise = 100;
    OtmetchickLevel = 0;
    OtmetchickDirect = 1;
    run();
    EXPECT_EQ(OtmetchickLevel, 1100);
    EXPECT_EQ(OtmetchickDirect, -1);
    EXPECT_EQ(OtmetchickCount, 4);
    for (int j = 0; j < std::min(OtmetchickCount, 4); ++j) EXPECT_EQ(OtmetchickPos(j), 100 + 250 * j) << j;
    frmViewSignal::Unload();
    frmSetupOtmetchick::Unload();
    FlushDeletes();
  }
}

}  // namespace
