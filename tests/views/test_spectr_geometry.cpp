// The spectrum plot's numbers: the frequency axis, the scale, the per-line
// columns, the crosshair's snapping and phase, the assessment curves and
// the read-out texts (Russian number format).
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

#include "core/modCommands.h"
#include "model/modGlobal.h"
#include "model/modTables.h"
#include "views/spectrum/SpectrGeometry.h"
#include "views/spectrum/SpectrTexts.h"

namespace {

class SpectrNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ActiveChannel = 1;
    ChannelType(1) = 1;
    ChannelVolume(1) = 0;
    FreqOneGarmonic = 1.375;
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
  // The Russian group separator (a no-break space).
  static QString Sep() { return QLocale(QLocale::Russian).groupSeparator(); }
};

TEST_F(SpectrNumbers, FrequencyColumnFollowsTheDecades) {
  // W = 740, N = 37: 10·W/N = 200 pixels for the first decade, 9·W/N = 180
  // for each further one.
  struct Case {
    double f, column;
  } cases[] = {{0, 0}, {5, 100}, {10, 200}, {55, 290}, {100, 380}, {550, 470}, {1000, 560}, {10000, 740}};
  for (const Case& c : cases) {
    double column = -1;
    ASSERT_TRUE(spectr::FrequencyColumn(c.f, 740, 37, &column)) << c.f;
    EXPECT_NEAR(column, c.column, 1e-9) << c.f;
  }
  double column = 0;
  EXPECT_FALSE(spectr::FrequencyColumn(-0.5, 740, 37, &column));
  EXPECT_FALSE(spectr::FrequencyColumn(10000.5, 740, 37, &column));
  // Range 0 (10 cells): 20 Hz lies right of the plot.
  ASSERT_TRUE(spectr::FrequencyColumn(20, 740, 10, &column));
  EXPECT_GT(column, 740);
}

TEST_F(SpectrNumbers, ScaleIsTheFirstStepAboveTheMaximum) {
  struct Case {
    std::int32_t m, scale;
  } cases[] = {{0, 10}, {9, 10}, {10, 20}, {20, 50}, {1500, 2000}, {4999999, 5000000}, {5000000, 0}};
  for (const Case& c : cases) EXPECT_EQ(spectr::ScaleAbove(c.m), c.scale) << c.m;
}

TEST_F(SpectrNumbers, FrequencyLabelsCountUpByDecades) {
  EXPECT_EQ(spectr::FrequencyLabels(10), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  const std::vector<std::int32_t> four = spectr::FrequencyLabels(37);
  ASSERT_EQ(four.size(), 38u);
  EXPECT_EQ(four[11], 20);
  EXPECT_EQ(four[19], 100);
  EXPECT_EQ(four[28], 1000);
  EXPECT_EQ(four[37], 10000);
}

TEST_F(SpectrNumbers, AxisCellsClampAStoredRangeOutside0To3) {
  struct Case {
    std::int32_t stored, range, cells;
  } cases[] = {{-2, 0, 10}, {0, 0, 10}, {1, 1, 19}, {2, 2, 28}, {3, 3, 37}, {9, 3, 37}};
  for (const Case& c : cases) {
    ScaleSpectr = c.stored;
    EXPECT_EQ(spectr::AxisCells(), c.cells) << c.stored;
    EXPECT_EQ(ScaleSpectr, c.range);
  }
}

TEST_F(SpectrNumbers, PerLineColumnsRunOnFromDecadeToDecade) {
  // W = 740, N = 19, 4 Hz per line: decade 1 (389.47 pixels for 10 Hz)
  // holds lines 1 and 2 (4 and 8 Hz), decade 2 (350.53 pixels for 90 Hz)
  // lines 3..25 (12..100 Hz), the first at (12 − 10) · 350.53 / 90 + 389.47.
  const spectr::LineColumns lc = spectr::PerLineColumns(740, 19, 4.0, 100000);
  ASSERT_EQ(lc.column.size(), 25u);
  EXPECT_NEAR(lc.pixelsPerLine[1], 4.0 * (7400.0 / 19.0) / 10.0, 1e-9);
  EXPECT_NEAR(lc.column[0], 4.0 * 7400.0 / 19.0 / 10.0, 1e-9);
  EXPECT_NEAR(lc.column[2], (12.0 - 10.0) * (6660.0 / 19.0) / 90.0 + 7400.0 / 19.0, 1e-9);
  EXPECT_NEAR(lc.column[24], (100.0 - 10.0) * (6660.0 / 19.0) / 90.0 + 7400.0 / 19.0, 1e-9);
  EXPECT_EQ(lc.lastLine[1], 2);
  EXPECT_EQ(lc.lastLine[2], 25);
  EXPECT_EQ(lc.pixelsPerLine[3], 0.0);  // not on a two-decade axis
  // Fewer lines than the decade could hold stop at the last line.
  EXPECT_EQ(spectr::PerLineColumns(740, 19, 4.0, 10).column.size(), 10u);
  EXPECT_TRUE(spectr::PerLineColumns(740, 19, 0.0, 10).column.empty());
}

TEST_F(SpectrNumbers, CursorSnapsToTheLinesOfItsDecade) {
  // W = 1000, N = 10, 1 Hz per line: 100 pixels per line; pixel 550 snaps to
  // line 5 at 500 and covers 4.995 .. 5.005 Hz.
  const std::array<double, 5> ppl{0, 100, 0, 0, 0};
  const spectr::CursorSnap s = spectr::SnapCursor(550, 1000, 10, ppl);
  EXPECT_DOUBLE_EQ(s.x, 500);
  EXPECT_NEAR(s.fLo, 4.995, 1e-12);
  EXPECT_NEAR(s.fHi, 5.005, 1e-12);
  // Second decade of W = 740, N = 19: p10 = 389; x 500 with 2 pixels per
  // line snaps to 500, (500 ∓ 0.5 − 389) · 90 / (9·740/19) + 10.
  const std::array<double, 5> ppl2{0, 1, 2, 0, 0};
  const spectr::CursorSnap t = spectr::SnapCursor(500, 740, 19, ppl2);
  EXPECT_DOUBLE_EQ(t.x, 500);
  EXPECT_NEAR(t.fLo, 110.5 * 90.0 / (6660.0 / 19.0) + 10.0, 1e-9);
  EXPECT_NEAR(t.fHi, 111.5 * 90.0 / (6660.0 / 19.0) + 10.0, 1e-9);
}

TEST_F(SpectrNumbers, PhaseOfALineInEachQuadrant) {
  struct Case {
    double re, im, lo, hi;
  } cases[] = {
      {1, -1, 44.99, 45.01},  // Re > 0, Im < 0: 0..90
      {-1, -1, 134.99, 135.01},
      {-1, 1, 224.99, 225.01},
      {1, 1, 314.99, 315.01},     // Re > 0, Im > 0: 270..360
      {2, 0, 0, 0},               // purely real positive
      {-2, 0, 179.999, 180.001},  // purely real negative
      {0, -3, 89.999, 90.001},    // a sine
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const double phase = spectr::LinePhase(c.re, c.im);
    EXPECT_GE(phase, c.lo) << c.re << " " << c.im;
    EXPECT_LE(phase, c.hi) << c.re << " " << c.im;
    EXPECT_EQ(std::floor(phase), std::floor(c.lo + 0.01)) << c.re << " " << c.im;  // whole degrees shown
  }
}

TEST_F(SpectrNumbers, BoundLineIsTheHighestUnderThePixel) {
  StepDesc = 0.5;
  SpectrLinesN = 100;
  for (int k = 1; k <= 100; ++k) SpectrAmp(k) = 0;
  SpectrAmp(10) = 7;  // 5 Hz
  SpectrAmp(11) = 9;  // 5.5 Hz
  SpectrRe(11) = 0;
  SpectrIm(11) = -2;
  const spectr::BoundLine hit = spectr::FindBoundLine(4.9, 5.6);
  EXPECT_DOUBLE_EQ(hit.a, 9);
  EXPECT_DOUBLE_EQ(hit.f, 5.5);  // the line's own frequency, not the pixel's
  EXPECT_NEAR(hit.phase, 90, 1e-9);
  // A pixel whose nearest line holds nothing.
  const spectr::BoundLine none = spectr::FindBoundLine(6.1, 6.2);
  EXPECT_EQ(none.a, 0);
  EXPECT_EQ(none.f, 0);
  EXPECT_EQ(none.phase, 0);
}

// At a coarse spacing a pixel's frequency lies far from the line it is
// bound to: the cross-hair reads the line's frequency k × step beside its
// amplitude and phase.
TEST_F(SpectrNumbers, BoundLineReadsTheLinesOwnFrequency) {
  const struct {
    double step, fLo, fHi;
    std::int32_t line;  // the one line holding an amplitude
  } cases[] = {
      {468.75, 18515.625, 18530.0, 40},  // half a step before line 40 (18,750 Hz)
      {468.75, 18300.0, 18990.0, 40},    // a pixel wider than a step
      {234.375, 9984.375, 9995.0, 43},   // 10,078.125 Hz, the pixel 0.4 step before
      {1.5, 29.3, 29.4, 20},             // 30 Hz
  };
  for (const auto& c : cases) {
    StepDesc = c.step;
    SpectrLinesN = 1000;
    for (int k = 1; k <= 1000; ++k) SpectrAmp(k) = SpectrRe(k) = SpectrIm(k) = 0;
    SpectrAmp(c.line) = 25;
    SpectrRe(c.line) = -3;  // a purely negative line: 180°
    const spectr::BoundLine hit = spectr::FindBoundLine(c.fLo, c.fHi);
    EXPECT_DOUBLE_EQ(hit.f, c.line * c.step) << c.fLo;
    EXPECT_DOUBLE_EQ(hit.a, 25) << c.fLo;
    EXPECT_NEAR(hit.phase, 180, 1e-9) << c.fLo;
  }
}

TEST_F(SpectrNumbers, AssessmentCurvesSitAgainstTheAxisLabels) {
  // W = 740, N = 19, H = 400, scale 200: value v on row 400 − 2v.
  const std::vector<spectr::AssessmentLine> curves = spectr::AssessmentCurves(740, 400, 19, 200);
  ASSERT_EQ(curves.size(), 6u);
  // Red limit at 180 from 0 to 1 Hz (38.9 → 39), down to the bottom.
  EXPECT_EQ(curves[0].points, (std::vector<QPoint>{{0, 40}, {39, 40}, {39, 400}}));
  // Curve 1 (red): from the bottom at 1 Hz, 171 at 1 Hz, 91 at 10 Hz
  // (389.5 → 389), 40 at 30 Hz (10·740·1.2/19 = 467.4 → 467), on to the edge.
  const std::vector<QPoint>& red = curves[1].points;
  EXPECT_EQ(curves[1].color, 255);
  ASSERT_EQ(red.size(), 15u);
  EXPECT_EQ(red[0], QPoint(39, 400));
  EXPECT_EQ(red[1], QPoint(39, 58));
  EXPECT_EQ(red[8], QPoint(389, 218));
  EXPECT_EQ(red[13], QPoint(467, 320));
  EXPECT_EQ(red[14], QPoint(740, 320));
  // Green meets the bottom from 13 Hz on.
  EXPECT_EQ(curves[4].points[9].y(), 400);
  // Red limit at 40 from 30 Hz (2·350.5/9 + 389.5 = 467.4 → 467).
  EXPECT_EQ(curves[5].points, (std::vector<QPoint>{{467, 320}, {740, 320}}));
}

TEST_F(SpectrNumbers, FrequencyTextsInRussian) {
  struct Case {
    double f;
    const char16_t* text;
  } cases[] = {
      {2.75, u"2 гарм. (2,75 Гц) - 165,00 об/мин "},
      {2.74, u"2 гарм. (2,74 Гц) - 164,40 об/мин "},  // 1.99 rounds to 2.0
      {2.9, u"2,90 Гц - 174,00 об/мин "},             // 2.1: no whole harmonic
      {0, u"0,00 Гц - 0,00 об/мин "},
  };
  for (const Case& c : cases) EXPECT_EQ(spectr::CursorFrequencyText(c.f), QString::fromUtf16(c.text)) << c.f;
  // A first harmonic of 0: the plain form.
  FreqOneGarmonic = 0;
  EXPECT_EQ(spectr::CursorFrequencyText(2.75), QStringLiteral("2,75 Гц - 165,00 об/мин "));
  // Group separators in the revolutions.
  EXPECT_EQ(spectr::CursorFrequencyText(100),
            QStringLiteral("100,00 Гц - 6") + Sep() + QStringLiteral("000,00 об/мин "));
}

TEST_F(SpectrNumbers, LevelTextsInTheUnitOfTheAmplitude) {
  ChannelType(1) = 5;  // millivolts
  EXPECT_EQ(spectr::CursorLevelText(1500, false, 0),
            QStringLiteral("1") + Sep() + QStringLiteral("500,00 мВ"));
  EXPECT_EQ(spectr::CursorLevelText(7500, true, 40.9), QStringLiteral("7,50 В / 40°"));
  EXPECT_EQ(spectr::CursorLevelText(0, true, 0), QStringLiteral("0,00 мВ / 0°"));
}

TEST_F(SpectrNumbers, ProbePanelTexts) {
  ChannelType(1) = 1;
  for (int k = 1; k <= 64; ++k) {
    ChannelProbeFreq(k, 1) = -1;
    ProbeFreqFound(k, 1) = 0;
  }
  ChannelProbeFreq(1, 1) = 2.75f;
  ProbeAmp(1) = 12.4f;
  ProbePhase(1) = 37;
  EXPECT_EQ(spectr::ProbePanelText(1, true), QStringLiteral("2 г. - 12 мкм / 37° "));
  EXPECT_EQ(spectr::ProbePanelText(1, false), QStringLiteral("2,75 Гц - 12 мкм / 37° "));
  // A peak found near the probe is shown in its place: 1.9 harmonics read
  // 1,9; 2.004 harmonics read to two decimals, 2.
  ProbeFreqFound(1, 1) = 2.6125f;
  EXPECT_EQ(spectr::ProbePanelText(1, true), QStringLiteral("1,9 г. - 12 мкм / 37° "));
  ProbeFreqFound(1, 1) = 2.7555f;
  EXPECT_EQ(spectr::ProbePanelText(1, true), QStringLiteral("2 г. - 12 мкм / 37° "));
  ProbeFreqFound(1, 1) = 0;
  // At most 1: no value.
  ProbeAmp(1) = 1.0f;
  EXPECT_EQ(spectr::ProbePanelText(1, false), QStringLiteral("2,75 Гц - ?"));
  // Other types: one decimal, or Standard for accelerations.
  ProbeAmp(1) = 12.44f;
  ChannelType(1) = 5;
  EXPECT_EQ(spectr::ProbePanelText(1, false), QStringLiteral("2,75 Гц - 12,4 мВ / 37° "));
  ChannelType(1) = 15;
  EXPECT_EQ(spectr::ProbePanelText(1, false), QStringLiteral("2,75 Гц - 12,44 м/с2 / 37° "));
  // No first harmonic: the hertz form even when harmonics are asked for.
  FreqOneGarmonic = 0;
  EXPECT_EQ(spectr::ProbePanelText(1, true), QStringLiteral("2,75 Гц - 12,44 м/с2 / 37° "));
}

}  // namespace
