// The spectrum over a window of any length, with and without phase marks,
// against closed forms: a single tone on a line reads its own amplitude and
// phase there (on the spectrum and through the first harmonic and the
// probes) and puts nothing on any other line; the lines of random codes are
// the direct DFT's; and the revolutions a spectrum was laid over go with it
// to the first harmonic, whatever thread took it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Kelvora.h"

namespace {

constexpr int kCh = 32;
constexpr int kBig = 1 << 20;
constexpr double kPi = 3.14159265358979323846;

enum class Length { PowerOfTwo, Smooth, Prime };

bool IsPrime(int v) {
  if (v < 2) return false;
  for (int d = 2; d * d <= v; ++d)
    if (v % d == 0) return false;
  return true;
}

int LengthOf(Length kind, std::mt19937& gen) {
  switch (kind) {
    case Length::PowerOfTwo:
      return 1 << (9 + static_cast<int>(gen() % 8));  // 512 .. 65,536
    case Length::Smooth:
      for (;;) {
        std::int64_t v = 1;  // up to 2^5 3^5 5^5 7^5: beyond an int
        for (const int p : {2, 3, 5, 7})
          for (int e = static_cast<int>(gen() % 6); e > 0; --e) v *= p;
        if (v >= 300 && v <= 70000 && (v & (v - 1)) != 0) return static_cast<int>(v);
      }
    case Length::Prime:
      for (;;) {
        const int v = 300 + static_cast<int>(gen() % 69700);
        if (IsPrime(v)) return v;
      }
  }
  return 0;
}

const char* NameOf(Length kind) {
  return kind == Length::PowerOfTwo ? "power of two" : kind == Length::Smooth ? "smooth" : "prime";
}

// One channel's spectrum over a record, as the channel step takes it.
struct Spectrum {
  std::vector<double> re, im, reCopy, imCopy, amplitude;
  std::array<std::int32_t, kCh> zero{}, types{};
  std::array<float, kCh> ku{};
  double step = -1.0;
  std::int32_t lines = -1, maximum = -1, revolutions = -2;

  Spectrum(const std::vector<std::int16_t>& codes, int n, int rate, int viewBegin, int viewEnd,
           const std::vector<std::int32_t>& marks, int fftSize = kBig)
      : re(std::max(n, kBig / 2)),
        im(re.size()),
        reCopy(re.size()),
        imCopy(re.size()),
        amplitude(re.size() / 2) {
    types.fill(1);   // vibration displacement: peak to peak
    ku.fill(1.25f);  // one unit a code
    AccountSpectrFull(re.data(), im.data(), reCopy.data(), imCopy.data(), amplitude.data(), 0, 0, viewBegin,
                      viewEnd, kBig, n, codes.data(), 1, zero.data(), types.data(), 1, fftSize, &step, rate,
                      &lines, &maximum, ku.data(), static_cast<std::int32_t>(marks.size()),
                      marks.empty() ? nullptr : marks.data(), 1, &revolutions);
  }
};

// First harmonic (entry 0) and one probe (entry 1) over a spectrum.
struct Probes {
  std::array<float, 65> amplitude{};
  std::array<std::int32_t, 65> phase{};
  Probes(const Spectrum& s, double rotationHz, double probeHz, std::int32_t revolutions) {
    std::vector<float> probes(kCh * 64, -1.0f), found(kCh * 64, 0.0f);
    probes[0] = static_cast<float>(probeHz);
    std::array<std::int32_t, kCh> gains{};
    AccountProbe(1, s.lines, amplitude.data(), phase.data(), probes.data(), found.data(), s.types.data(),
                 gains.data(), rotationHz, s.step, s.amplitude.data(), s.reCopy.data(), s.imCopy.data(),
                 revolutions);
  }
};

double PhaseError(double degrees, double expected) {
  return std::fabs(std::remainder(degrees - expected, 360.0));
}

// Random single tones: a rate from 511 to 25,000 Hz, a window of L frames
// (a power of two, smooth or prime) from frame w0 on, either the view's
// frames (no marks) or R whole revolutions from mark w0 to mark w0 + L (the
// marks spaced as evenly as whole frames allow), the tone on line k of the
// window (k from 0.01 to 0.45 of L): a harmonic h = 1..10 of the rotation
// (k = h R) or any line, read by a probe set on it. The rated frequency
// lies 0.5-1 % off the marks' own.
TEST(SpectrumLines, SingleTonesReadTheirAmplitudeAndPhaseOnTheirLineAlone) {
  std::mt19937 gen(8101);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int cases = 0;
  for (const Length kind : {Length::PowerOfTwo, Length::Smooth, Length::Prime}) {
    for (const bool marked : {true, false}) {
      for (int round = 0; round < 24; ++round) {
        const int rate = round == 0 ? 511 : round == 1 ? 25000 : 511 + static_cast<int>(gen() % 24490);
        const int length = LengthOf(kind, gen);
        const bool harmonic = round % 2 == 0;
        const int h = 1 + static_cast<int>(gen() % 10);
        const double fraction = 0.01 + 0.44 * unit(gen);
        int revolutions, line;
        if (harmonic) {
          revolutions = std::max(1, static_cast<int>(std::lround(fraction * length / h)));
          line = h * revolutions;
        } else {
          line = std::max(1, static_cast<int>(std::lround(fraction * length)));
          revolutions = 1 + static_cast<int>(gen() % std::max(1, line / 4));
        }
        const int before = static_cast<int>(gen() % 3000), after = 2 + static_cast<int>(gen() % 3000);
        const int n = before + length + after;
        const int w0 = before + 1;
        const double amplitude = 500.0 + 7000.0 * unit(gen);
        const double phase = 360.0 * unit(gen);
        std::vector<std::int16_t> codes(static_cast<std::size_t>(n) * kCh, 0);
        for (int f = 1; f <= n; ++f)
          codes[static_cast<std::size_t>(f - 1) * kCh] = static_cast<std::int16_t>(std::lround(
              100.0 + amplitude * std::cos(2.0 * kPi * line * (f - w0) / length - phase * kPi / 180.0)));
        std::vector<std::int32_t> marks;
        int viewBegin = w0, viewEnd = w0 + length - 1;
        if (marked) {
          for (int j = 0; j <= revolutions; ++j)
            marks.push_back(w0 + static_cast<int>(static_cast<long long>(j) * length / revolutions));
          viewBegin = 1;
          viewEnd = n;
        }
        std::ostringstream what;
        what << NameOf(kind) << (marked ? ", marks" : ", no marks") << ": rate " << rate << " Hz, L "
             << length << ", R " << revolutions << ", line " << line
             << (harmonic ? ", harmonic " : ", probe ") << (harmonic ? h : 0) << ", " << amplitude
             << " codes at " << phase << " deg";
        SCOPED_TRACE(what.str());
        const Spectrum s(codes, n, rate, viewBegin, viewEnd, marks);
        ASSERT_DOUBLE_EQ(s.step, static_cast<double>(rate) / length);
        ASSERT_EQ(s.lines, length / 2);
        EXPECT_EQ(s.revolutions, marked ? revolutions : -1);
        // Peak to peak at one unit a code.
        const double expected = 2.0 * amplitude;
        EXPECT_NEAR(s.amplitude[line - 1], expected, 0.01 * expected);
        double other = 0.0;
        int otherLine = 0;
        for (int k = 1; k < s.lines; ++k)
          if (k != line && s.amplitude[k - 1] > other) {
            other = s.amplitude[k - 1];
            otherLine = k;
          }
        EXPECT_LE(other, 0.01 * expected) << "line " << otherLine;

        // The first harmonic and the probes.
        const double rotation = static_cast<double>(rate) * revolutions / length;
        const double rated = rotation * (1.0 - 0.005 - 0.005 * unit(gen));
        // Without marks the first harmonic is read on the rated frequency's line.
        const double rotationHz = marked ? rated : (revolutions + 0.3) * s.step;
        const double probeHz = harmonic ? h * rotation : line * s.step;
        const Probes p(s, rotationHz, probeHz, s.revolutions);
        const bool first = harmonic && h == 1;
        const int entry = first ? 0 : 1;
        EXPECT_NEAR(p.amplitude[entry], expected, 0.01 * expected) << "entry " << entry;
        EXPECT_LE(PhaseError(p.phase[entry], phase), 1.0) << "entry " << entry << ": " << p.phase[entry];
        ++cases;
        if (HasFailure()) return;
      }
    }
  }
  EXPECT_EQ(cases, 3 * 2 * 24);
}

// A probe set to the first line's frequency (the step) as the single-precision
// value the probe table holds: over seeded rates from 511 Hz to 200 kHz and
// windows of 1 to 9 revolutions, with marks and without, it reads the tone on
// line 1 whether its float lies a hair under the step or over it.
TEST(SpectrumLines, ProbeSetToTheFirstLineReadsItWhereverItsFloatFalls) {
  std::mt19937 gen(8103);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int under = 0, cases = 0;
  for (int round = 0; round < 96; ++round) {
    const int rate = round == 0 ? 511 : round == 1 ? 200000 : 511 + static_cast<int>(gen() % 199490);
    const int length = 300 + static_cast<int>(gen() % 69700);
    const int revolutions = 1 + static_cast<int>(gen() % 9);
    const bool marked = round % 2 == 0;
    const int before = 1 + static_cast<int>(gen() % 500), n = before + length + 2;
    const int w0 = before + 1;
    const double amplitude = 500.0 + 7000.0 * unit(gen);
    std::vector<std::int16_t> codes(static_cast<std::size_t>(n) * kCh, 0);
    for (int f = 1; f <= n; ++f)
      codes[static_cast<std::size_t>(f - 1) * kCh] =
          static_cast<std::int16_t>(std::lround(amplitude * std::cos(2.0 * kPi * (f - w0) / length)));
    std::vector<std::int32_t> marks;
    int viewBegin = w0, viewEnd = w0 + length - 1;
    if (marked) {
      for (int j = 0; j <= revolutions; ++j)
        marks.push_back(w0 + static_cast<int>(static_cast<long long>(j) * length / revolutions));
      viewBegin = 1;
      viewEnd = n;
    }
    const Spectrum s(codes, n, rate, viewBegin, viewEnd, marks);
    const double step = static_cast<double>(rate) / length;
    ASSERT_DOUBLE_EQ(s.step, step);
    const float probe = static_cast<float>(step);
    under += static_cast<double>(probe) < s.step ? 1 : 0;
    const double rotation = revolutions * step;
    const Probes p(s, rotation, probe, s.revolutions);
    const double expected = 2.0 * amplitude;
    EXPECT_NEAR(p.amplitude[1], expected, 0.01 * expected)
        << "rate " << rate << " Hz, L " << length << ", R " << revolutions << (marked ? ", marks" : "")
        << ", probe " << probe << " against step " << s.step;
    ++cases;
  }
  EXPECT_EQ(cases, 96);
  // The sweep holds floats on both sides of the step.
  EXPECT_GE(under, 10);
  EXPECT_LE(under, 86);
}

// Random codes over windows of many lengths (odd, even with an odd half,
// smooth, with a large prime factor, powers of two): the copies of the
// lines are the direct DFT of the window's codes, and the upper half of the
// work arrays their conjugates. The longest windows are shared out among
// the library's work crew.
TEST(SpectrumLines, WindowOfAnyLengthHasTheLinesOfTheDefinition) {
  std::mt19937 gen(8102);
  std::uniform_int_distribution<int> code(-3000, 3000);
  for (const int length : {17, 18, 21, 22, 30, 34, 97, 105, 126, 128, 243, 250, 1000, 1001, 1022, 1024, 2310,
                           4097, 4099, 8190, 9409, 30030, 65537, 100000,
                           // long enough for the library to share the step out
                           262144, 524288, 1000000}) {
    SCOPED_TRACE(length);
    const int n = length + 10, w0 = 4;
    std::vector<std::int16_t> codes(static_cast<std::size_t>(n) * kCh);
    for (auto& c : codes) c = static_cast<std::int16_t>(code(gen));
    const Spectrum s(codes, n, 1000, w0, w0 + length - 1, {});
    ASSERT_EQ(s.lines, length / 2);
    // Lines checked: all of a short window, a sample of a long one.
    std::vector<int> lines;
    const int stride = length <= 2000 ? 1 : length <= 200000 ? length / 80 : length / 6;
    for (int k = 0; k < length / 2; k += stride) lines.push_back(k);
    lines.push_back(length / 2 - 1);
    // The twiddles e^(-2 pi i r / L), r = 0 .. L - 1, once a length.
    std::vector<long double> cosines(static_cast<std::size_t>(length)), sines(cosines.size());
    for (int r = 0; r < length; ++r) {
      const long double a = 2.0L * static_cast<long double>(kPi) * r / length;
      cosines[static_cast<std::size_t>(r)] = std::cos(a);
      sines[static_cast<std::size_t>(r)] = std::sin(a);
    }
    double scale = 0.0, error = 0.0;
    for (const int k : lines) {
      long double xr = 0.0L, xi = 0.0L;
      for (int j = 0; j < length; ++j) {
        const auto r = static_cast<std::size_t>(static_cast<long long>(j) * k % length);
        const long double x = codes[static_cast<std::size_t>(w0 - 1 + j) * kCh];
        xr += x * cosines[r];
        xi -= x * sines[r];
      }
      scale = std::max(scale, static_cast<double>(std::hypot(xr, xi)));
      error = std::max(
          error, std::hypot(s.reCopy[k] - static_cast<double>(xr), s.imCopy[k] - static_cast<double>(xi)));
      if (k > 0)
        error = std::max(error, std::hypot(s.re[length - k] - static_cast<double>(xr),
                                           s.im[length - k] + static_cast<double>(xi)));
    }
    EXPECT_LE(error, 1e-11 * scale);
  }
}

// A block shorter than the window over marks: the spectrum takes the most
// whole revolutions from the first mark that the block holds, and says so.
TEST(SpectrumLines, BlockShorterThanTheMarksTakesTheWholeRevolutionsItHolds) {
  const int n = 20000, rate = 5000;
  std::vector<std::int16_t> codes(static_cast<std::size_t>(n) * kCh);
  // Revolutions of 1,003 frames (a prime), the tone on the 3rd harmonic.
  const std::vector<std::int32_t> marks{1000, 2003, 3006, 4009, 5012, 6015};
  for (int f = 1; f <= n; ++f)
    codes[static_cast<std::size_t>(f - 1) * kCh] =
        static_cast<std::int16_t>(std::lround(1500.0 * std::cos(2.0 * kPi * 3.0 * (f - 1000) / 1003.0)));
  struct Row {
    int fftSize, revolutions, lines;
  };
  for (const Row row : {Row{4096, 4, 2006}, Row{2048, 2, 1003}, Row{1024, 1, 501}, Row{512, 0, 256}}) {
    SCOPED_TRACE(row.fftSize);
    const Spectrum s(codes, n, rate, 1, n, marks, row.fftSize);
    EXPECT_EQ(s.revolutions, row.revolutions);
    EXPECT_EQ(s.lines, row.lines);
    if (row.revolutions > 0) {
      EXPECT_DOUBLE_EQ(s.step, static_cast<double>(rate) / (1003.0 * row.revolutions));
      EXPECT_NEAR(s.amplitude[3 * row.revolutions - 1], 3000.0, 30.0);
      const Probes p(s, 0.99 * rate / 1003.0, -1.0, s.revolutions);
      EXPECT_LT(p.amplitude[0], 30.0f);  // the tone is on the 3rd harmonic, nothing on the 1st
    } else {
      EXPECT_DOUBLE_EQ(s.step, static_cast<double>(rate) / 512.0);
      const Probes p(s, 0.99 * rate / 1003.0, -1.0, s.revolutions);
      EXPECT_EQ(p.amplitude[0], -1.0f);  // not one revolution: no value
    }
  }
}

// The revolutions go with the spectrum: a spectrum taken on another thread
// (as a measurement takes it) and read here gives the first harmonic on its
// revolutions' line, whatever spectrum this thread took last.
TEST(SpectrumLines, RevolutionsGoWithTheSpectrumAcrossThreads) {
  const int n = 4096, rate = 1000;
  // 1.39 Hz at 1,000 Hz: one revolution of 719 frames; the rated frequency
  // 0.8 % below the marks' own, so its line is line 0.
  const std::vector<std::int32_t> marks{100, 819};
  const double rotation = static_cast<double>(rate) / 719.0;
  std::vector<std::int16_t> codes(static_cast<std::size_t>(n) * kCh);
  for (int f = 1; f <= n; ++f)
    codes[static_cast<std::size_t>(f - 1) * kCh] =
        static_cast<std::int16_t>(std::lround(1200.0 * std::cos(2.0 * kPi * (f - 100) / 719.0 - 1.0)));
  std::unique_ptr<Spectrum> taken;
  std::thread worker([&] { taken = std::make_unique<Spectrum>(codes, n, rate, 1, n, marks); });
  worker.join();
  // This thread's own last spectrum: without marks.
  const Spectrum mine(codes, n, rate, 1, n, {});
  ASSERT_EQ(taken->revolutions, 1);
  ASSERT_EQ(mine.revolutions, -1);
  const Probes p(*taken, 0.992 * rotation, -1.0, taken->revolutions);
  EXPECT_NEAR(p.amplitude[0], 2400.0, 24.0);
  EXPECT_LE(PhaseError(p.phase[0], 180.0 / kPi), 1.0) << p.phase[0];
}

}  // namespace
