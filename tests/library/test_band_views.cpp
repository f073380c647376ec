// Band values over views of any length and at any rate, against closed forms by seeded sweeps:
// views of 5 ms to several seconds starting anywhere (their end frames between the band grid's
// points read as every other frame), a quiet view of a record with a full-scale burst elsewhere
// (what the bands are kept in costs less than a code there), and rates of 1 to 1,000 Hz a channel
// (no band above its tone's swing, a tone past band 3's edge not in band 3, what is kept bounded
// by the channel's samples).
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
#include "volume_field_read.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A tone: amplitude (codes), frequency (Hz), phase.
struct Tone {
  double amp = 0.0, hz = 0.0, phase = 0.0;
  double At(double t) const { return amp * std::sin(kTwoPi * hz * t + phase); }
};

// Peak-to-peak of a tone over times t0..t1: its whole swing once they hold a crest and a trough,
// else the largest and smallest of its ends and the crests or troughs between them.
double ToneSwing(const Tone& tone, double t0, double t1) {
  double hi = std::max(tone.At(t0), tone.At(t1)), lo = std::min(tone.At(t0), tone.At(t1));
  // Crests where 2 pi f t + phase = pi / 2 + k pi.
  const double first = std::ceil(((kTwoPi * tone.hz * t0 + tone.phase) - kTwoPi / 4.0) / (kTwoPi / 2.0));
  for (double k = first;; k += 1.0) {
    const double t = (kTwoPi / 4.0 + k * kTwoPi / 2.0 - tone.phase) / (kTwoPi * tone.hz);
    if (t > t1) break;
    if (t < t0) continue;
    hi = std::max(hi, tone.At(t));
    lo = std::min(lo, tone.At(t));
    if (hi - lo >= 2.0 * tone.amp) break;
  }
  return hi - lo;
}

// `n` frames at `rate` of 32 channels, channel c (1..) the sum of its tones, rounded.
std::vector<std::int16_t> Codes(std::int32_t n, std::int32_t rate, const std::vector<std::vector<Tone>>& channels) {
  std::vector<std::int16_t> codes(static_cast<std::size_t>(n) * 32, 0);
  for (std::int32_t f = 0; f < n; ++f) {
    const double t = static_cast<double>(f) / rate;
    for (std::size_t c = 0; c < channels.size(); ++c) {
      double v = 0.0;
      for (const Tone& tone : channels[c]) v += tone.At(t);
      codes[static_cast<std::size_t>(f) * 32 + c] = static_cast<std::int16_t>(std::lround(v));
    }
  }
  return codes;
}

// Frames of the reach of bands 1 and 2's filters (2.25 s) and a little more: a view this far inside
// the record has the record around it as the filters' whole context.
std::int32_t Inside(std::int32_t rate) { return static_cast<std::int32_t>(std::ceil(2.5 * rate)); }

// The band filters as the design states them, each band at the rate it is kept at: the 1, 30 and
// 200 Hz edges' low-passes (the ideal low-pass times a Kaiser window of beta 4 and half-length
// 1.35 / its transition width of 0.6, 6 and 20 Hz; an edge whose transition the rate cannot hold
// passes all), band 3 at the record decimated to 560 points a second or more (halved from 880 Hz),
// band 2 at 110 or more, band 1 at 12 or more.
double BesselI0(double x) {
  double term = 1.0, sum = 1.0;
  for (int k = 1; k < 300 && term > 1e-17 * sum; ++k) {
    term *= 0.25 * x * x / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}
double LowPass(int edge, double rate, double hz) {
  const double edges[3] = {1.0, 30.0, 200.0}, widths[3] = {0.6, 6.0, 20.0};
  if (edges[edge] + 0.5 * widths[edge] > 0.5 * rate) return 1.0;
  const double half = 1.35 / widths[edge] * rate, fc = edges[edge] / rate;
  double h = 2.0 * fc;
  for (std::int64_t n = 1; n <= static_cast<std::int64_t>(std::floor(half)); ++n) {
    const double u = n / half;
    const double w = BesselI0(4.0 * std::sqrt(std::max(0.0, 1.0 - u * u))) / BesselI0(4.0);
    h += 2.0 * std::sin(kTwoPi * fc * n) / (kTwoPi / 2.0 * n) * w * std::cos(kTwoPi * hz * n / rate);
  }
  return h;
}
std::array<double, 3> BandRates(double rate) {
  auto down = [](double r, double floor) { return r / std::max(1.0, std::floor(r / floor)); };
  double low = down(rate, 560.0);
  if (low == rate && rate >= 880.0) low = rate / 2.0;
  const double r2 = down(low, 110.0);
  return {down(r2, 12.0), r2, low};
}
// Band b's (1..3) response to a tone of `hz`, as a bound of its size: each decimation on the way
// to the band's rate passes to its band's top (212, 36, 1.6 Hz) and stops 80 dB down from its rate
// less that (a tone there counts 1e-4), a tone between them counted as passing whole to its alias
// (the frequency it folds to at the lower rate), where the band's filter reads it.
double BandGain(int b, double rate, double hz) {
  const std::array<double, 3> r = BandRates(rate);
  const double pass[3] = {1.6, 36.0, 212.0};
  double from = rate, gain = 1.0;
  for (int t = 3; t >= b; --t) {
    const double to = r[static_cast<std::size_t>(t - 1)];
    if (to < from) {
      if (hz > to - pass[t - 1]) gain = 1e-4;
      hz = std::fmod(hz, to);
      if (hz > 0.5 * to) hz = to - hz;
    }
    from = to;
  }
  const double at = r[static_cast<std::size_t>(b - 1)];
  const double h = b == 1 ? LowPass(0, at, hz) : LowPass(b - 1, at, hz) - LowPass(b - 2, at, hz);
  return gain < 1.0 ? gain : std::fabs(h);
}
// Band b's response to a tone of its own of `hz` (no decimation stops it).
double BandResponse(int b, double rate, double hz) {
  const std::array<double, 3> r = BandRates(rate);
  const double at = r[static_cast<std::size_t>(b - 1)];
  return b == 1 ? LowPass(0, at, hz) : LowPass(b - 1, at, hz) - LowPass(b - 2, at, hz);
}

// The peak-to-peak over t0..t1 of the sum of `tones`, each times its gain: sampled at 200 points
// a cycle of the fastest, the highest and lowest samples then followed by Newton's steps to the
// sum's extremes (the ends are samples).
double GainedSwing(const std::vector<Tone>& tones, const std::vector<double>& gain, double t0, double t1) {
  double fastest = 0.0;
  for (const Tone& t : tones) fastest = std::max(fastest, t.hz);
  const auto steps = std::max<std::int64_t>(64, static_cast<std::int64_t>(std::ceil((t1 - t0) * fastest * 200.0)));
  auto value = [&](double t, int order) {
    double v = 0.0;
    for (std::size_t i = 0; i < tones.size(); ++i) {
      const double w = kTwoPi * tones[i].hz, x = w * t + tones[i].phase, a = gain[i] * tones[i].amp;
      v += order == 0 ? a * std::sin(x) : order == 1 ? a * w * std::cos(x) : -a * w * w * std::sin(x);
    }
    return v;
  };
  double hi = -1e300, lo = 1e300, tHi = t0, tLo = t0;
  for (std::int64_t i = 0; i <= steps; ++i) {
    const double t = t0 + (t1 - t0) * static_cast<double>(i) / static_cast<double>(steps);
    const double v = value(t, 0);
    if (v > hi) hi = v, tHi = t;
    if (v < lo) lo = v, tLo = t;
  }
  for (double* t : {&tHi, &tLo}) {
    for (int k = 0; k < 4; ++k) {
      const double second = value(*t, 2);
      if (second == 0.0) break;
      *t = std::clamp(*t - value(*t, 1) / second, t0, t1);
    }
  }
  return std::max(hi, value(tHi, 0)) - std::min(lo, value(tLo, 0));
}

}  // namespace

// One tone a channel, one channel a band (band 1 at 0.05-0.65 Hz, band 2 at 1.35-27 Hz, band 3 at
// 33-190 Hz, clear of the edges' transitions), on 10-s records at the factory record's rate, the
// first measurement's and 1,000 Hz: views of 5 ms to 3 s (evenly in their logarithm) starting
// anywhere inside the record by the filters' reach read each band within 1 % of the tone's swing
// over the view's frames (its first to its last) and one unit of truncation.
TEST(BandViews, ViewsOfFiveMillisecondsAndMoreReadEveryFrame) {
  std::mt19937 gen(104);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double worst = 0.0;
  std::string where;
  for (const std::int32_t rate : {2677, 18182, 1000}) {
    for (int record = 0; record < 2; ++record) {
      const std::int32_t n = 10 * rate;
      std::vector<std::vector<Tone>> channels(3);
      const double lo[3] = {0.05, 1.35, 33.0}, hi[3] = {0.65, 27.0, 190.0};
      for (int b = 0; b < 3; ++b)
        channels[static_cast<std::size_t>(b)].push_back(
            {2000.0 + 6000.0 * unit(gen), lo[b] * std::pow(hi[b] / lo[b], unit(gen)), kTwoPi * unit(gen)});
      const std::vector<std::int16_t> codes = Codes(n, rate, channels);
      for (int view = 0; view < 16; ++view) {
        const double seconds = 0.005 * std::pow(3.0 / 0.005, unit(gen));
        const auto length = std::max<std::int32_t>(2, static_cast<std::int32_t>(std::lround(seconds * rate)));
        const std::int32_t room = n - 2 * Inside(rate) - length;
        const std::int32_t begin = 1 + Inside(rate) + static_cast<std::int32_t>(unit(gen) * room);
        const std::int32_t end = begin + length - 1;
        const double t0 = (begin - 1.0) / rate, t1 = (end - 1.0) / rate;
        for (int b = 1; b <= 3; ++b) {
          const Tone& tone = channels[static_cast<std::size_t>(b - 1)][0];
          const volumeread::Field got = volumeread::Read(codes.data(), n, rate, {}, begin, end, 1 << 20, b);
          const double closed = ToneSwing(tone, t0, t1);
          const std::string what = std::to_string(rate) + " Hz, band " + std::to_string(b) + ", " +
                                   std::to_string(tone.hz) + " Hz, view " + std::to_string(begin) + ".." +
                                   std::to_string(end) + " (" + std::to_string(1000.0 * (end - begin) / rate) +
                                   " ms)";
          // A view of 16 frames or fewer has no spectrum, and so no band value.
          if (got.maxV[b] == kelvora::kVolumeNoValue && length <= 16) continue;
          ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << what;
          // The error past the truncation's unit, in parts of the swing.
          const double error = std::max(0.0, std::fabs(got.maxV[b] - closed) - 1.0);
          if (error / closed > worst) {
            worst = error / closed;
            where = what;
          }
          EXPECT_NEAR(got.maxV[b], closed, 0.01 * closed + 1.0) << what;
        }
      }
    }
  }
  std::printf("views of 5 ms and more: within %.3f %% of the closed form and a unit (%s)\n", 100.0 * worst, where.c_str());
}

// A quiet stretch of a record whose other end holds a burst of 30,000 codes: a view of the quiet
// stretch reads its 125-Hz tone of 20 or 5 codes (at 1,000 Hz a channel, eight frames a cycle: its
// codes repeat every cycle, so its own line is the whole of it in band 3) within the band
// filter's ripple (0.6 %) and a tenth of a code, read at a hundredth of a code.
TEST(BandViews, AQuietViewBesideAFullScaleBurstReadsItsOwnCodes) {
  const std::int32_t rate = 1000, n = 12 * rate;
  for (const double amp : {20.0, 5.0}) {
    SCOPED_TRACE(amp);
    std::vector<std::int16_t> codes(static_cast<std::size_t>(n) * 32, 0);
    std::array<double, 8> cycle{};
    for (int f = 0; f < 8; ++f) cycle[static_cast<std::size_t>(f)] = std::round(amp * std::cos(kTwoPi * f / 8.0));
    for (std::int32_t f = 0; f < n; ++f) {
      const double t = static_cast<double>(f) / rate;
      double v = cycle[static_cast<std::size_t>(f % 8)];
      // The burst: 100 Hz under a smooth envelope over the first 3 s, 30,000 codes at its top.
      if (t < 3.0) v += 30000.0 * std::pow(std::sin(kTwoPi * t / 6.0), 2) * std::sin(kTwoPi * 100.0 * t);
      codes[static_cast<std::size_t>(f) * 32] = static_cast<std::int16_t>(std::lround(v));
    }
    // The closed form: the codes' own 125-Hz line (the rest of a cycle's codes lies at 250, 375
    // and 500 Hz, outside every band), whose crests fall on frames.
    double re = 0.0, im = 0.0;
    for (int f = 0; f < 8; ++f) {
      re += cycle[static_cast<std::size_t>(f)] * std::cos(kTwoPi * f / 8.0);
      im += cycle[static_cast<std::size_t>(f)] * std::sin(kTwoPi * f / 8.0);
    }
    const double closed = 2.0 * (2.0 / 8.0) * std::hypot(re, im);
    for (const auto& [begin, end] : {std::pair{6001, 9000}, std::pair{7001, 7400}, std::pair{8001, 8040}}) {
      const volumeread::Field got = volumeread::Read(codes.data(), n, rate, {}, begin, end, 1 << 20, 1, 100.0f);
      ASSERT_NE(got.maxV[3], kelvora::kVolumeNoValue);
      EXPECT_NEAR(got.maxV[3] / 100.0, closed, 0.006 * closed + 0.1)
          << "view " << begin << ".." << end << ": " << got.maxV[3] / 100.0 << " for " << closed;
    }
  }
}

// Rates of 1 to 1,000 Hz a channel (evenly in their logarithm, 420 Hz and 421 Hz among them): one
// tone a record, at and beside each edge that lies below half the rate, near half the rate, and
// past band 3's edge. No band reads more than the tone's swing (1 % and a unit over it); a tone
// past 210 Hz reads no more than the stop band's leakage (1.2 %) in band 3, and one past 200 Hz no
// more than half its swing where the rate holds the edge's transition (from 420 Hz: the edge's
// low-pass passes 1/2 at the edge and less beyond; below, band 3 reaches half the rate); what is
// kept for the channel stays within 7 bytes a frame and 64 KiB (three bands kept at the record's
// own rate at most: a 16-bit code a point, a run's scale, a block's extremes every 32 frames; the
// ends' extensions and the interpolation's taps in the 64 KiB).
TEST(BandViews, EveryRateFromOneHertzReadsNoBandAboveItsTone) {
  std::mt19937 gen(1042);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> rates = {420.0, 421.0, 1.0, 2.0, 1000.0};
  for (int i = 0; i < 13; ++i) rates.push_back(std::pow(1000.0, unit(gen)));
  for (const double r : rates) {
    const auto rate = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(r)));
    // Long enough for band 1 at every rate (12 s), and of 8,192 to 32,768 frames.
    const std::int32_t n = std::min<std::int32_t>(32768, std::max<std::int32_t>(8192, rate * 12));
    const double half = 0.5 * rate;
    std::vector<double> tones;
    for (const double edge : {1.0, 30.0, 200.0})
      for (const double off : {-0.02, 0.0, 0.02, 0.05})
        if (edge * (1.0 + off) < 0.49 * rate) tones.push_back(edge * (1.0 + off));
    tones.push_back(0.49 * rate);
    tones.push_back(0.45 * rate);
    tones.push_back(std::min(0.49 * rate, 200.0 + (0.49 * rate - 200.0) * unit(gen)));
    if (rate == 420) tones.push_back(205.8);
    for (const double hz : tones) {
      if (!(hz > 0.0) || hz >= half) continue;
      const Tone tone{1000.0, hz, kTwoPi * unit(gen)};
      const std::vector<std::int16_t> codes = Codes(n, rate, {{tone}});
      const volumeread::Field got = volumeread::Read(codes.data(), n, rate, {}, 1, n, 1 << 20);
      const std::string what = std::to_string(hz) + " Hz at " + std::to_string(rate) + " Hz";
      const double swing = 2.0 * tone.amp;
      for (int b = 1; b <= 3; ++b) {
        if (got.maxV[b] == kelvora::kVolumeNoValue) continue;
        EXPECT_LE(got.maxV[b], 1.01 * swing + 1.0) << what << ", band " << b;
      }
      if (got.maxV[3] != kelvora::kVolumeNoValue) {
        if (hz > 210.0) {
          EXPECT_LE(got.maxV[3], 0.012 * swing + 1.0) << what;
        }
        if (hz > 200.0 && rate >= 420) {
          EXPECT_LE(got.maxV[3], 0.5 * swing + 1.0) << what;
        }
      }
      EXPECT_LE(static_cast<double>(VolumeBandBytesKept()), 7.0 * n + 65536.0) << what;
    }
  }
}

// Records of tones in every band (one or two a band, clear of the edges' transitions: 0.05-0.5 Hz and
// 2-15 Hz of 200-600 codes, 120-185 Hz of 2,000-4,000) at the factory record's rate, the first
// measurement's and 1,000 Hz, over views of 5 to 50 ms (and 17 frames at least) anywhere inside
// the record by the filters' reach: each band reads its own tones through its response as the
// filters' design gives it (the closed form over the view), within 0.1 % of that swing, 0.01 % of
// its tones' amplitudes and a code and a half (the truncation's unit and what the codes keep),
// with the stop-band leakage of the other bands' tones on top (their swing times the band's
// response to them, as BandGain bounds it). The grid, the quintic between its points and the
// decimation keep well within that; a crest between fine points read by the parabola through three
// was up to 0.43 % of the amplitude off (band 3 at 9.5 points a cycle).
TEST(BandViews, ShortViewsOfTonesInEveryBandReadEachBandsOwnThroughItsFilter) {
  std::mt19937 gen(1104);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double worst = 0.0;
  std::string where;
  for (const std::int32_t rate : {1000, 2677, 18182}) {
    for (int record = 0; record < 2; ++record) {
      const std::int32_t n = 10 * rate;
      std::vector<Tone> tones;
      std::vector<int> band;
      const double lo[3] = {0.05, 2.0, 120.0}, hi[3] = {0.5, 15.0, 185.0}, least[3] = {200.0, 200.0, 2000.0};
      for (int b = 0; b < 3; ++b)
        for (int i = 0, count = 1 + static_cast<int>(unit(gen) * 2); i < count; ++i) {
          tones.push_back({least[b] * (1.0 + unit(gen)), lo[b] * std::pow(hi[b] / lo[b], unit(gen)), kTwoPi * unit(gen)});
          band.push_back(b + 1);
        }
      const std::vector<std::int16_t> codes = Codes(n, rate, {tones});
      for (int view = 0; view < 16; ++view) {
        const double seconds = 0.005 * std::pow(10.0, unit(gen));
        // A view of 16 frames or fewer has no spectrum, and so no band value.
        const auto length = std::max<std::int32_t>(17, static_cast<std::int32_t>(std::lround(seconds * rate)));
        const std::int32_t begin = 1 + Inside(rate) + static_cast<std::int32_t>(unit(gen) * (n - 2 * Inside(rate) - length));
        const std::int32_t end = begin + length - 1;
        const double t0 = (begin - 1.0) / rate, t1 = (end - 1.0) / rate;
        const volumeread::Field got = volumeread::Read(codes.data(), n, rate, {}, begin, end, 1 << 20);
        for (int b = 1; b <= 3; ++b) {
          std::vector<double> gain;
          double amplitude = 0.0, leakage = 0.0;
          for (std::size_t i = 0; i < tones.size(); ++i) {
            const bool own = band[i] == b;
            gain.push_back(own ? BandResponse(b, rate, tones[i].hz) : 0.0);
            if (own) amplitude += tones[i].amp;
            if (!own) leakage += 2.0 * tones[i].amp * BandGain(b, rate, tones[i].hz);
          }
          const double closed = GainedSwing(tones, gain, t0, t1);
          const double bound = 0.001 * closed + 1e-4 * amplitude + 1.5;
          const std::string what = std::to_string(rate) + " Hz, record " + std::to_string(record) + ", band " +
                                   std::to_string(b) + ", view " + std::to_string(begin) + ".." + std::to_string(end);
          ASSERT_NE(got.maxV[b], kelvora::kVolumeNoValue) << what;
          const double error = std::max(0.0, std::fabs(got.maxV[b] - closed) - leakage);
          if (error / bound > worst) {
            worst = error / bound;
            where = what;
          }
          EXPECT_NEAR(got.maxV[b], closed, bound + leakage) << what;
        }
      }
    }
  }
  std::printf("short views of tones in every band: within %.3f of the bound (%s)\n", worst, where.c_str());
}
