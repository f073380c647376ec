// The service tools' arithmetic as tables: calibration coefficients and
// ranges, marker pulse positions, generator waves, evaluation limits, ruler
// captions, the alarm's level check, the player's rates and cursor, and the
// tone samples.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMediaDevices>
#include <cmath>
#include <vector>

#include "model/modLog.h"
#include "model/modRegistry.h"
#include "tools/modSound.h"
#include "tools/sound/SoundModule.h"
#include "tools/service/CalibrationMath.h"
#include "tools/service/ServiceMath.h"
#include "tools/service/SignalSynthesis.h"

namespace {

// Checks the calculations of the service tools directly, without opening their windows: most tests
// run a table of inputs through one function and compare the results with values worked out by
// hand. The fixture sets a Russian settings locale before a test and resets it afterwards, because
// many expected texts carry a decimal comma. Pulse positions are also compared with a slower
// reference walk written here. The last tests leave pure arithmetic and touch the audio output,
// the log file and the loading of the sound module, so they depend on the machine and on the
// program's folder.
class ServiceMath : public ::testing::Test {
 protected:
  void SetUp() override { SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia)); }
  void TearDown() override { ResetSettingsLocale(); }
};

// ---- Runout calibration ---------------------------------------------------

TEST_F(ServiceMath, IntervalCoefficientsAreCutFromTheirFloatValue) {
  // Level differences in codes and the coefficients the window shows.
  const struct {
    int codes;
    // The coefficient is codes x 1.25 mV / 500 µm, cut to two decimals. 8 codes make 0.02, but the
    // nearest 32-bit value lies just below it and is cut to 0.01; for 20 codes the 32-bit value
    // lies just above 0.05, so 0.05 stays.
    float kpr;
    // Decided on the cut value: 4 codes are nominally 0.01, are cut to 0.00 and so count as dead,
    // while 5 codes do not.
    bool dead;
  } cases[] = {{3, 0.0f, true},     {4, 0.0f, true},     {5, 0.01f, false},  {8, 0.01f, false},
               {12, 0.02f, false},  {16, 0.03f, false},  {20, 0.05f, false}, {40, 0.10f, false},
               {400, 1.00f, false}, {-400, 1.00f, false}};
  for (const auto& c : cases) {
    // Only the size of the difference counts: a level that rises by 400 codes gives the same 1.00
    // as one that falls.
    const float kpr =
        runout::IntervalKpr(static_cast<std::int16_t>(5000), static_cast<std::int16_t>(5000 - c.codes));
    EXPECT_FLOAT_EQ(kpr, c.kpr) << c.codes << " codes";
    EXPECT_EQ(runout::IsDead(kpr), c.dead) << c.codes << " codes";
  }
  // The zero is written as a bare 0, without decimals.
  EXPECT_EQ(runout::DeadSensorText(0.0f), QStringLiteral("Датчик неработает (Ку=0 мВ/мкм)!"));
}

TEST_F(ServiceMath, LevelsRoundDown) {
  // Rounding goes toward minus infinity, not toward zero, so the negative half moves away from
  // zero and the positive one below moves to it.
  EXPECT_EQ(runout::LevelMv(-1234), -1543);  // -1542.5
  EXPECT_EQ(runout::LevelMv(1234), 1542);
  EXPECT_EQ(runout::LevelMv(8000), 10000);
}

TEST_F(ServiceMath, RangeSearchTakesTheLongestPassingPrefix) {
  const struct {
    std::vector<float> kpr;
    // The limit is compared with deviations already cut to whole percent: 9.09 % counts as 9.
    std::int32_t razbros;
    float recommended;
    // The number of passing intervals times 500 µm: two intervals give 1000.
    std::int32_t range;
    // One value per interval, those beyond the recommended range included, measured against the
    // recommended coefficient and not against the mean of the whole run. In the last case 1.02
    // against 1.00 gives 2.
    std::vector<std::int32_t> spread;
  } cases[] = {
      // The two-interval mean 1.15 gives -13, the three-interval mean 1.00
      // gives +30: only the first interval passes.
      {{1.00f, 1.30f, 0.70f}, 10, 1.00f, 500, {0, 30, -30}},
      // Three intervals fail (+12.5 against 1.0667), four pass again.
      {{1.00f, 1.00f, 1.20f, 1.20f}, 10, 1.10f, 2000, {-9, -9, 9, 9}},
      // No deviation admitted: 1.02 against the mean 1.0067 gives +1.
      {{1.00f, 1.00f, 1.02f}, 0, 1.00f, 1000, {0, 0, 2}},
  };
  for (const auto& c : cases) {
    const runout::Recommendation r =
        runout::SearchRange(c.kpr.data(), static_cast<int>(c.kpr.size()), c.razbros);
    ASSERT_TRUE(r.found);
    EXPECT_FLOAT_EQ(r.kpr, c.recommended);
    EXPECT_EQ(r.range, c.range);
    EXPECT_EQ(r.spread, c.spread);
  }
  // The mean 1.15 puts the first interval at -13 %, so the search falls back to that interval
  // alone, which deviates from itself by 0.
  const float two[] = {1.00f, 1.30f};
  EXPECT_EQ(runout::RecommendationText(runout::SearchRange(two, 2, 10), 10),
            QStringLiteral("Рекомендуемый Кпр = 1,00 мВ/мкм,\r\nдля диапазона 0-500 мкм\r\n"
                           "при допустимом отклонении: ±10%"));
}

// A single interval deviates by 0, which still exceeds -1, so not even the shortest range passes.
// Callers have to expect an empty spread list and an empty text.
TEST_F(ServiceMath, NegativeDeviationGivesNoRecommendation) {
  const float kpr[] = {1.00f, 1.00f, 1.00f};
  const runout::Recommendation r = runout::SearchRange(kpr, 3, -1);
  EXPECT_FALSE(r.found);
  EXPECT_TRUE(r.spread.empty());
  EXPECT_TRUE(runout::RecommendationText(r, -1).isEmpty());
}

TEST_F(ServiceMath, ReportCoefficientCellsHaveTwoDecimalsWithoutGrouping) {
  EXPECT_EQ(runout::ReportKprCell(QStringLiteral("1,30")), QStringLiteral("1,30"));
  // The no-break space is the Russian thousands separator; it is taken out so that the report
  // holds a plain number.
  EXPECT_EQ(runout::ReportKprCell(QStringLiteral("1") + QChar(0x00A0) + QStringLiteral("234,50")),
            QStringLiteral("1234,50"));
  // Cells without a number come back unchanged, blanks included, so unmeasured rows stay as they
  // are.
  EXPECT_EQ(runout::ReportKprCell(QString()), QString());
  EXPECT_EQ(runout::ReportKprCell(QStringLiteral("  ")), QStringLiteral("  "));
}

// ---- Vibration calibration ------------------------------------------------

TEST_F(ServiceMath, CellIsTheSwingInCodesOverTheCoefficientRoundedDown) {
  EXPECT_EQ(vibro::CellText(800, 10), QStringLiteral("80"));  // 1000 mV p-p at 10 mV/µm
  // 79.99 is cut, not rounded to the nearest, so it shows 79.
  EXPECT_EQ(vibro::CellText(799.9, 10), QStringLiteral("79"));
  EXPECT_EQ(vibro::CellText(5, 10), QStringLiteral("0"));
  // A zero coefficient leaves the cell empty instead of being divided by.
  EXPECT_TRUE(vibro::CellText(800, 0).isEmpty());
}

TEST_F(ServiceMath, CoefficientAndSpreadOverTheFilledCells) {
  const struct {
    // Each pair contributes the ratio of its first number to its second, and the coefficient is
    // the plain mean of the ratios. For 16/20 and 400/400 that is (0.80 + 1.00) / 2 = 0.90, with
    // no greater weight for the larger readings.
    std::vector<vibro::Cell> cells;
    // The spread is the largest ratio minus the smallest, times 100, not a share of the mean: 0.90
    // - 0.80 gives 10. The mean is rounded here, so 0.5667 shows as 0,57. No cells give no text.
    QString info;
  } cases[] = {
      {{{80, 100}}, QStringLiteral("Коэффициент преобразования: 0,80 мВ/мкм\r\nРазброс: 0 %")},
      // The spread's double is 9.999999999999998.
      {{{80, 100}, {90, 100}}, QStringLiteral("Коэффициент преобразования: 0,85 мВ/мкм\r\nРазброс: 10 %")},
      // A ratio of 0 is the smallest: 0.90 - 0 gives 90.
      {{{80, 100}, {0, 100}, {90, 100}},
       QStringLiteral("Коэффициент преобразования: 0,57 мВ/мкм\r\nРазброс: 90 %")},
      {{{16, 20}, {400, 400}}, QStringLiteral("Коэффициент преобразования: 0,90 мВ/мкм\r\nРазброс: 20 %")},
      {{}, QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(vibro::InfoText(vibro::Account(c.cells)), c.info);
}

// ---- Artificial phase marker -----------------------------------------------

// The pulse positions as the marker has always placed them: the position
// advances by one period at a time from 1 + the shift.
std::vector<std::int32_t> WalkedPulses(std::int32_t n, std::int32_t periodN, std::int32_t shiftF) {
  // Indexed by frame number from 1, so slot 0 stays unused. Flags make positions that round to the
  // same frame count once.
  std::vector<bool> on(static_cast<std::size_t>(n) + 1, false);
  // Frames per period, which may be a fraction below 1.
  const double step = static_cast<double>(n) / periodN;
  // 1000 frames with 10 periods and a shift of 90° start at 100 / 360 x 90 + 1 = 26.
  for (double x = step / 360.0 * shiftF + 1.0; x <= n; x += step) {
    const double r = std::nearbyint(x);  // half to even in the default rounding mode
    // A negative shift starts before frame 1; without the lower bound such a position would index
    // outside the flags.
    if (r >= 1 && r <= n) on[static_cast<std::size_t>(r)] = true;
  }
  std::vector<std::int32_t> frames;
  for (std::int32_t k = 1; k <= n; ++k)
    if (on[static_cast<std::size_t>(k)]) frames.push_back(k);
  return frames;
}

// Builds an expected list. The last value is included when the steps land on it; the step must be
// positive or the loop would not end.
std::vector<std::int32_t> Every(std::int32_t first, std::int32_t step, std::int32_t last) {
  std::vector<std::int32_t> v;
  for (std::int32_t k = first; k <= last; k += step) v.push_back(k);
  return v;
}

TEST_F(ServiceMath, PulsePositions) {
  const struct {
    std::int32_t n, periodN, shiftF;
    // Ascending frame numbers counted from 1, without repeats. An empty record, or no periods at
    // all, gives an empty list.
    std::vector<std::int32_t> frames;
  } cases[] = {
      {1000, 10, 0, Every(1, 100, 901)},
      {1000, 10, 90, Every(26, 100, 926)},
      {1000, 10, 360, Every(101, 100, 901)},  // one period later: nine fit
      {1000, 10, -90, Every(76, 100, 976)},   // the position before frame 1 is dropped
      {10, 40, 0, Every(1, 1, 10)},           // periods shorter than a frame: every frame
      {10, 20, 6120, {10}},                   // 9.5 and 10.0 both round to 10
      {10, 20, 7920, {}},                     // the first position lies beyond the record
      {0, 10, 0, {}},
      {1000, 0, 0, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(marker::PulseFrames(c.n, c.periodN, c.shiftF), c.frames)
        << c.n << " frames, " << c.periodN << " periods, " << c.shiftF << "°";
}

// Compares 420 combinations, with steps from a small fraction of a frame to the whole record. The
// walk sums its step again and again, so a direct calculation has to land on the same frames in
// spite of the accumulated rounding.
TEST_F(ServiceMath, PulsePositionsFollowTheWalkedPositions) {
  for (std::int32_t n : {1, 7, 10, 64, 100, 999})
    for (std::int32_t periodN : {1, 3, 7, 10, 16, 64, 100, 250, 1024, 5000})
      for (std::int32_t shiftF : {0, 1, 90, 180, 359, 360, 1000})
        EXPECT_EQ(marker::PulseFrames(n, periodN, shiftF), WalkedPulses(n, periodN, shiftF))
            << n << " frames, " << periodN << " periods, " << shiftF << "°";
}

TEST_F(ServiceMath, PeriodsFarBeyondTheRecordFillEveryFrame) {
  // A walk would take two thousand million steps here.
  EXPECT_EQ(marker::PulseFrames(1048576, 2147483647, 0), Every(1, 1, 1048576));
}

// ---- Test-signal generator ---------------------------------------------------

std::vector<std::int16_t> Added(std::vector<std::int16_t> codes, std::int32_t fs, const generator::Wave& w,
                                std::vector<double>* doubles = nullptr) {
  // Filled with -1 so that an entry AddWave did not write stands out. The codes arrive by value,
  // so the caller's start row is left as it was.
  std::vector<double> d(codes.size(), -1);
  generator::AddWave(codes.data(), d.data(), 1, static_cast<std::int32_t>(codes.size()), fs, w);
  if (doubles) *doubles = d;
  return codes;
}

generator::Wave WaveOf(std::int32_t type, std::int32_t a, std::int32_t f1, std::int32_t s,
                       std::int32_t c = 0) {
  generator::Wave w;
  w.Type = type;
  w.A = a;
  w.F1 = f1;
  w.F2 = 0;
  w.S = s;
  w.Const = c;
  return w;
}

using Codes = std::vector<std::int16_t>;

TEST_F(ServiceMath, GeneratorSequences) {
  const struct {
    const char* name;
    // A square wave switches between its amplitude and 0, not between plus and minus. At 100 Hz
    // and 800 frames a second a half period lasts 4 frames, and a start at 270° is 6 frames in, so
    // two low frames come first.
    generator::Wave w;
    std::int32_t fs;
    // The wave is added to what the record already holds, then limited to ±8000 codes: 7900 + 800
    // is stored as 8000, and a constant of 1000 mV turns 5 into 805.
    Codes start, result;
  } cases[] = {
      {"sine at Fs/4", WaveOf(0, 1000, 250, 0), 1000, Codes(6, 0), {0, 800, 0, -800, 0, 800}},
      {"sine from 90°", WaveOf(0, 1000, 250, 90), 1000, Codes(3, 0), {800, 0, -800}},
      {"square at Fs/8",
       WaveOf(1, 1000, 100, 0),
       800,
       Codes(10, 0),
       {800, 800, 800, 800, 0, 0, 0, 0, 800, 800}},
      {"square from 270°", WaveOf(1, 1000, 100, 270), 800, Codes(8, 0), {0, 0, 800, 800, 800, 800, 0, 0}},
      {"constant on a sine", WaveOf(0, 0, 7, 0, 1000), 1000, Codes(3, 5), {805, 805, 805}},
      {"constant on a square", WaveOf(1, 0, 7, 0, 1000), 1000, Codes(3, 5), {805, 805, 805}},
      {"limited above", WaveOf(0, 1000, 250, 90), 1000, {7900, 0}, {8000, 0}},
      {"limited below", WaveOf(0, 1000, 250, 270), 1000, {-7900, 0}, {-8000, 0}},
      {"no other wave type", WaveOf(5, 1000, 250, 0), 1000, {1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    std::vector<double> doubles;
    EXPECT_EQ(Added(c.start, c.fs, c.w, &doubles), c.result) << c.name;
    // For the two known types the second buffer must receive the final code, limit included. A
    // type that draws nothing is checked on the codes alone.
    if (c.w.Type == 0 || c.w.Type == 1) {
      for (std::size_t i = 0; i < c.result.size(); ++i)
        EXPECT_EQ(doubles[i], c.result[i]) << c.name << " " << i;
    }
  }
}

TEST_F(ServiceMath, GeneratorWritesOnlyItsChannelOfAFrame) {
  // Two channels interleaved; the wave goes to the second.
  std::vector<std::int16_t> codes{1, 0, 1, 0, 1, 0};
  std::vector<double> doubles(6, -1);
  // Both pointers start at the second channel and the stride of 2 skips the first. The count of 3
  // is in frames, not in samples.
  generator::AddWave(codes.data() + 1, doubles.data() + 1, 2, 3, 1000, WaveOf(0, 1000, 250, 90));
  EXPECT_EQ(codes, (Codes{1, 800, 1, 0, 1, -800}));
  // The -1 entries show that the neighbouring channel was not written in the second buffer either.
  EXPECT_EQ(doubles, (std::vector<double>{-1, 800, -1, 0, -1, -800}));
}

// Several half periods can pass within one frame, and only their parity shows: three flips change
// the level, four cancel out.
TEST_F(ServiceMath, SquareFasterThanTheFramesFlipsOncePerHalfPeriod) {
  // 3 half periods per frame: the level changes after every frame.
  EXPECT_EQ(Added(Codes(4, 0), 2, WaveOf(1, 1000, 3, 0)), (Codes{800, 0, 800, 0}));
  // 4 half periods per frame: it never changes.
  EXPECT_EQ(Added(Codes(3, 0), 2, WaveOf(1, 1000, 4, 0)), (Codes{800, 800, 800}));
}

// ---- Evaluation limits -----------------------------------------------------

TEST_F(ServiceMath, SupportLimitsByFrequency) {
  using L = std::array<QString, 6>;
  const QString e;
  const struct {
    // Below 1 Hz and above 30 Hz, up to 300 Hz, a single fixed figure stands in for the graded
    // limits. At zero, at negative values and above 300 Hz the row is blank.
    float f;
    // Entries 1 and 2 share one boundary, written as "above" and "below". Limits are cut to whole
    // numbers, so 1.9996 shows as 1, and a grade with no usable limit is left empty.
    L limits;  // 0 unused, 5 "Отлично" .. 1 "Недопустимо"
  } cases[] = {
      {0.5f, {e, "180", e, e, e, e}},
      {1, {e, "> 171", "< 171", "< 148", "< 100", "< 49"}},
      {5, {e, "> 136", "< 136", "< 109", "< 77", "< 26"}},
      {10, {e, "> 91", "< 91", "< 70", "< 47", "< 5"}},
      {12, {e, "> 80", "< 80", "< 62", "< 40", "< 1"}},  // P5 is 1.9996
      {13, {e, "> 76", "< 76", "< 59", "< 38", e}},
      {30, {e, "> 36", "< 36", "< 28", "< 21", e}},
      {30.5f, {e, "40", e, e, e, e}},
      {300, {e, "40", e, e, e, e}},
      {301, {e, e, e, e, e, e}},
      {0, {e, e, e, e, e, e}},
      {-5, {e, e, e, e, e, e}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(evaluation::Limits(evaluation::kSupports, c.f), c.limits) << c.f << " Hz";
}

TEST_F(ServiceMath, StatorAndWindingLimits) {
  using L = std::array<QString, 6>;
  const QString e;
  EXPECT_EQ(evaluation::Limits(evaluation::kStatorSteel, 100),
            (L{e, "> 30(50)", "> 30(50)", "< 30(50)", e, e}));
  // The special row belongs to exactly 100 Hz; a neighbour one hertz away already gets the general
  // one.
  for (float f : {99.0f, 101.0f, 0.5f})
    EXPECT_EQ(evaluation::Limits(evaluation::kStatorSteel, f), (L{e, "> 180", "< 180", "< 80", e, e})) << f;
  EXPECT_EQ(evaluation::Limits(evaluation::kWindingEnds, 100), (L{e, "> 100", "< 100", "< 50", e, e}));
}

// ---- Screen ruler --------------------------------------------------------------

TEST_F(ServiceMath, RulerCaptions) {
  const struct {
    float x;
    // At 15 twips a pixel, 5400 is 360 pixels, numbered 0 to 359, so x = 360 falls outside and the
    // plain title returns. One more pixel, 5415, makes 360° readable.
    double insideTwips;
    const char* caption;
  } cases[] = {
      {0, 5400, "0°"},       {180, 5400, "180°"}, {359, 5400, "359°"}, {360, 5400, "Линейка"},
      {-1, 5400, "Линейка"}, {360, 5415, "360°"}, {359, 5415, "359°"}, {0.5f, 5415, "0°"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ruler::AngleCaption(c.x, c.insideTwips), QString::fromUtf8(c.caption))
        << c.x << " of " << c.insideTwips;
}

// The comparisons are strict: a rectangle that just touches the right or bottom edge is refused.
// The right edge, the width and the height are tried on both sides of their limit, one twip apart.
TEST_F(ServiceMath, StoredRulerRectangles) {
  // Screen 1920 x 1080 pixels: 28800 x 16200 twips.
  EXPECT_TRUE(ruler::StoredRectFits(1500, 1500, 6000, 1200, 28800, 16200));
  EXPECT_FALSE(ruler::StoredRectFits(22800, 1500, 6000, 1200, 28800, 16200));  // L + W = the screen width
  EXPECT_TRUE(ruler::StoredRectFits(22799, 1500, 6000, 1200, 28800, 16200));
  EXPECT_FALSE(ruler::StoredRectFits(1500, 15000, 6000, 1200, 28800, 16200));  // T + H = the screen height
  EXPECT_FALSE(ruler::StoredRectFits(-1, -1, -1, -1, 28800, 16200));           // not stored
  EXPECT_FALSE(ruler::StoredRectFits(1500, 1500, 6000, 405, 28800, 16200));    // too low
  EXPECT_TRUE(ruler::StoredRectFits(1500, 1500, 6000, 406, 28800, 16200));
  EXPECT_FALSE(ruler::StoredRectFits(1500, 1500, 1680, 1200, 28800, 16200));  // too narrow
  EXPECT_TRUE(ruler::StoredRectFits(1500, 1500, 1681, 1200, 28800, 16200));
}

// ---- Sound alarm ----------------------------------------------------------------

TEST_F(ServiceMath, AlarmLevelCheck) {
  // ku 1.25 mV a unit: the value is the code itself.
  const struct {
    std::int16_t code;
    // In tenths of a volt. With these arguments a step of 1 corresponds to 100 codes, so level 10
    // is reached at exactly 1000.
    std::int16_t level;
    // The comparison is signed and includes equality: -101 lies below level -1 (-100) and is
    // silent, and a large negative value does not reach a negative level by its size.
    bool sounds;
  } cases[] = {
      {1000, 10, true},      {999, 10, false},   {0, 0, true},     {-1, 0, false},    {-10000, -100, true},
      {-20000, -100, false}, {32767, 100, true}, {-100, -1, true}, {-101, -1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(soundalarm::Reaches(c.code, 0, 0, 0, 1.25f, c.level), c.sounds) << c.code << " at " << c.level;
  // The zero code, the gain and the zero take part: (1800 - 200) x 1.25 / 4
  // - 100 = 400 mV, over 0.4 mV a unit = 1000 units.
  EXPECT_TRUE(soundalarm::Reaches(1800, 200, 1, 100, 0.4f, 10));
  // One code less gives (1799 - 200) x 1.25 / 4 - 100 = 399.7 mV, or 999.2 units, just short of
  // 1000.
  EXPECT_FALSE(soundalarm::Reaches(1799, 200, 1, 100, 0.4f, 10));
  // Even the lowest level with the highest code stays silent, so a channel without a coefficient
  // cannot set off the alarm.
  EXPECT_FALSE(soundalarm::Reaches(32767, 0, 0, 0, 0, -100));  // no coefficient: never
}

TEST_F(ServiceMath, AlarmLevelText) {
  // The level is in tenths of a volt; a whole number of volts is written without decimals.
  EXPECT_EQ(soundalarm::LevelText(15), QStringLiteral("1,5 В"));
  EXPECT_EQ(soundalarm::LevelText(10), QStringLiteral("1 В"));
  EXPECT_EQ(soundalarm::LevelText(-100), QStringLiteral("-10 В"));
  // The separator follows the settings locale at the time of the call; TearDown undoes this
  // switch.
  SetSettingsLocale(QLocale::c());
  EXPECT_EQ(soundalarm::LevelText(15), QStringLiteral("1.5 В"));
}

// ---- Sound player ------------------------------------------------------------------

TEST_F(ServiceMath, PlayerRates) {
  // An index outside 0 to 8 opens at entry 7, which is 44100 Hz; both ends of the valid span are
  // kept as they are.
  EXPECT_EQ(player::OpeningRateIndex(9), 7);
  EXPECT_EQ(player::OpeningRateIndex(-1), 7);
  EXPECT_EQ(player::OpeningRateIndex(0), 0);
  EXPECT_EQ(player::OpeningRateIndex(8), 8);
  EXPECT_EQ(player::kRates[0].hz, 8000);
  EXPECT_EQ(QString::fromUtf16(player::kRates[0].text), QStringLiteral("8,000 кГц    128 кбит/с"));
  EXPECT_EQ(player::kRates[7].hz, 44100);
  // The bit rate is the sampling rate times 16 bits: 44100 x 16 = 705.6 kbit/s, cut to 705.
  EXPECT_EQ(QString::fromUtf16(player::kRates[7].text), QStringLiteral("44,100 кГц   705 кбит/с"));
}

TEST_F(ServiceMath, PlayerCursorCrossesThePictureAndEnds) {
  // 32768 frames at 8000 Hz: 4.096 s.
  EXPECT_EQ(player::CursorX(0, 32768, 8000, 369), 0);
  // The arguments are elapsed milliseconds, frames, rate and picture width: 2048 of 4096 ms across
  // 369 gives 184.5.
  EXPECT_EQ(player::CursorX(2048, 32768, 8000, 369), 184);  // 184.5: to the even neighbour
  EXPECT_EQ(player::CursorX(4000, 32768, 8000, 369), 360);  // 360.35
  EXPECT_EQ(player::CursorX(4095, 32768, 8000, 369), 369);
  // Reaching the full duration returns -1 instead of a position, which marks the end. A record
  // without frames is at its end from the start.
  EXPECT_EQ(player::CursorX(4096, 32768, 8000, 369), -1);
  EXPECT_EQ(player::CursorX(100, 0, 8000, 369), -1);
}

// ---- Tones ---------------------------------------------------------------------------

TEST_F(ServiceMath, TonesAreSixteenBitSines) {
  // 1 kHz at 8 kHz: a crest every 8 samples, at sample 2.
  const QByteArray pcm = SinePcm(1000, 8, 8000, 2, 16000);
  // 8 ms at 8000 Hz are 64 frames, with two channels of two bytes each.
  ASSERT_EQ(pcm.size(), 64 * 2 * 2);
  // Puts a sample together from its low byte and its high byte. The unsigned casts keep a low byte
  // above 127 from spreading its sign into the high one.
  const auto sample = [&](int frame, int channel) {
    const int at = (frame * 2 + channel) * 2;
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(pcm[at]) |
                                     (static_cast<std::uint8_t>(pcm[at + 1]) << 8));
  };
  EXPECT_EQ(sample(0, 0), 0);
  EXPECT_EQ(sample(2, 0), 16000);
  EXPECT_EQ(sample(2, 1), 16000);
  EXPECT_EQ(sample(6, 0), -16000);
  // 11313.7 is rounded to the nearest, not cut.
  EXPECT_EQ(sample(1, 0), 11314);  // 16000 / sqrt 2
  EXPECT_TRUE(SinePcm(1000, 0, 8000).isEmpty());
}

// Without an audio output every call returns at once; the first one writes
// the only log line.
TEST_F(ServiceMath, WithoutAnOutputDeviceSoundsReturnAndLogOnce) {
  // The behaviour can be seen only on a machine without sound, so elsewhere the test is skipped
  // rather than failed.
  if (!QMediaDevices::defaultAudioOutput().isNull()) GTEST_SKIP() << "this machine has an audio output";
  Tones().Tone(2000, 100);
  Tones().ToneAsync(3000, 100);
  Sounds().Play(QStringLiteral("/nonexistent/Kelvora.wav"));
  // Repeats the first call to show that it stays quiet in the log.
  Tones().Tone(2000, 100);
  QFile log(LogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The count covers the whole file, so the log must not already hold this line when the test
  // starts.
  EXPECT_EQ(log.readAll().count("Sound: no audio output device"), 1);
}

// The sound module beside the program loads; a missing file, or a library
// that is not the module, is refused with the loader's reason.
TEST_F(ServiceMath, TheSoundModuleLoadsAndAMissingOneSaysWhy) {
  QString why;
  EXPECT_EQ(LoadSoundModule(QStringLiteral("/nonexistent/libKelvoraSound.so"), why), nullptr);
  EXPECT_TRUE(why.contains(QStringLiteral("/nonexistent/libKelvoraSound.so"))) << qPrintable(why);
  // Cleared between attempts, so that an old reason cannot satisfy the next check.
  why.clear();
  // A real library that can be loaded but lacks the module's entry point. The reason has to name
  // that entry, which tells this refusal from a missing file.
  EXPECT_EQ(LoadSoundModule(QStringLiteral("libz.so.1"), why), nullptr);
  EXPECT_TRUE(why.contains(QLatin1String(soundmodule::kEntry))) << qPrintable(why);
  why.clear();
  // The module is looked up beside the running test program, so it has to be placed there before
  // the test runs.
  const QString beside =
      QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(soundmodule::kFile);
  EXPECT_NE(LoadSoundModule(beside, why), nullptr) << qPrintable(why);
}

}  // namespace
