// Rotor form from a synthetic pole EMF record: forms, pole deviations,
// harmonics and every result code.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <random>
#include <array>
#include <vector>

#include "Kelvora.h"
#include "support/RotorRecord.h"

namespace {

using rotorrecord::kCoil;
using rotorrecord::kMarker;
using rotorrecord::kPi;
using rotorrecord::PoleRecord;
using rotorrecord::RotorRecord;
using rotorrecord::TwelvePoleRecord;

struct RotorResult {
  std::int32_t poles = -5, forms = -5;
  std::vector<double> speed = std::vector<double>(100, -9.0), rms = std::vector<double>(20000, -9.0),
                      percent = std::vector<double>(20000, -9.0), meanRms = std::vector<double>(100, -9.0),
                      distortion = std::vector<double>(100, -9.0), poleMin = std::vector<double>(200, -9.0),
                      poleMax = std::vector<double>(200, -9.0), harmAmp = std::vector<double>(1000, -9.0),
                      harmPhase = std::vector<double>(1000, -9.0);
  double harmMax = -9.0;
  double pct(int form, int pole) const { return percent[form + 100 * pole]; }
};

int Compute(const RotorRecord& rec, RotorResult& r, std::int32_t level = -1, std::int32_t coil = kCoil) {
  return FormaRotorAccount(0, rec.codes.data(), rec.frames, coil, rec.enabled.data(), rec.types.data(), 1000,
                           &r.poles, &r.forms, r.speed.data(), r.rms.data(), r.percent.data(),
                           r.meanRms.data(), r.distortion.data(), r.poleMin.data(), r.poleMax.data(),
                           r.harmAmp.data(), r.harmPhase.data(), &r.harmMax, level);
}

}  // namespace

TEST(FormaRotorAccount, IdenticalPolesGiveAFlatForm) {
  const RotorRecord rec = TwelvePoleRecord(1000.0);
  RotorResult r;
  ASSERT_EQ(Compute(rec, r), 0);
  EXPECT_EQ(r.poles, 12);
  EXPECT_EQ(r.forms, 4);
  for (int f = 0; f <= 4; ++f) EXPECT_DOUBLE_EQ(r.speed[f], 50.0) << f;
  for (int f = 1; f <= 4; ++f) EXPECT_NEAR(r.meanRms[f], 1000.0 / std::sqrt(2.0), 0.5);
  for (int p = 1; p <= 12; ++p) {
    for (int f = 0; f <= 4; ++f) EXPECT_NEAR(r.pct(f, p), 0.0, 0.05) << f << " " << p;
  }
  EXPECT_NEAR(r.harmMax, 0.0, 0.05);
}

// One pole 10 % above the others: (1.1 - 1.1/12 - 11/12) / (12.1/12) = +9.09 %,
// the others -0.83 %; the first harmonic is that of a one-pole step around the
// circumference, worked here straight from the DFT definition.
TEST(FormaRotorAccount, RaisedPoleDeviationAndHarmonics) {
  const RotorRecord rec = TwelvePoleRecord(1100.0);
  RotorResult r;
  ASSERT_EQ(Compute(rec, r), 0);
  ASSERT_EQ(r.poles, 12);
  ASSERT_EQ(r.forms, 4);
  const double raised = (1.1 - 12.1 / 12.0) / (12.1 / 12.0) * 100.0;
  const double other = (1.0 - 12.1 / 12.0) / (12.1 / 12.0) * 100.0;
  EXPECT_NEAR(raised, 9.0909, 1e-4);
  for (int f = 0; f <= 4; ++f) {
    EXPECT_NEAR(r.pct(f, 12), raised, 0.02) << f;
    for (int p = 1; p <= 11; ++p) EXPECT_NEAR(r.pct(f, p), other, 0.02) << f << " " << p;
    EXPECT_NEAR(r.distortion[f], raised, 0.02) << f;
  }
  EXPECT_NEAR(r.poleMax[12], raised, 0.02);
  EXPECT_NEAR(r.poleMin[12], raised, 0.02);
  EXPECT_NEAR(r.poleMin[3], other, 0.02);

  // Staircase x[k] = percent of pole 1 + k * 12 / 1024: pole 12 covers k = 939..1023.
  const double step = raised - other;
  for (int h = 1; h <= 9; ++h) {
    std::complex<double> x = 0.0;
    for (int k = 939; k < 1024; ++k) x += step * std::polar(1.0, -2.0 * kPi * h * k / 1024.0);
    const double amp = std::abs(x) * 2.0 / 1024.0;
    double deg = std::acos(x.real() / std::abs(x)) * 180.0 / kPi;
    if (x.imag() < 0) deg = 360.0 - deg;
    for (int f = 0; f <= 4; ++f) {
      EXPECT_NEAR(r.harmAmp[f + 100 * h], amp, 0.01) << "harmonic " << h << " form " << f;
      EXPECT_NEAR(r.harmPhase[f + 100 * h], deg, 1.01) << "harmonic " << h << " form " << f;
    }
  }
  EXPECT_GT(r.harmAmp[100], 1.5);  // the eccentricity
  EXPECT_EQ(r.harmAmp[1], 0.0);    // row 0 holds no harmonic
  double largest = 0.0;
  for (int h = 1; h <= 9; ++h) largest = std::max(largest, r.harmAmp[100 * h]);
  EXPECT_NEAR(r.harmMax, largest, 0.01);
}

TEST(FormaRotorAccount, MarkerLevelPolarityAndTail) {
  // Pulses falling to -4,000: automatic level -2,000, falling polarity; the
  // revolutions start at the trailing edge and the EMF's next zero crossing.
  RotorResult r;
  ASSERT_EQ(Compute(TwelvePoleRecord(1100.0, 5000, -4000), r), 0);
  EXPECT_EQ(r.forms, 4);
  EXPECT_NEAR(r.pct(1, 12), 9.09, 0.02);
  // The last mark (frame 4,850) with only 99 frames after it ends the search: 3 forms.
  RotorResult t;
  ASSERT_EQ(Compute(TwelvePoleRecord(1000.0, 4950), t), 0);
  EXPECT_EQ(t.forms, 3);
  // A level given by the caller that the pulses never pass: code 3.
  RotorResult l;
  EXPECT_EQ(Compute(TwelvePoleRecord(1000.0), l, 4000), 3);
  EXPECT_EQ(Compute(TwelvePoleRecord(1000.0), l, 3999), 0);
}

TEST(FormaRotorAccount, EveryResultCode) {
  // 1: the coil channel is not a turn coil; nothing is touched.
  {
    RotorRecord rec = TwelvePoleRecord(1000.0);
    rec.types[kCoil - 1] = 0;
    RotorResult r;
    EXPECT_EQ(Compute(rec, r), 1);
    EXPECT_EQ(r.poles, -5);
    EXPECT_EQ(r.forms, -5);
    EXPECT_EQ(r.speed[0], -9.0);
    RotorResult o;
    EXPECT_EQ(Compute(TwelvePoleRecord(1000.0), o, -1, 33), 1);  // no such channel
  }
  // 2: the only phase marker is switched off.
  {
    RotorRecord rec = TwelvePoleRecord(1000.0);
    rec.enabled[kMarker - 1] = 0;
    RotorResult r;
    EXPECT_EQ(Compute(rec, r), 2);
  }
  // 4: an EMF that never changes sign after the mark.
  {
    RotorRecord rec(5000);
    rec.marks(50, 1200, 5, 4000);
    rec.coil([](std::int32_t) { return 500.0; });
    RotorResult r;
    EXPECT_EQ(Compute(rec, r), 4);
  }
  // 5: a single mark.
  {
    RotorRecord rec(5000);
    rec.marks(50, 1200, 1, 4000);
    rec.coil([](std::int32_t f) { return 1000.0 * std::sin(kPi * (f - 60) / 100.0); });
    RotorResult r;
    EXPECT_EQ(Compute(rec, r), 5);
  }
  // 6: 102 marks give 101 forms.
  {
    RotorRecord rec(15400);
    rec.marks(50, 150, 102, 4000);
    rec.coil([](std::int32_t f) { return 1000.0 * std::sin(kPi * (f - 60) / 50.0); });
    RotorResult r;
    EXPECT_EQ(Compute(rec, r), 6);
    EXPECT_EQ(r.forms, -5);
  }
  // 7: 240 half-waves per revolution, more than 199 poles.
  {
    RotorRecord rec(5000);
    rec.marks(50, 1200, 5, 4000);
    rec.coil([](std::int32_t f) { return 1000.0 * std::sin(kPi * (f - 60) / 5.0); });
    RotorResult r;
    EXPECT_EQ(Compute(rec, r), 7);
    EXPECT_EQ(r.poles, -5);
  }
  // 5 as well: an EMF that changes sign only twice, one pulse in the second
  // revolution. The first mark's reference is the pulse's start; the place
  // in the cycle it gives the second mark lies beyond the record's end.
  {
    RotorRecord rec(5000);
    rec.marks(50, 1200, 5, 4000);
    rec.coil([](std::int32_t f) { return f >= 2000 && f < 2010 ? 1000.0 : 0.0; });
    RotorResult r;
    EXPECT_EQ(Compute(rec, r), 5);
  }
}

// A 72-pole unit counts 72 poles wherever its mark falls in the pole cycle:
// over a whole pole pair (200 frames) from the coil's upward zero crossing,
// on the upward and the downward crossings (offsets 0 and +-100), a frame
// either side of them and where the EMF passes a quarter of its swing (8
// and 92 frames after a crossing) included, clean and with noise of 1 % and
// 3 % of the EMF's swing; every revolution is the 7,200 frames it is.
TEST(FormaRotorAccount, PoleCountHoldsWhereverTheMarkFalls) {
  constexpr std::int32_t kPoles = 72, kHalfWave = 100, kCrossing = 1000;
  std::vector<std::int32_t> offsets = {-99, -93, -92, -91, -9, -8, -7, -1, 1, 7, 8, 9, 91, 92, 93, 99};
  for (std::int32_t offset = -100; offset <= 100; offset += 10) offsets.push_back(offset);
  const struct {
    double noise;
    std::vector<std::uint32_t> seeds;
  } levels[] = {{0.0, {1}}, {10.0, {1, 2, 3}}, {30.0, {4, 5}}};
  int wrong = 0;
  for (const auto& level : levels)
    for (const std::uint32_t seed : level.seeds)
      for (const std::int32_t offset : offsets) {
        const RotorRecord rec =
            PoleRecord(kPoles, kHalfWave, 4, kCrossing, kCrossing + offset, level.noise, seed);
        RotorResult r;
        const int code = Compute(rec, r);
        const bool right = code == 0 && r.poles == kPoles && r.forms == 4;
        EXPECT_TRUE(right) << "offset " << offset << " noise " << level.noise << " seed " << seed << ": code "
                           << code << ", " << r.poles << " poles, " << r.forms << " forms";
        if (!right) {
          if (++wrong > 20) return;
          continue;
        }
        for (int f = 1; f <= 4; ++f)
          EXPECT_NEAR(r.speed[f], 1000.0 * 60.0 / (kPoles * kHalfWave), 0.005)
              << "offset " << offset << " noise " << level.noise << " form " << f;
      }
}

// Revolutions without a pole count that more than half of them give (one
// revolution of 72 poles and one with a pole pair's EMF missing; two of each
// in turn) give no pole count: the result says so, and the poles output
// keeps its value.
TEST(FormaRotorAccount, RevolutionsWithoutAMajorityGiveNoPoleCount) {
  constexpr std::int32_t kPoles = 72, kHalfWave = 100, kCrossing = 1000, kMark = 990;
  constexpr std::int32_t kRevolution = kPoles * kHalfWave;
  for (const std::int32_t revolutions : {2, 4}) {
    RotorRecord rec = PoleRecord(kPoles, kHalfWave, revolutions, kCrossing, kMark);
    RotorResult clean;
    ASSERT_EQ(Compute(rec, clean), 0) << revolutions;
    ASSERT_EQ(clean.poles, kPoles) << revolutions;
    for (std::int32_t r = 1; r < revolutions; r += 2) {
      const std::int32_t from = kCrossing + r * kRevolution + 20 * kHalfWave;
      for (std::int32_t f = from; f < from + 2 * kHalfWave; ++f) rec.at(f, kCoil) = 0;
    }
    RotorResult r;
    EXPECT_EQ(Compute(rec, r), kelvora::kRotorPoleCountsDiffer) << revolutions;
    EXPECT_EQ(r.poles, -5) << revolutions;
  }
}

namespace {

// A unit of `poles` poles over 6 revolutions, as PoleRecord lays it out,
// spoilt one way, and the rotor form's count of it.
enum class Spoil { None, MissingPulse, ExtraPulse, Noise, WeakPole };

struct Counted {
  int code = -1;
  RotorResult r;
  std::array<std::int32_t, kelvora::kRotorCountEntries> state{-5, -5, -5};
  // The old export over the same record, into outputs of its own.
  int oldCode = -1;
  RotorResult old;
};

Counted CountSpoilt(std::int32_t poles, std::int32_t halfWave, Spoil spoil, std::int32_t offset,
                    std::uint32_t seed) {
  constexpr std::int32_t kRevolutions = 6, kCrossing = 1000;
  const std::int32_t revolution = poles * halfWave;
  // Noise of a fifth of the EMF's amplitude (1,000 codes).
  RotorRecord rec = PoleRecord(poles, halfWave, kRevolutions, kCrossing, kCrossing + offset,
                               spoil == Spoil::Noise ? 200.0 : 0.0, seed);
  std::mt19937 draw(seed);
  const std::int32_t which = 1 + static_cast<std::int32_t>(draw() % (kRevolutions - 1));  // a middle mark
  const std::int32_t mark = kCrossing + offset + which * revolution;
  switch (spoil) {
    case Spoil::MissingPulse:
      for (std::int32_t f = mark; f < mark + 10; ++f) rec.at(f, kMarker) = 0;
      break;
    case Spoil::ExtraPulse: {
      const std::int32_t at = mark + revolution / 4 + static_cast<std::int32_t>(draw() % (revolution / 2));
      rec.marks(at, 1, 1, 4000);
      break;
    }
    case Spoil::WeakPole: {
      // One half-wave of every revolution at a fifth of the others' swing.
      const std::int32_t weak = static_cast<std::int32_t>(draw() % static_cast<std::uint32_t>(poles));
      for (std::int32_t f = 0; f < rec.frames; ++f) {
        const std::int32_t q = static_cast<std::int32_t>(std::floor((f - kCrossing) / double(halfWave)));
        if (((q % poles) + poles) % poles == weak)
          rec.at(f, kCoil) = static_cast<std::int16_t>(std::lround(0.2 * rec.at(f, kCoil)));
      }
      break;
    }
    default:
      break;
  }
  Counted c;
  c.code = FormaRotorAccountCounted(
      0, rec.codes.data(), rec.frames, kCoil, rec.enabled.data(), rec.types.data(), 1000, &c.r.poles,
      &c.r.forms, c.r.speed.data(), c.r.rms.data(), c.r.percent.data(), c.r.meanRms.data(),
      c.r.distortion.data(), c.r.poleMin.data(), c.r.poleMax.data(), c.r.harmAmp.data(), c.r.harmPhase.data(),
      &c.r.harmMax, -1, c.state.data());
  c.oldCode = Compute(rec, c.old);
  return c;
}

}  // namespace

// Records of 12, 72 and 96 poles with one marker pulse missing or one too
// many (at a random place), noise of a fifth of the EMF, or one pole whose
// EMF swings a fifth of the others', the mark falling at random places in
// the pole cycle. A missing pulse leaves one double revolution out, an
// extra one the two parts it cuts; the others give the unit's own count
// and forms at its own speed. A weak pole is too weak for the count's
// hysteresis: the form is laid over the unit's poles, that pole reads far
// below the others, and the count is uncertain (not written): the old
// export, which cannot say so, returns its own code for it instead of 0.
TEST(FormaRotorAccount, CountComesFromTheRevolutionsThatAgree) {
  const struct { std::int32_t poles, halfWave; } units[] = {{12, 100}, {72, 100}, {96, 50}};
  const struct {
    Spoil spoil;
    const char* what;
    std::int32_t forms, leftOut;
    bool uncertain;
  } spoils[] = {{Spoil::None, "clean", 6, 0, false},
                {Spoil::MissingPulse, "a pulse missing", 4, 1, false},
                {Spoil::ExtraPulse, "a pulse too many", 5, 2, false},
                {Spoil::Noise, "noise of 20 %", 6, 0, false},
                {Spoil::WeakPole, "a pole at 20 %", 6, 0, true}};
  std::mt19937 gen(11205);
  int wrong = 0;
  for (const auto& u : units)
    for (const auto& s : spoils)
      for (int round = 0; round < 4; ++round) {
        const std::int32_t offset =
            -u.halfWave + static_cast<std::int32_t>(gen() % static_cast<std::uint32_t>(2 * u.halfWave + 1));
        const std::uint32_t seed = gen();
        const Counted c = CountSpoilt(u.poles, u.halfWave, s.spoil, offset, seed);
        SCOPED_TRACE(testing::Message()
                     << u.poles << " poles, " << s.what << ", mark offset " << offset << ", seed " << seed);
        const bool right = c.code == 0 && c.r.forms == s.forms &&
                           c.state[kelvora::kRotorFormPoles] == u.poles &&
                           c.state[kelvora::kRotorLeftOut] == s.leftOut &&
                           c.state[kelvora::kRotorCountUncertain] == (s.uncertain ? 1 : 0) &&
                           c.r.poles == (s.uncertain ? -5 : u.poles);
        // The old export has no count state: 0 only where it wrote the
        // count, the uncertain code where it did not; the forms alike.
        EXPECT_EQ(c.oldCode, s.uncertain ? kelvora::kRotorPoleCountUncertain : 0);
        EXPECT_EQ(c.old.poles, c.r.poles);
        EXPECT_EQ(c.old.forms, c.r.forms);
        EXPECT_EQ(c.old.percent, c.r.percent);
        EXPECT_TRUE(right) << "code " << c.code << ", " << c.r.forms << " forms, form poles "
                           << c.state[kelvora::kRotorFormPoles] << ", left out "
                           << c.state[kelvora::kRotorLeftOut] << ", uncertain "
                           << c.state[kelvora::kRotorCountUncertain] << ", poles " << c.r.poles;
        if (!right) {
          if (++wrong > 10) return;
          continue;
        }
        const double rpm = 1000.0 * 60.0 / (u.poles * u.halfWave);
        for (int f = 1; f <= c.r.forms; ++f) EXPECT_NEAR(c.r.speed[f], rpm, 0.01 * rpm) << "form " << f;
        if (s.uncertain) {
          // The weak pole's RMS is a fifth of the others': about -80 % in the
          // mean form, every other pole within a few percent of 0 + 80 / P.
          double lowest = 0.0;
          for (int p = 1; p <= u.poles; ++p) lowest = std::min(lowest, c.r.pct(0, p));
          EXPECT_LT(lowest, -60.0);
        } else {
          for (int p = 1; p <= u.poles; ++p)
            EXPECT_NEAR(c.r.pct(0, p), 0.0, s.spoil == Spoil::Noise ? 8.0 : 3.0) << "pole " << p;
        }
      }
}

// The mean form's harmonic phase is the direction of the forms' phases: one
// pole raised 10 % in each form, pole 12 (first harmonic about 15°), pole 1
// (about 345°) or pole 2 (about 315°), so that the forms' phases straddle
// 0°. Each form's phase is worked from the DFT of its one-pole step; their
// mean is the direction of the sum of their unit vectors.
TEST(FormaRotorAccount, MeanHarmonicPhaseIsTheMeanDirection) {
  constexpr std::int32_t kPeriod = 1200, kStart = 60;
  // The first harmonic's phase (whole degrees, as the forms give them) of a
  // step on pole p of 12 around 1,024 points.
  auto stepPhase = [](int pole) {
    std::complex<double> x = 0.0;
    for (int k = 0; k < 1024; ++k)
      if (1 + k * 12 / 1024 == pole) x += std::polar(1.0, -2.0 * kPi * k / 1024.0);
    double deg = std::acos(x.real() / std::abs(x)) * 180.0 / kPi;
    if (x.imag() < 0) deg = 360.0 - deg;
    return std::floor(deg);
  };
  const struct {
    const char* what;
    std::vector<int> poles;  // the raised pole of each form
  } cases[] = {
      {"15° three times, 345° once", {12, 12, 12, 1}},
      {"15° and 315°, four and three", {12, 2, 12, 2, 12, 2, 12}},
      {"15° and 345° alike", {12, 1, 12, 1}},
      {"315° only", {2, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto forms = static_cast<std::int32_t>(c.poles.size());
    const std::int32_t end = kStart + forms * kPeriod;
    RotorRecord rec(end + 200);
    rec.marks(50, kPeriod, forms + 1, 4000);
    // Half-wave q of a form is pole 12 - q (the poles count backwards). The
    // EMF runs 20 frames before the first form and after the last (they
    // show where those forms start and end, and their sums cancel).
    rec.coil([&](std::int32_t f) {
      if (f >= end + 20 || f < kStart - 20) return 0.0;
      if (f < kStart || f >= end) return 1000.0 * std::sin(kPi * (f - kStart) / 100.0);
      const std::int32_t q = (f - kStart) / 100;
      const double amp = 12 - q % 12 == c.poles[static_cast<std::size_t>(q / 12)] ? 1100.0 : 1000.0;
      return amp * std::sin(kPi * (f - kStart) / 100.0);
    });
    RotorResult r;
    ASSERT_EQ(Compute(rec, r), 0);
    ASSERT_EQ(r.forms, forms);
    double cs = 0.0, sn = 0.0;
    for (std::int32_t f = 1; f <= forms; ++f) {
      const double deg = stepPhase(c.poles[static_cast<std::size_t>(f - 1)]);
      EXPECT_NEAR(r.harmPhase[f + 100], deg, 1.01) << "form " << f;
      cs += std::cos(deg * kPi / 180.0);
      sn += std::sin(deg * kPi / 180.0);
    }
    double mean = std::atan2(sn, cs) * 180.0 / kPi;
    if (mean < 0) mean += 360.0;
    EXPECT_NEAR(std::remainder(r.harmPhase[100] - mean, 360.0), 0.0, 1.01) << r.harmPhase[100];
    EXPECT_GE(r.harmPhase[100], 0.0);
    EXPECT_LT(r.harmPhase[100], 360.0);
  }
}
