// The edits of the record as procedures: cut and stretch, bridge, zero,
// remember and paste, shift, zoom steps, smoothing and noise reduction, the
// parameter channel's codes and the conversion between displacement,
// velocity and acceleration, each against hand-worked or closed-form
// values; and for every edit the data unsaved, the double copy in step and
// the change log naming the frames.
#include <cmath>
#include <cstring>
#include <random>
#include <utility>

#include "common/channeltype.h"
#include "datafiles/modFile.h"
#include "edit_fixture.h"

using namespace edittest;
using kelvora::kTypeVibroAcceleration;
using kelvora::kTypeVibroDisplacement;
using kelvora::kTypeVibroVelocity;

namespace {

constexpr double kTwoPi = 6.28318530716;  // the conversion's own 2π

// o1..o8 as 101..108.
std::vector<std::int16_t> Octet() { return {101, 102, 103, 104, 105, 106, 107, 108}; }

}  // namespace

// ---- RecordChanged ---------------------------------------------------------------------------

TEST_F(EditTest, RecordChangedMarksTheFramesAndKeepsTheDoubleCopy) {
  Put(1, std::vector<std::int16_t>(100, 7));
  SignalData(1, 30) = 9;
  const std::uint64_t rev = SignalData.Revision(), rev8 = SignalDataR8.Revision();
  RecordChanged({1}, 25, 35);
  EXPECT_FALSE(DataSave);
  EXPECT_EQ(SignalDataR8(1, 30), 9.0);
  const SignalChangeLog::Range r = SignalData.ChangedSince(rev), r8 = SignalDataR8.ChangedSince(rev8);
  EXPECT_TRUE(r.changed && !r.whole);
  EXPECT_EQ(r.first, 25);
  EXPECT_EQ(r.last, 35);
  EXPECT_EQ(r8.first, 25);
  EXPECT_EQ(r8.last, 35);
  // Without the copy (the conversion writes the double copy itself).
  SignalDataR8(1, 40) = 0.25;
  SignalData(1, 40) = 0;
  RecordChanged({1}, 40, 40, false);
  EXPECT_EQ(SignalDataR8(1, 40), 0.25);
}

// ---- Cut -----------------------------------------------------------------------------------------

TEST_F(EditTest, CutStretchesWhatRemainsAndRaisesTheRate) {
  Put(1, Octet());
  Put(2, Octet());
  ChannelOn(2) = 0;  // switched off: keeps its samples, the new rate applies to it too
  ChannelOn(3) = 1;
  Put(3, Octet());
  ASSERT_EQ(CheckCut(1, 4), CutCheck::Allowed);
  ASSERT_TRUE(CutRange(1, 4));
  EXPECT_EQ(Codes(1, 1, 8), (std::vector<std::int16_t>{105, 105, 106, 106, 106, 107, 108, 108}));
  EXPECT_EQ(Codes(3, 1, 8), Codes(1, 1, 8));
  EXPECT_EQ(Codes(2, 1, 8), Octet());
  EXPECT_EQ(FreqDesc, 2000);
  EXPECT_DOUBLE_EQ(StepDesc, 2000.0 / 8);
  EXPECT_TRUE(EditedInStep({1, 3}, 1, 8));
}

// Of 8 frames only 6 were recorded: cutting frames 1..2 leaves o3..o6 and
// the padding, stretched to o3 o4 o4 o5 o6 o6 0 0: 6 recorded frames, and
// the whole record shown is they.
TEST_F(EditTest, CutStretchesTheRecordedFramesWithTheRest) {
  Put(1, {101, 102, 103, 104, 105, 106, 0, 0});
  SetSignalDataNRecorded(6);
  ASSERT_TRUE(CutRange(1, 2));
  EXPECT_EQ(Codes(1, 1, 8), (std::vector<std::int16_t>{103, 104, 104, 105, 106, 106, 0, 0}));
  EXPECT_EQ(RecordedFrameCount(), 6);
  // With nothing of the padding left, every frame is recorded.
  Put(1, Octet());
  SetSignalDataNRecorded(8);
  ASSERT_TRUE(CutRange(3, 4));
  EXPECT_EQ(RecordedFrameCount(), 8);
}

// A cut leaves the record's duration at its recorded frames over its new
// rate, and the header a save writes says so.
TEST_F(EditTest, ACutSetsTheDurationToTheFramesOverTheRate) {
  struct Case {
    std::int32_t recorded, first, last;
    std::int32_t rate, recordedAfter;  // worked by hand
  } cases[] = {
      // 4,096 frames at 1,000 Hz lose 1,023: 3,073 stretched over 4,096,
      // 1,000 x 4,096 / 3,073 = 1,332.9 Hz.
      {4096, 3074, 4096, 1333, 4096},
      // 2,000 of them recorded lose 512: 1,488.5 x 8 / 7 = 1,701.1 recorded
      // frames at 1,000 x 8 / 7 = 1,142.9 Hz.
      {2000, 1, 512, 1143, 1701},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recorded);
    ModeRec = 1;
    Put(1, std::vector<std::int16_t>(4096, 5));
    FreqDesc = FreqDescR = 1000;
    SetSignalDataNRecorded(c.recorded);
    TimeRecord = c.recorded / 1000.0;
    ASSERT_TRUE(CutRange(c.first, c.last));
    ASSERT_EQ(FreqDesc, c.rate);
    ASSERT_EQ(RecordedFrameCount(), c.recordedAfter);
    const double duration = static_cast<double>(c.recordedAfter) / c.rate;
    EXPECT_DOUBLE_EQ(TimeRecord, duration);
    BuildFileHeader();
    EXPECT_EQ(Headline.SignalDuration, static_cast<float>(duration));
  }
}

TEST_F(EditTest, CutNeverReadsBeforeTheFirstFrame) {
  // One frame remains of eight: the stretch's position falls to 0.25 at
  // frame 2, which must still read frame 1.
  Put(1, Octet());
  ASSERT_TRUE(CutRange(2, 8));
  EXPECT_EQ(Codes(1, 1, 8), std::vector<std::int16_t>(8, 101));
  EXPECT_EQ(FreqDesc, 8000);
}

TEST_F(EditTest, CutRefusesTheWholeRecordAndARateBeyond32Bits) {
  struct Case {
    std::int32_t first, last, rate;
    CutCheck expected;
  };
  const Case cases[] = {
      {1, 8, 1000, CutCheck::WholeRecord},   {1, 4, 2000000000, CutCheck::RateTooLarge},  // 4·10^9 Hz
      {1, 4, 1000000000, CutCheck::Allowed},  // 2·10^9 Hz still fits
      {0, 4, 1000, CutCheck::NoSelection},   {5, 9, 1000, CutCheck::NoSelection},
      {6, 5, 1000, CutCheck::NoSelection},
  };
  for (const Case& c : cases) {
    Put(1, Octet());
    FreqDesc = c.rate;
    DataSave = true;
    EXPECT_EQ(CheckCut(c.first, c.last), c.expected) << c.first << ".." << c.last;
    if (c.expected == CutCheck::Allowed) continue;
    EXPECT_FALSE(CutRange(c.first, c.last));
    EXPECT_EQ(Codes(1, 1, 8), Octet());
    EXPECT_EQ(FreqDesc, c.rate);
    EXPECT_TRUE(DataSave);
  }
}

// ---- Bridge, zero, remember, paste -------------------------------------------------------------

TEST_F(EditTest, BridgeEndsOneStepShortOfTheLastCode) {
  std::vector<std::int16_t> codes(20, 5);
  codes[9] = 0;     // frame 10
  codes[12] = 100;  // frame 13
  Put(1, codes);
  BridgeRange(1, 10, 13);
  EXPECT_EQ(Codes(1, 9, 14), (std::vector<std::int16_t>{5, 0, 25, 50, 75, 5}));
  EXPECT_TRUE(EditedInStep({1}, 10, 13));
  // A one-frame selection keeps its frame.
  DataSave = true;
  BridgeRange(1, 15, 15);
  EXPECT_EQ(SignalData(1, 15), 5);
}

TEST_F(EditTest, ZeroWritesTheRawCodeZero) {
  Put(1, std::vector<std::int16_t>(10, -40));
  ChannelZeroCode(1) = 12;
  ZeroRange(1, 3, 5);
  EXPECT_EQ(Codes(1, 1, 7), (std::vector<std::int16_t>{-40, -40, 0, 0, 0, -40, -40}));
  EXPECT_TRUE(EditedInStep({1}, 1, 10));
}

TEST_F(EditTest, PasteWritesThePieceCutAtTheRecordsEnd) {
  constexpr std::int32_t n = 5000;
  std::vector<std::int16_t> codes(n);
  for (std::int32_t i = 0; i < n; ++i)
    codes[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i % 3000);
  Put(1, codes);
  Put(2, std::vector<std::int16_t>(n, -1));
  EXPECT_FALSE(PasteMemory(2, 10));  // nothing remembered yet
  EXPECT_EQ(SignalData(2, 10), -1);
  EXPECT_TRUE(DataSave);

  SignalData(2, n + 1) = -7;
  RememberRange(1, 2001, 3000);  // 1000 frames, codes 2000..2999
  EXPECT_EQ(SignalMemoryN, 999);
  EXPECT_TRUE(DataSave);  // remembering changes nothing
  ASSERT_TRUE(PasteMemory(2, n - 10));
  for (std::int32_t k = 0; k <= 10; ++k) EXPECT_EQ(SignalData(2, n - 10 + k), 2000 + k) << k;
  EXPECT_EQ(SignalData(2, n - 11), -1);
  EXPECT_EQ(SignalData(2, n + 1), -7);  // nothing beyond the record
  EXPECT_TRUE(EditedInStep({2}, 1, n));
}

// ---- Shift ------------------------------------------------------------------------------------------

TEST_F(EditTest, ShiftRotatesByTheFramesOfTheAngle) {
  constexpr std::int32_t n = 36000;
  std::vector<std::int16_t> ramp(n);
  for (std::int32_t i = 0; i < n; ++i)
    ramp[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i % 30000);
  auto old = [&ramp](std::int32_t frame) { return ramp[static_cast<std::size_t>((frame - 1 + n) % n)]; };
  OtmetchickCount = 3;  // 9000 frames a revolution, 25 a degree
  struct Case {
    std::int32_t angle, frames;
  };
  for (const Case c : {Case{90, 2250}, Case{-90, -2250}, Case{360, 9000}, Case{-1, -25}}) {
    Put(1, ramp);
    DataSave = true;
    ASSERT_TRUE(ShiftChannel(1, c.angle));
    for (std::int32_t f : {1, 2, 2250, 2251, 17777, n})
      EXPECT_EQ(SignalData(1, f), old(f - c.frames)) << "angle " << c.angle << " frame " << f;
    EXPECT_TRUE(EditedInStep({1}, 1, n));
  }
  // Fewer than 360 frames a revolution: nothing moves; a whole revolution of
  // a record that is a multiple of 360 frames long moves by the record.
  OtmetchickCount = 0;
  Put(1, std::vector<std::int16_t>(ramp.begin(), ramp.begin() + 300));
  ASSERT_TRUE(ShiftChannel(1, 200));
  EXPECT_EQ(Codes(1, 1, 300), std::vector<std::int16_t>(ramp.begin(), ramp.begin() + 300));
  Put(1, std::vector<std::int16_t>(ramp.begin(), ramp.begin() + 720));
  ASSERT_TRUE(ShiftChannel(1, 360));
  EXPECT_EQ(Codes(1, 1, 720), std::vector<std::int16_t>(ramp.begin(), ramp.begin() + 720));
  EXPECT_FALSE(ShiftChannel(1, 361));
}

// ---- Zoom steps --------------------------------------------------------------------------------------

TEST(ZoomStepsToSelection, Table) {
  struct Case {
    std::int32_t viewBegin, viewEnd, selectBegin, selectEnd, steps;
  };
  const Case cases[] = {
      {1, 8192, 1000, 2000, 3},  // q = R(8.191) = 8
      {1, 26, 1, 11, 1},         // q = R(2.5) = 2
      {1, 36, 1, 11, 2},         // q = R(3.5) = 4
      {1, 1001, 1, 1001, 0},     // the whole view: q = 1
      {1, 100, 50, 50, -1},      // one frame
      {1, 100, 1, 300, -1},      // wider than twice the view: q = 0
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZoomStepsToSelection(c.viewBegin, c.viewEnd, c.selectBegin, c.selectEnd), c.steps)
        << c.viewBegin << ".." << c.viewEnd << " / " << c.selectBegin << ".." << c.selectEnd;
}

// ---- Smoothing and noise reduction ---------------------------------------------------------------------

TEST_F(EditTest, SmoothingTable) {
  struct Case {
    std::vector<std::int16_t> in, out;
  };
  const Case cases[] = {
      {{0, 0, 0, 90, 90, 90}, {33, 33, 33, 49, 59, 63}},
      {{10, 20, 31}, {20, 20, 20}},  // the forward pass does nothing; the backward one sets the mean
      {{1, 8}, {1, 8}},
  };
  for (const Case& c : cases) {
    Put(1, c.in);
    DataSave = true;
    SmoothChannel(1);
    EXPECT_EQ(Codes(1, 1, static_cast<std::int32_t>(c.in.size())), c.out);
    if (c.in != c.out) {
      EXPECT_TRUE(EditedInStep({1}, 1, static_cast<std::int32_t>(c.in.size())));
    }
  }
}

TEST_F(EditTest, NoiseReductionTable) {
  struct Case {
    std::vector<std::int16_t> in, out;
  };
  const Case cases[] = {
      {{100, 100, 100, 100, 100, 101, 101, 101, 200, 100, 100, 100},
       {110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 109, 100}},
      // Ten frames or fewer: no window.
      {{5, 90, 5, 90, 5, 90, 5, 90, 5, 90}, {5, 90, 5, 90, 5, 90, 5, 90, 5, 90}},
      // A window of mean 0 becomes 0; the spike in the last frame survives.
      {{3, -3, 3, -3, 3, -3, 3, -3, 3, -3, 900}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 900}},
  };
  for (const Case& c : cases) {
    Put(1, c.in);
    DataSave = true;
    NoiseDownChannel(1);
    EXPECT_EQ(Codes(1, 1, static_cast<std::int32_t>(c.in.size())), c.out);
    if (c.in != c.out) {
      EXPECT_TRUE(EditedInStep({1}, 1, static_cast<std::int32_t>(c.in.size())));
    }
    EXPECT_EQ(DataSave, c.in == c.out);
  }
}

// A record whose last frames were never recorded: both filters run over the
// recorded frames and leave the others as they are (the tables' first cases,
// hand-worked over the recorded frames).
TEST_F(EditTest, SmoothingAndNoiseReductionCoverTheRecordedFramesOnly) {
  struct Restore {  // the next record is recorded throughout
    ~Restore() { SetSignalDataNRecorded(SignalDataN); }
  } restore;
  Put(1, {0, 0, 0, 90, 90, 7, 7, 7});
  SetSignalDataNRecorded(5);
  SmoothChannel(1);
  EXPECT_EQ(Codes(1, 1, 8), (std::vector<std::int16_t>{29, 29, 29, 43, 50, 7, 7, 7}));

  Put(1, {100, 100, 100, 100, 100, 101, 101, 101, 200, 100, 100, 100, 0, 0, 0, 0});
  SetSignalDataNRecorded(12);
  NoiseDownChannel(1);
  EXPECT_EQ(Codes(1, 1, 16), (std::vector<std::int16_t>{110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 109,
                                                        100, 0, 0, 0, 0}));
}

// ---- Parameter channel ----------------------------------------------------------------------------------

TEST_F(EditTest, CurrentMeterCodesAreTheSpeedBetweenFronts) {
  // Pulses of 3000 codes (above ImpulseOn / 1.25 = 2800) for ten frames, on
  // 0 (below ImpulseOff / 1.25 = 800); fronts at 101, 351 and 851.
  ImpulseOn = 3500;
  ImpulseOff = 1000;
  FreqDesc = 1000;
  ChannelKu(2) = 0.124f;   // A
  ChannelZero(2) = 0.04f;  // B
  std::vector<std::int16_t> codes(1000, 0);
  for (int front : {101, 351, 851})
    for (int k = 0; k < 10; ++k) codes[static_cast<std::size_t>(front - 1 + k)] = 3000;
  Put(2, codes);
  const ParameterCodes p = CurrentMeterParameter(2);
  EXPECT_EQ(p.pulses, 3);
  EXPECT_EQ(p.dimension, QStringLiteral("м/с"));
  EXPECT_EQ(p.divider, 100);
  ASSERT_EQ(p.codes.size(), 1000u);
  // 250 frames: 4 Hz, 0.536 m/s, R(53.6); 500 frames: 2 Hz, 0.288 m/s, R(28.8).
  for (std::int32_t f = 1; f <= 1000; ++f)
    ASSERT_EQ(p.codes[static_cast<std::size_t>(f - 1)], f < 351 ? 54 : 29) << "frame " << f;

  // Beyond the 16-bit codes: clipped to ±32,767.
  ChannelKu(2) = 1000.0f;
  EXPECT_EQ(CurrentMeterParameter(2).codes[500], 32767);
  ChannelKu(2) = -1000.0f;
  EXPECT_EQ(CurrentMeterParameter(2).codes[500], -32767);
  // One front: no speed.
  Put(2, std::vector<std::int16_t>(codes.begin(), codes.begin() + 300));
  EXPECT_EQ(CurrentMeterParameter(2).pulses, 1);
}

TEST_F(EditTest, PhaseMarkerCodesFollowTheRevolutionSpeeds) {
  Put(1, std::vector<std::int16_t>(4000, 0));
  OtmetchickCount = 3;
  OtmetchickPos(0) = 1000;
  OtmetchickPos(1) = 2000;
  OtmetchickPos(2) = 3000;
  OtmetchickRpm(0) = 60;
  OtmetchickRpm(1) = 66;
  const ParameterCodes p = PhaseMarkerParameter();
  EXPECT_EQ(p.pulses, 3);
  EXPECT_EQ(p.dimension, QStringLiteral("об/мин"));
  EXPECT_EQ(p.divider, 10);
  ASSERT_EQ(p.codes.size(), 4000u);
  auto code = [&p](std::int32_t f) { return p.codes[static_cast<std::size_t>(f - 1)]; };
  for (std::int32_t f = 1; f <= 1000; ++f) ASSERT_EQ(code(f), 600) << f;
  for (std::int32_t f = 1000; f <= 2000; ++f)
    ASSERT_LE(std::fabs(code(f) - (600 + 0.06 * (f - 1000))), 0.5) << f;  // the line, rounded
  for (std::int32_t f = 2000; f <= 4000; ++f) ASSERT_EQ(code(f), 660) << f;
  OtmetchickCount = 1;
  EXPECT_EQ(PhaseMarkerParameter().pulses, 1);
}

TEST_F(EditTest, ParameterChannelIntoItsOwnSourceStaysShown) {
  Put(2, std::vector<std::int16_t>(50, 3));
  ChannelPlace(2) = QStringLiteral("Турбина");
  ChannelDirect(2) = QStringLiteral("+X");
  ChannelVolume(2) = 2;
  ChannelKS(2) = 17.5f;
  ChannelZero(2) = 0.04f;
  ActiveChannel = 2;
  ParameterCodes p;
  p.codes.assign(50, 321);
  p.dimension = QStringLiteral("м/с");
  p.divider = 100;
  WriteParameterChannel(2, 2, p);
  EXPECT_EQ(ChannelType(2), 13);
  EXPECT_EQ(ChannelActive(2), 1);
  EXPECT_EQ(ChannelOn(2), 1);
  EXPECT_EQ(ActiveChannel, 2);
  EXPECT_EQ(ChannelSensorName(2), QStringLiteral("Параметры канала №2"));
  EXPECT_EQ(ChannelKu(2), 1.25f);
  EXPECT_EQ(ChannelZero(2), 0.04f);  // kept
  EXPECT_EQ(ParameterDimension(2), QStringLiteral("м/с"));
  EXPECT_EQ(ParameterDivider(2), 100);
  EXPECT_EQ(Codes(2, 1, 50), std::vector<std::int16_t>(50, 321));
  EXPECT_TRUE(EditedInStep({2}, 1, 50));

  // Into another channel: the settings of the source copied, the source hidden.
  ChannelActive(1) = 1;
  WriteParameterChannel(7, 1, p);
  EXPECT_EQ(ChannelActive(1), 0);
  EXPECT_EQ(ChannelActive(7), 1);
  EXPECT_EQ(ChannelOn(7), 1);
  EXPECT_EQ(ActiveChannel, 7);
  EXPECT_EQ(ChannelPlace(7), ChannelPlace(1));
}

// ---- Displacement, velocity, acceleration ---------------------------------------------------------------

class VibroTest : public EditTest {
 protected:
  static constexpr std::int32_t kRate = 2560, kFrames = 32768;
  // Channel 1 of type `type` holds the closed form exactly in its double
  // copy and rounded in its codes.
  void Source(std::int32_t type, const std::function<double(double t)>& value, std::int32_t frames = kFrames,
              std::int32_t rate = kRate) {
    ChannelType(1) = type;
    FreqDesc = rate;
    SignalDataN = frames;
    for (std::int32_t f = 1; f <= frames; ++f) {
      const double v = value((f - 1) / static_cast<double>(rate));
      SignalDataR8(1, f) = v;
      SignalData(1, f) = static_cast<std::int16_t>(std::lround(v));
    }
    SignalData.MarkAllChanged();
    SignalDataR8.MarkAllChanged();
  }
  // Largest |R8 − expected| over the record.
  double Deviation(const std::function<double(double t)>& expected, std::int32_t rate = kRate) {
    double worst = 0;
    for (std::int32_t f = 1; f <= SignalDataN; ++f)
      worst = std::max(worst, std::fabs(SignalDataR8(1, f) - expected((f - 1) / static_cast<double>(rate))));
    return worst;
  }
  static double Sin(double hz, double t) { return std::sin(2 * M_PI * hz * t); }
  static double Cos(double hz, double t) { return std::cos(2 * M_PI * hz * t); }
};

TEST_F(VibroTest, BandLines) {
  EXPECT_EQ(VibroBandLines(2560, 32768), 2560);  // df = 0.078125 Hz: 200 Hz
  EXPECT_EQ(VibroBandLines(400, 1024), 511);     // 512 lines would reach the mirrored half
  EXPECT_EQ(VibroBandLines(100, 1024), 511);
  EXPECT_EQ(VibroBandLines(0, 1024), 0);
}

TEST_F(VibroTest, TypesTable) {
  EXPECT_EQ(VibroTargetType(QStringLiteral("S"), 15), 1);
  EXPECT_EQ(VibroTargetType(QStringLiteral("S"), 14), 1);
  EXPECT_EQ(VibroTargetType(QStringLiteral("S"), 1), -1);
  EXPECT_EQ(VibroTargetType(QStringLiteral("V"), 15), 14);
  EXPECT_EQ(VibroTargetType(QStringLiteral("V"), 1), 14);
  EXPECT_EQ(VibroTargetType(QStringLiteral("V"), 14), -1);
  EXPECT_EQ(VibroTargetType(QStringLiteral("A"), 14), 15);
  EXPECT_EQ(VibroTargetType(QStringLiteral("A"), 1), 15);
  EXPECT_EQ(VibroTargetType(QStringLiteral("A"), 0), -1);
  EXPECT_EQ(VibroTargetType(QStringLiteral("X"), 1), -1);
}

TEST_F(VibroTest, SineThroughVelocityAccelerationAndBack) {
  StatusFilterConst = true;
  const double w = 10 * kTwoPi / 1000;  // 10 Hz in radians per millisecond
  // A 10 Hz sine of 100 codes (line 128) and a 300 Hz part that must go.
  Source(kTypeVibroDisplacement, [](double t) { return 100 * Sin(10, t) + 50 * Sin(300, t); });
  DataSave = true;
  ASSERT_EQ(ConvertVibro(1, QStringLiteral("V")), VibroResult::Done);
  EXPECT_EQ(ChannelType(1), kTypeVibroVelocity);
  EXPECT_LT(Deviation([w](double t) { return 100 * w * Cos(10, t); }), 1e-9);
  EXPECT_FALSE(DataSave);
  for (std::int32_t f : {1, 77, 1000, kFrames})
    EXPECT_EQ(SignalData(1, f), std::lround(SignalDataR8(1, f))) << f;

  ASSERT_EQ(ConvertVibro(1, QStringLiteral("A")), VibroResult::Done);
  EXPECT_EQ(ChannelType(1), kTypeVibroAcceleration);
  EXPECT_LT(Deviation([w](double t) { return -100 * w * w * Sin(10, t); }), 1e-9);  // about 0.395 codes
  EXPECT_EQ(Codes(1, 1, kFrames), std::vector<std::int16_t>(kFrames, 0));  // rounded to 0, kept in R8

  ASSERT_EQ(ConvertVibro(1, QStringLiteral("S")), VibroResult::Done);
  EXPECT_EQ(ChannelType(1), kTypeVibroDisplacement);
  EXPECT_LT(Deviation([](double t) { return 100 * Sin(10, t); }), 1e-8);
  EXPECT_EQ(SignalData(1, 1 + kRate / 40), 100);  // a quarter period: the crest
}

TEST_F(VibroTest, ConstantComponentFollowsTheFilterSetting) {
  const double w = 10 * kTwoPi / 1000;
  StatusFilterConst = false;
  Source(kTypeVibroDisplacement, [](double t) { return 30 + 100 * Sin(10, t); });
  ASSERT_EQ(ConvertVibro(1, QStringLiteral("V")), VibroResult::Done);
  EXPECT_LT(Deviation([w](double t) { return 30 + 100 * w * Cos(10, t); }), 1e-9);
  StatusFilterConst = true;
  Source(kTypeVibroDisplacement, [](double t) { return 30 + 100 * Sin(10, t); });
  ASSERT_EQ(ConvertVibro(1, QStringLiteral("V")), VibroResult::Done);
  EXPECT_LT(Deviation([w](double t) { return 100 * w * Cos(10, t); }), 1e-9);
}

TEST_F(VibroTest, LowRateKeepsTheBandBelowHalfTheLines) {
  // 256 Hz: 200 Hz would be line 800, deep in the mirrored half. The band
  // ends below line 512 (128 Hz), which takes the alternating part out.
  StatusFilterConst = true;
  Source(
      kTypeVibroDisplacement, [](double t) { return 100 * Cos(128, t) + 80 * Sin(100, t); }, 1024, 256);
  ASSERT_EQ(ConvertVibro(1, QStringLiteral("V")), VibroResult::Done);
  const double w = 100 * kTwoPi / 1000;
  EXPECT_LT(Deviation([w](double t) { return 80 * w * Cos(100, t); }, 256), 1e-9);
}

TEST_F(VibroTest, ClippedCodesKeepTheirValuesInTheDoubleCopy) {
  // 190 Hz, 30000 codes of displacement: about 42,750 codes of acceleration.
  StatusFilterConst = true;
  Source(kTypeVibroDisplacement, [](double t) { return 30000 * Sin(190, t); });
  ASSERT_EQ(ConvertVibro(1, QStringLiteral("A")), VibroResult::Clipped);
  std::int16_t lo = 0, hi = 0;
  double lo8 = 0, hi8 = 0;
  for (std::int32_t f = 1; f <= kFrames; ++f) {
    lo = std::min(lo, SignalData(1, f));
    hi = std::max(hi, SignalData(1, f));
    lo8 = std::min(lo8, SignalDataR8(1, f));
    hi8 = std::max(hi8, SignalDataR8(1, f));
  }
  EXPECT_EQ(hi, 32767);
  EXPECT_EQ(lo, -32767);
  const double w = 190 * kTwoPi / 1000;
  EXPECT_NEAR(hi8, 30000 * w * w, 30);
  EXPECT_NEAR(lo8, -30000 * w * w, 30);
}

// A velocity tone with whole cycles in the R recorded frames of a record of
// 4,096 frames (a continuous recording's last block): "S" gives the
// closed-form integral over exactly those frames, its constant removed
// there, and "V" then gives the tone back; the frames never recorded keep
// their bytes in both buffers. Swept over seeded recorded counts, rates,
// frequencies, amplitudes and phases.
//
// The bound: the source's codes are the tone rounded to 16 bits, e with
// |e| <= 1/2 a code. The conversion multiplies lines 1..K by H_k and drops
// the rest, so a frame of the result is off the closed form by
// (2/R) Re sum_{k=1..K} H_k E_k z^k, at most (2/R) sqrt(sum |H_k|^2)
// sqrt(sum_{k=1..K} |E_k|^2). The lines of a real e come in conjugate
// pairs and K < R/2, so by Parseval sum_{k=1..K} |E_k|^2 <= R sum e^2 / 2
// <= R^2 / 8: the bound is sqrt(sum_{k=1..K} |H_k|^2 / 2). For "S",
// H_k = 1 / (k w) and sum 1/k^2 < pi^2/6: pi / (sqrt(12) w). For "S" then
// "V" (doubles in between, no rounding), H_k = 1: sqrt(K / 2). The
// transforms' own rounding adds far less than 1e-9 of the amplitude.
TEST_F(VibroTest, AToneInThePartlyRecordedFramesIntegratesToItsClosedFormAndBack) {
  StatusFilterConst = true;
  constexpr std::int32_t kBuffer = 4096;
  std::mt19937 rng(20261216);
  std::vector<std::int32_t> counts = {4096, 4095, 3000, 2048, 2000, 1025, 100, 64};
  for (int i = 0; i < 24; ++i)
    counts.push_back(std::uniform_int_distribution<std::int32_t>(64, kBuffer)(rng));
  const std::int32_t rates[] = {1000, 2560, 10000};
  for (const std::int32_t recorded : counts) {
    const std::int32_t rate = rates[std::uniform_int_distribution<int>(0, 2)(rng)];
    // Whole cycles up to 200 Hz, below half the recorded frames.
    const std::int32_t most = std::min<std::int32_t>(200 * recorded / rate, (recorded - 1) / 2 - 1);
    ASSERT_GE(most, 1);
    const std::int32_t cycles = std::uniform_int_distribution<std::int32_t>(1, most)(rng);
    const double amplitude = std::uniform_real_distribution<double>(5000, 20000)(rng);
    const double phase = std::uniform_real_distribution<double>(0, 2 * M_PI)(rng);
    SCOPED_TRACE(::testing::Message() << "R " << recorded << ", " << rate << " Hz, " << cycles << " cycles, "
                                      << amplitude << " codes");
    const double hz = static_cast<double>(cycles) * rate / recorded;
    auto tone = [&](std::int32_t f) {
      return amplitude * std::sin(2 * M_PI * cycles * (f - 1) / recorded + phase);
    };
    // µm from mm/s: the integral divided by the tone's angular frequency in
    // radians per millisecond.
    const double omega = 2 * M_PI * hz / 1000;
    auto integral = [&](std::int32_t f) {
      return -amplitude / omega * std::cos(2 * M_PI * cycles * (f - 1) / recorded + phase);
    };
    ChannelType(1) = kTypeVibroVelocity;
    FreqDesc = rate;
    SignalDataN = kBuffer;
    for (std::int32_t f = 1; f <= kBuffer; ++f)
      for (std::int32_t c = 1; c <= 2; ++c) {
        const std::int16_t code = c == 1 && f <= recorded ? static_cast<std::int16_t>(std::lround(tone(f)))
                                                          : static_cast<std::int16_t>(3000 + 7 * c + f % 113);
        SignalData(c, f) = code;
        SignalDataR8(c, f) = code;
      }
    SignalData.MarkAllChanged();
    SignalDataR8.MarkAllChanged();
    SetSignalDataNRecorded(recorded);
    ASSERT_EQ(RecordedFrameCount(), recorded);
    auto padding = [&] {
      std::vector<std::int16_t> codes;
      std::vector<double> doubles;
      for (std::int32_t c = 1; c <= 2; ++c)
        for (std::int32_t f = c == 1 ? recorded + 1 : 1; f <= kBuffer; ++f) {
          codes.push_back(SignalData(c, f));
          doubles.push_back(SignalDataR8(c, f));
        }
      return std::make_pair(codes, doubles);
    };
    const auto before = padding();
    auto bytesKept = [&] {
      const auto now = padding();
      return now.first == before.first &&
             std::memcmp(now.second.data(), before.second.data(), now.second.size() * sizeof(double)) == 0;
    };

    const VibroResult s = ConvertVibro(1, QStringLiteral("S"));
    ASSERT_TRUE(s == VibroResult::Done || s == VibroResult::Clipped);
    EXPECT_EQ(ChannelType(1), kTypeVibroDisplacement);
    const double w = 2 * M_PI * rate / recorded / 1000;  // line 1 in radians per millisecond
    const double crest = amplitude / omega;
    const double sBound = M_PI / (std::sqrt(12.0) * w) + 1e-9 * crest;
    double worst = 0, mean = 0;
    for (std::int32_t f = 1; f <= recorded; ++f) {
      worst = std::max(worst, std::fabs(SignalDataR8(1, f) - integral(f)));
      mean += SignalDataR8(1, f) / recorded;
    }
    EXPECT_LE(worst, sBound) << "of " << crest;
    EXPECT_LE(std::fabs(mean), 1e-9 * crest);
    EXPECT_TRUE(bytesKept());

    ASSERT_EQ(ConvertVibro(1, QStringLiteral("V")), VibroResult::Done);
    EXPECT_EQ(ChannelType(1), kTypeVibroVelocity);
    const double lines = std::min(200.0 * recorded / rate + 1, recorded / 2.0);
    const double vBound = std::sqrt(lines / 2) + 1e-9 * amplitude;
    worst = 0;
    for (std::int32_t f = 1; f <= recorded; ++f)
      worst = std::max(worst, std::fabs(SignalDataR8(1, f) - tone(f)));
    EXPECT_LE(worst, vBound) << "of " << amplitude;
    EXPECT_LT(vBound, 0.01 * amplitude);  // the bound itself is within 1 %
    EXPECT_TRUE(bytesKept());
  }
  SetSignalDataNRecorded(SignalDataN);
}

TEST_F(VibroTest, RefusesWhatItCannotConvert) {
  Source(
      kTypeVibroDisplacement, [](double t) { return 100 * Sin(10, t); }, 1000, 1000);
  const std::vector<std::int16_t> before = Codes(1, 1, 1000);
  const double r8 = SignalDataR8(1, 3);
  DataSave = true;
  EXPECT_EQ(ConvertVibro(1, QStringLiteral("V")), VibroResult::NotPowerOfTwo);
  EXPECT_EQ(ConvertVibro(1, QStringLiteral("S")), VibroResult::NotAllowed);
  EXPECT_EQ(Codes(1, 1, 1000), before);
  EXPECT_EQ(SignalDataR8(1, 3), r8);
  EXPECT_EQ(ChannelType(1), kTypeVibroDisplacement);
  EXPECT_TRUE(DataSave);
}
