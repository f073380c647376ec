// Drawing data: per-column extremes of a signal range and the column rows of
// a spectrum on the piecewise frequency axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Kelvora.h"

namespace {

struct Channels {
  std::array<std::int32_t, 32> types{}, gains{}, zeroCodes{};
  std::array<float, 32> ku{}, zeros{};
  Channels() { ku.fill(1.0f); }
};

std::vector<std::int32_t> BuildSignal(std::int32_t width, std::int32_t base, double cpf, double scale,
                                      std::int32_t ch0, const std::vector<std::int16_t>& sig,
                                      std::int32_t first, std::int32_t last, const Channels& c) {
  std::vector<std::int32_t> rows(2 * static_cast<std::size_t>(std::max(width, 0)) + 4, 12345);  // + canaries
  EXPECT_EQ(
      AccountDataBuildSignal(width, base, cpf, scale, ch0, sig.data(), 0, first, last, c.types.data(),
                             c.ku.data(), c.zeros.data(), c.gains.data(), c.zeroCodes.data(), rows.data()),
      0);
  return rows;
}

// The row of a code: base - physical value * gain * scale, as the drawing maps it.
std::int32_t RowOf(double code, std::int32_t base, double scale, std::int32_t ch0, const Channels& c) {
  if (c.types[ch0] == 12) return static_cast<std::int32_t>(std::trunc(base - code * 1.25 * scale));
  const double k = c.ku[ch0];
  const double y0 = base + c.zeroCodes[ch0] * 1.25 * scale / k;
  const double offset = std::trunc(static_cast<double>(c.zeros[ch0])) * std::pow(4.0, c.gains[ch0]);
  return static_cast<std::int32_t>(std::trunc(y0 - (code * 1.25 - offset) * scale / k));
}

}  // namespace

// Column extremes against a brute-force pass that keeps every code of every
// column, for compressing, one-to-one and stretching ratios.
TEST(AccountDataBuildSignal, ColumnExtremesMatchBruteForce) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> code(-8000, 8000);
  constexpr std::int32_t kFrames = 5000;
  std::vector<std::int16_t> sig(static_cast<std::size_t>(kFrames) * 32);
  for (auto& v : sig) v = static_cast<std::int16_t>(code(rng));
  Channels c;
  c.ku[6] = 2.5f;
  c.zeros[6] = 12.7f;
  c.gains[6] = 2;
  c.zeroCodes[6] = -40;

  struct Case {
    std::int32_t width, first, last;
    double cpf;
  } cases[] = {{300, 100, 4099, 300.0 / 4000.0},
               {64, 0, 4999, 0.0128},
               {200, 10, 209, 1.0},
               {500, 3000, 3049, 10.0},
               {97, 7, 4000, 1.0 / 3.0}};
  for (const auto& k : cases) {
    std::vector<std::vector<int>> col(k.width);
    double x = 0.0;
    for (std::int32_t f = k.first; f <= k.last; ++f, x += k.cpf) {
      const auto i = static_cast<std::int32_t>(std::trunc(x));
      if (i >= 0 && i < k.width) col[i].push_back(sig[static_cast<std::size_t>(f) * 32 + 6]);
    }
    const auto rows = BuildSignal(k.width, 150, k.cpf, 0.8, 6, sig, k.first, k.last, c);
    for (std::int32_t i = 0; i < k.width; ++i) {
      const double hi = col[i].empty() ? -100000000.0 : *std::max_element(col[i].begin(), col[i].end());
      const double lo = col[i].empty() ? 100000000.0 : *std::min_element(col[i].begin(), col[i].end());
      ASSERT_EQ(rows[2 * i], RowOf(hi, 150, 0.8, 6, c)) << "width " << k.width << " column " << i;
      ASSERT_EQ(rows[2 * i + 1], RowOf(lo, 150, 0.8, 6, c)) << "width " << k.width << " column " << i;
    }
    EXPECT_EQ(rows[2 * k.width], 12345);  // nothing written past the columns
  }
}

TEST(AccountDataBuildSignal, FilledAndUnreachedColumns) {
  // Chunk c of 100 frames: code c, with a spike of 1000 + c and a dip of -1000 - c in its middle.
  std::vector<std::int16_t> sig(10000 * 32, 0);
  for (std::int32_t f = 0; f < 10000; ++f) {
    const std::int32_t chunk = f / 100;
    std::int32_t v = chunk;
    if (f % 100 == 50) v = 1000 + chunk;
    if (f % 100 == 51) v = -1000 - chunk;
    sig[static_cast<std::size_t>(f) * 32] = static_cast<std::int16_t>(v);
  }
  Channels c;
  // 10,000 frames at 0.01 columns per frame fill every one of 100 columns.
  auto rows = BuildSignal(100, 500, 0.01, 1.0, 0, sig, 0, 9999, c);
  for (std::int32_t i = 0; i < 100; ++i) {
    ASSERT_EQ(rows[2 * i], static_cast<std::int32_t>(std::trunc(500 - (1000 + i) * 1.25))) << i;
    ASSERT_EQ(rows[2 * i + 1], static_cast<std::int32_t>(std::trunc(500 + (1000 + i) * 1.25))) << i;
  }
  for (std::int32_t f = 0; f < 10; ++f) sig[static_cast<std::size_t>(f) * 32] = static_cast<std::int16_t>(f);
  // 10 frames at 10 columns per frame reach columns 0, 10, ..., 90 only.
  rows = BuildSignal(100, 500, 10.0, 1.0, 0, sig, 0, 9, c);
  const std::int32_t unreachedHi = static_cast<std::int32_t>(500 + 100000000.0 * 1.25);
  const std::int32_t unreachedLo = static_cast<std::int32_t>(500 - 100000000.0 * 1.25);
  std::int32_t unreached = 0;
  for (std::int32_t i = 0; i < 100; ++i) {
    if (i % 10 == 0) {
      EXPECT_EQ(rows[2 * i], static_cast<std::int32_t>(500 - (i / 10) * 1.25)) << i;
    } else {
      EXPECT_EQ(rows[2 * i], unreachedHi);
      EXPECT_EQ(rows[2 * i + 1], unreachedLo);
      ++unreached;
    }
  }
  EXPECT_EQ(unreached, 90);
}

TEST(AccountDataBuildSignal, CurrentMeterUsesRawMillivoltsAndGuards) {
  std::vector<std::int16_t> sig(4 * 32, 0);
  for (std::int32_t f = 0; f < 4; ++f) sig[static_cast<std::size_t>(f) * 32 + 2] = 800;  // 1000 mV
  Channels c;
  c.types[2] = 12;
  c.ku[2] = 5.0f;
  c.zeros[2] = 300.0f;
  c.gains[2] = 3;
  c.zeroCodes[2] = 400;
  auto rows = BuildSignal(2, 1200, 0.5, 0.5, 2, sig, 0, 3, c);
  EXPECT_EQ(rows[0], 1200 - 500);  // 1000 mV x 0.5 px/mV, no zero, sensitivity or gain
  EXPECT_EQ(rows[3], 1200 - 500);

  // A sensitivity of 0 draws as if it were 1.
  c.types[2] = 0;
  c.ku[2] = 0.0f;
  c.zeros[2] = 0.0f;
  c.zeroCodes[2] = 0;
  rows = BuildSignal(2, 1200, 0.5, 0.5, 2, sig, 0, 3, c);
  EXPECT_EQ(rows[0], 1200 - 500);
  // Columns past the width are not written (the ratio outruns the width).
  rows = BuildSignal(2, 1200, 5.0, 0.5, 2, sig, 0, 3, c);
  EXPECT_EQ(rows[4], 12345);
  // Width 0 and a channel outside 0..31 write nothing.
  rows = BuildSignal(0, 1200, 1.0, 0.5, 2, sig, 0, 3, c);
  EXPECT_EQ(rows[0], 12345);
  rows = BuildSignal(2, 1200, 1.0, 0.5, 32, sig, 0, 3, c);
  EXPECT_EQ(rows[0], 12345);
}

// ---------------------------------------------------------------- AccountDataBuildSpectr

namespace {

struct SpectrCall {
  std::vector<std::int32_t> rows;
  std::array<double, 4> ppl{-1.0, -1.0, -1.0, -1.0};
  std::array<std::int32_t, 4> divisions{10, 9, 9, 9};
  int run(std::int32_t width, std::int32_t base, double scale, const std::vector<double>& amp,
          std::int32_t lines, double step, std::int32_t total) {
    rows.assign(static_cast<std::size_t>(std::max(width, 0)) + 3, 12345);
    return AccountDataBuildSpectr(0, width, base, scale, 0, amp.empty() ? nullptr : amp.data(), lines, 0, 0,
                                  step, rows.data(), &ppl[0], &ppl[1], &ppl[2], &ppl[3], &divisions[0],
                                  &divisions[1], &divisions[2], &divisions[3], &total);
  }
};

}  // namespace

TEST(AccountDataBuildSpectr, SegmentsDrawnByAxisLength) {
  const std::vector<double> amp(2000, 0.0);
  struct Case {
    std::int32_t total;
    int drawn;
  } cases[] = {{10, 1}, {11, 2}, {19, 2}, {20, 3}, {28, 3}, {29, 4}};
  for (const auto& k : cases) {
    SpectrCall s;
    ASSERT_EQ(s.run(290, 100, 1.0, amp, 2000, 1.0, k.total), 0);
    for (int seg = 0; seg < 4; ++seg) {
      EXPECT_EQ(s.ppl[seg] != -1.0, seg < k.drawn) << "N " << k.total << " segment " << seg + 1;
    }
    // All amplitudes 0: every row stays at the base row.
    for (std::int32_t i = 0; i <= 290; ++i) ASSERT_EQ(s.rows[i], 100);
  }
}

// W = 290, N = 29, divisions 10, 9, 9, 9, step 1 Hz, 2,000 lines, worked by hand:
// segment 1: 10 lines, (290 * 10 / 29) / 10 = 10 px per line, columns 10..100;
// segment 2: up to line index 99, 90 / 89 px; segment 3: up to 1,000, 90 / 901 px;
// segment 4: up to 10,000 (lines end at 2,000), 90 / 9,000 px.
TEST(AccountDataBuildSpectr, PiecewiseAxisWorkedExample) {
  std::vector<double> amp(2000, 0.0);
  amp[0] = 30.0;    // line 1 -> column 10
  amp[9] = 50.0;    // line 10 -> column 100
  amp[10] = 20.0;   // first line of segment 2 -> column 110
  amp[50] = 40.0;   // column trunc(110 + 40 * 90 / 89) = 150
  amp[1500] = 8.0;  // segment 4, beyond the last column (see below)
  SpectrCall s;
  ASSERT_EQ(s.run(290, 300, 0.5, amp, 2000, 1.0, 29), 0);
  EXPECT_DOUBLE_EQ(s.ppl[0], 10.0);
  EXPECT_DOUBLE_EQ(s.ppl[1], 90.0 / 89.0);
  EXPECT_DOUBLE_EQ(s.ppl[2], 90.0 / 901.0);
  EXPECT_DOUBLE_EQ(s.ppl[3], 90.0 / 9000.0);
  EXPECT_EQ(s.rows[10], 300 - 60);
  EXPECT_EQ(s.rows[100], 300 - 100);
  EXPECT_EQ(s.rows[110], 300 - 40);
  EXPECT_EQ(s.rows[150], 300 - 80);
  // Segment 2 ends at x = 110 + 89 * 90/89 = 200, segment 3 at 200 + 901 * 90/901 = 290;
  // line index 1500 lies 500 lines into segment 4: x = 295, beyond the last column.
  for (std::int32_t i = 151; i <= 290; ++i) EXPECT_EQ(s.rows[i], 300) << i;
  EXPECT_EQ(s.rows[291], 12345);
}

TEST(AccountDataBuildSpectr, HighestAmplitudeWinsAndGuards) {
  // Step 0.1 Hz: 100 lines in segment 1 over 50 px, half a pixel per line.
  std::vector<double> amp(100, 0.0);
  amp[1] = 10.0;  // x = 1.0 -> column 1
  amp[2] = 30.0;  // x = 1.5 -> column 1 as well
  amp[3] = 20.0;  // x = 2.0 -> column 2
  SpectrCall s;
  s.run(50, 100, 1.0, amp, 100, 0.1, 10);
  EXPECT_DOUBLE_EQ(s.ppl[0], 0.5);
  EXPECT_EQ(s.rows[0], 100);
  EXPECT_EQ(s.rows[1], 70);
  EXPECT_EQ(s.rows[2], 80);

  // No divisions, no step, no lines, a non-positive base: rows at the base, no crash.
  for (auto [total, step, lines, base] : {std::tuple{0, 1.0, 100, 100}, std::tuple{10, 0.0, 100, 100},
                                          std::tuple{10, 1.0, 0, 100}, std::tuple{10, 1.0, 100, 0}}) {
    SpectrCall g;
    g.run(50, base, 1.0, lines == 0 ? std::vector<double>{} : amp, lines, step, total);
    for (std::int32_t i = 0; i <= 50; ++i) ASSERT_EQ(g.rows[i], base);
    EXPECT_EQ(g.rows[51], 12345);
  }
  // An axis wider than the picture: lines past column W are skipped.
  SpectrCall e;
  std::vector<double> many(1000, 5.0);
  e.divisions = {20, 9, 9, 9};  // segment 1 alone spans twice the width
  e.run(100, 100, 1.0, many, 1000, 1.0, 10);
  EXPECT_DOUBLE_EQ(e.ppl[0], 10.0);
  EXPECT_EQ(e.rows[100], 95);
  EXPECT_EQ(e.rows[101], 12345);
}
