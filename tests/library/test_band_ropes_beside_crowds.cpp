// Slow parts of short records against closed forms, by seeded draws: a draft-tube rope beside a
// crowd of tones closer than the record resolves from 2 Hz up on the first measurement's 1.8 s
// (no mark), and a unit of 80-96 rpm with one mark and a tone near 27 Hz on 1.2 s, whose slow
// edge holds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Kelvora.h"
#include "band_tone_record.h"
#include "volume_field_read.h"

namespace {

using namespace bandtones;

// A 40-code rope of 0.3-0.7 Hz and 45 tones 0.40-0.50 Hz apart (closer than 1 / T = 0.55 Hz) from
// each of 2, 40 and 150 Hz, 40 codes each, phases drawn, on 1.8 s at 18,182 Hz without marks. The
// rope lies 2.3 / T or more below the crowd: the record resolves it. Band 1's closed form is the
// rope's swing over the view: every tone of the crowd lies above the 1-Hz edge and past the slow
// transition's top (1.3 Hz), so its own share of band 1 is nothing; band 2 holds the crowd from
// 2 Hz (to 21.8 Hz at most), band 3 the crowds from 40 and 150 Hz (to 172 Hz at most), none of
// them within 1 / T of an edge. Views: the record, its halves and its thirds. Every band within 2 %
// of its closed swing and a code, none "?". Not held yet, so disabled: band 1 reads 54-83 over the
// record for 69-80, and up to 53 % off over its halves and thirds (the rope's part is found but not
// steady beside the crowd the fit does not hold, and the filters carry that crowd on poorly past
// the record's ends; docs/design/library.md).
TEST(BandRopesBesideCrowds, DISABLED_ARopeBesideACrowdFromTwoHertzReadsWhole) {
  std::mt19937 gen(1806);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  for (int trial = 0; trial < 6; ++trial) {
    Record r;
    r.rate = 18182;
    r.n = 32768;
    const double apart = 0.40 + 0.10 * unit(gen);
    r.tones.push_back({0.3 + 0.4 * unit(gen), 40.0, kTwoPi * unit(gen)});
    for (const double from : {2.0, 40.0, 150.0})
      for (int i = 0; i < 45; ++i) r.tones.push_back({from + apart * i, 40.0, kTwoPi * unit(gen)});
    r.Fill();
    for (int part = 0; part < 6; ++part) {
      // The record, its halves, its thirds (frames counted from 1).
      const int of = part == 0 ? 1 : part < 3 ? 2 : 3, k = part == 0 ? 0 : part < 3 ? part - 1 : part - 3;
      const std::int32_t b0 = 1 + static_cast<std::int32_t>(static_cast<std::int64_t>(r.n) * k / of);
      const std::int32_t b1 = static_cast<std::int32_t>(static_cast<std::int64_t>(r.n) * (k + 1) / of);
      const volumeread::Field got = r.Read(b0, b1);
      const double t0 = (b0 - 1.0) / r.rate, t1 = (b1 - 1.0) / r.rate;
      for (int b = 1; b <= 3; ++b) {
        const std::string at = "trial " + std::to_string(trial) + " (rope " + std::to_string(r.tones[0].hz) +
                               " Hz), view " + std::to_string(k + 1) + " of " + std::to_string(of) + ", band " +
                               std::to_string(b);
        ASSERT_FALSE(r.Unresolved(b)) << at;
        ASSERT_NE(got.maxV[b], kelvora::kVolumeUnresolved) << at << ": no value where the record resolves its parts";
        ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
        const double closed = r.Swing(b, t0, t1);
        worst.Note(std::fabs(got.maxV[b] - closed) / closed, at);
        EXPECT_NEAR(got.maxV[b], closed, 0.02 * closed + 1.0) << at;
      }
    }
  }
  std::printf("a rope beside a crowd from 2 Hz on 1.8 s: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

// A unit of 80-96 rpm (1.6-1.9 revolutions on 1.2 s at 20,000 Hz), its first three harmonics, one
// mark in its first revolution, and a steady tone of 26-29 Hz (in or below the 30-Hz edge's
// transition, 1.2 / T or more below the edge): nothing lies at or below 1.3 Hz, so band 1's closed
// form is nothing; band 2 holds the lines and the tone. Every band within
// 2 % of its closed swing over the record (of the largest band's where it has none), none "?".
// Before, 4 of the 36 read band 1 at up to 12 % of their largest band for nothing: the slow search
// found parts below its span's foot (its finer trials reached past it) or at its lowest trial, and
// one beside the lines that took no more than a trace of the record and pulled them off.
TEST(BandRopesBesideCrowds, OneMarkOnTheShortRecordPutsNothingIntoAnEmptySlowBand) {
  std::mt19937 gen(882);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Worst worst;
  for (int trial = 0; trial < 36; ++trial) {
    Record r;
    r.rate = 20000;
    r.n = 24000;
    const double hz = (trial == 0 ? 88.0 : 80.0 + 16.0 * unit(gen)) / 60.0;
    for (int h = 1; h <= 3; ++h)
      r.tones.push_back({h * hz, (h == 1 ? 1500.0 : 600.0) * (0.3 + 0.7 * unit(gen)), kTwoPi * unit(gen)});
    r.tones.push_back({trial == 0 ? 27.3 : 26.0 + 3.0 * unit(gen), 1200.0 * (0.3 + 0.7 * unit(gen)),
                       kTwoPi * unit(gen)});
    Mark(r, hz, 1, gen);
    r.Fill();
    const volumeread::Field got = r.Read(1, r.n);
    const double t1 = (r.n - 1.0) / r.rate;
    std::array<double, 4> whole{};
    double largest = 0.0;
    for (int b = 1; b <= 3; ++b) largest = std::max(largest, whole[b] = r.Swing(b, 0.0, t1));
    for (int b = 1; b <= 3; ++b) {
      const std::string at = "trial " + std::to_string(trial) + " (" + std::to_string(60.0 * hz) + " rpm, tone " +
                             std::to_string(r.tones[3].hz) + " Hz, mark at " + std::to_string(r.marks[0]) +
                             "), band " + std::to_string(b);
      ASSERT_NE(got.maxV[b], kelvora::kVolumeUnresolved) << at << ": no value where the record resolves its parts";
      ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << at;
      const double scale = whole[b] > 0.0 ? whole[b] : largest;
      worst.Note(std::fabs(got.maxV[b] - whole[b]) / scale, at);
      EXPECT_NEAR(got.maxV[b], whole[b], 0.02 * scale + 1.0) << at << ": " << got.maxV[b] << " for " << whole[b];
    }
  }
  std::printf("one mark on 1.2 s beside a tone near 27 Hz: largest error %.3f %% (%s)\n", 100.0 * worst.share,
              worst.where.c_str());
}

}  // namespace
