// Long records at a low rate of units whose speed wanders as a grid does, against closed forms:
// marks at the record's start that the wander moves off the whole record's straight line by more
// than a tenth of a revolution (the unit's phase is still followed over the whole record, and a
// line just past an edge stays whole in its band), and a steady tone a fraction of a hertz beside a
// strong line near 200 Hz (the tone is no part of the unit's phase).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "band_tracked_record.h"

namespace {

using namespace bandtracked;

// 2^15 frames at 430 Hz a channel (76 s): long enough that the phase is followed piece by piece.
constexpr std::int32_t kRate = 430;
constexpr std::int32_t kFrames = 1 << 15;

Record Unit(double hz) {
  Record r;
  r.rate = kRate;
  r.n = kFrames;
  r.speed.f0 = hz;
  r.speed.seconds = (r.n - 1.0) / r.rate;
  return r;
}

// Every band over the whole record, its last revolution, 10 s from a mark and one to eight
// revolutions at a few places.
void ExpectViews(const Record& r, Worst& worst, const std::string& what) {
  const auto marks = static_cast<std::int32_t>(r.marks.size());
  ASSERT_GE(marks, 100) << what;
  ExpectBands(r, 1, r.n, 0.01, worst, what);
  ExpectBands(r, r.marks[static_cast<std::size_t>(marks - 2)] + 1, r.marks.back() + 1, 0.01, worst, what);
  ExpectBands(r, r.marks[1] + 1, r.marks[1] + 10 * r.rate, 0.01, worst, what);
  for (const double at : {0.05, 0.37, 0.81}) {
    const auto first = static_cast<std::size_t>(at * (marks - 9));
    const std::size_t revs = 1 + static_cast<std::size_t>(7.0 * at);
    ExpectBands(r, r.marks[first] + 1, r.marks[first + revs] + 1, 0.01, worst, what);
  }
}

// A 603.6-rpm unit whose speed swings by 0.15 % over 80 s, with faster sines of 0.05 % (15 s) and
// 0.03 % (23 s) that five slow terms over the record cannot follow: the marks of its first 6 s lie
// more than a tenth of a revolution off the line the whole record's marks give, so the revolution
// the marks give keeps none of them. Its 3 x at 30.18 Hz stays above the 30-Hz edge by 0.4 % or
// more, its 19 x and 20 x inside the 200-Hz edge's transition on either side of it: band 3 holds
// the 3 x and the 19 x, no band the 20 x. Followed from the first kept mark on only, the phase was
// the whole record's five slow terms, and bands 2 and 3 said "?" (what that phase left of the
// 3 x looked like parts closer than the record resolves, across the edge).
TEST(BandLongWander, MarksTheWanderMovesOffTheRecordsLineAtItsStartFollowTheUnit) {
  Record r = Unit(10.06);
  r.speed.sines.push_back({1.5e-3, kTwoPi / 80.0, 1.05});
  r.speed.sines.push_back({5e-4, kTwoPi / 15.0, 0.5});
  r.speed.sines.push_back({3e-4, kTwoPi / 23.0, 2.0});
  double lo = 0.0, hi = 0.0;
  Range(r.speed, lo, hi);
  ASSERT_GT(3.0 * lo, 30.0 * (1.0 + 0.004));
  ASSERT_LT(19.0 * hi, 200.0);
  ASSERT_GT(20.0 * lo, 200.0 * (1.0 + kOnEdge));
  const double amps[6][2] = {{1, 1500}, {2, 600}, {3, 700}, {7, 300}, {19, 500}, {20, 400}};
  for (const auto& [k, amp] : amps) r.Line(static_cast<int>(k), amp, 0.7 * k);
  r.Mark(0.4);
  // The marks' departures from the whole record's least-squares line (revolutions): those of the
  // first 6 s beyond a tenth, most of the others within it.
  {
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    const auto m = static_cast<double>(r.marks.size());
    for (std::size_t i = 0; i < r.marks.size(); ++i) {
      const double x = r.marks[i], y = static_cast<double>(i);
      sx += x;
      sy += y;
      sxx += x * x;
      sxy += x * y;
    }
    const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx), constant = (sy - slope * sx) / m;
    int within = 0;
    for (std::size_t i = 0; i < r.marks.size(); ++i) {
      const double off = std::fabs(static_cast<double>(i) - constant - slope * r.marks[i]);
      if (r.marks[i] < 6 * r.rate) {
        ASSERT_GT(off, 0.1) << i;
      }
      within += off < 0.1;
    }
    ASSERT_GT(2 * within, static_cast<int>(r.marks.size()));
  }
  r.Fill();
  Worst worst;
  ExpectViews(r, worst, "603.6 rpm swinging 0.15 % over 80 s");
  std::printf("marks moved off the record's line at its start: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

// A steady tone 0.2-0.4 Hz beside a strong line near 200 Hz (the 19 x of a 629-rpm unit at
// 199.2 Hz, below the edge) on a long record of the unit wandering 0.02 Hz of 50: the tone beats
// with the line every few seconds, as long as the phase's pieces, and would bend the phase towards
// it if it were taken for the unit's. Each band within 1 % of its closed form, the tone whole in
// band 3 with the line. With the phase bent to it, the line took part of the tone in and what was
// left of the tone 0.23 Hz above it was no steady part: band 3 "?"; 0.37 Hz below, 1.04 % off.
TEST(BandLongWander, ASteadyToneBesideAStrongLineNearTheTopEdgeStaysOutOfThePhase) {
  Worst worst;
  for (const double apart : {-0.37, 0.23}) {
    Record r = Unit(629.0 / 60.0);
    r.speed.sines.push_back({4e-4, kTwoPi / 23.0, 1.1});
    r.speed.sines.push_back({2e-4, kTwoPi / 61.0, 4.0});
    const double amps[4][2] = {{1, 1500}, {2, 500}, {7, 300}, {19, 2000}};
    for (const auto& [k, amp] : amps) r.Line(static_cast<int>(k), amp, 1.3 * k);
    const double tone = 19.0 * r.speed.MeanHz() + apart;
    r.parts.push_back({0, tone, 900.0, 0.4, BandOf(tone)});
    r.Mark(0.1);
    r.Fill();
    char what[120];
    std::snprintf(what, sizeof what, "629 rpm wandering 0.02 Hz, a tone %+.2f Hz from its 19 x (%.3f Hz)", apart, tone);
    ExpectViews(r, worst, what);
  }
  std::printf("a tone beside a strong line near 200 Hz: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

}  // namespace
