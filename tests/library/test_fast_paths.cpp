// The library's fast paths held to the straightforward ones they replaced
// (reference_paths.h) over random inputs:
//  - FFT gives the very same bits at every length and direction;
//  - AccountFilter, FilterSensorBienie and ConvertSignal give the same codes;
//  - AccountSpectrFull gives the same zero code, lines, step and maximum,
//    the same resampled codes, and the same spectrum up to rounding;
//  - CopySignalData gives the same corrected codes as one table per gain.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Kelvora.h"
#include "e140_sim_fixture.h"
#include "reference_paths.h"

namespace {

namespace ref = kelvora_reference;
constexpr int kCh = 32;

// Counts the elements where two arrays differ (as values: -0 equals 0).
template <typename T>
long long Differing(const std::vector<T>& a, const std::vector<T>& b) {
  long long n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += !(a[i] == b[i]);
  return n;
}

TEST(FastPaths, FftGivesTheSameBitsAtEveryLengthAndDirection) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> value(-1000.0, 1000.0);
  std::uniform_int_distribution<int> code(-8000, 8000);
  for (int log = 0; log <= 20; ++log) {
    const int n = 1 << log;
    for (int direction : {1, -1}) {
      // Random doubles, and whole codes with a zero imaginary part (a record).
      for (bool codes : {false, true}) {
        std::vector<double> re(n), im(n);
        for (int i = 0; i < n; ++i) {
          re[i] = codes ? code(gen) : value(gen);
          im[i] = codes ? 0.0 : value(gen);
        }
        auto refRe = re, refIm = im;
        FFT(re.data(), im.data(), n, direction, n);
        ref::FFT(refRe.data(), refIm.data(), n, direction, n);
        ASSERT_EQ(Differing(re, refRe), 0) << "2^" << log << " direction " << direction;
        ASSERT_EQ(Differing(im, refIm), 0) << "2^" << log << " direction " << direction;
      }
    }
  }
  // Lengths other than a power of two, and m below n.
  for (auto [n, m] : {std::pair{1000, 1000}, {4096, 100}, {3, 7}, {70000, 65537}}) {
    std::vector<double> re(n), im(n);
    for (int i = 0; i < n; ++i) re[i] = value(gen), im[i] = value(gen);
    auto refRe = re, refIm = im;
    FFT(re.data(), im.data(), n, 1, m);
    ref::FFT(refRe.data(), refIm.data(), n, 1, m);
    EXPECT_EQ(Differing(re, refRe), 0) << n << " " << m;
    EXPECT_EQ(Differing(im, refIm), 0) << n << " " << m;
  }
}

TEST(FastPaths, AmplitudeSpectrumGivesTheSameBits) {
  std::mt19937 gen(41);
  std::uniform_real_distribution<double> value(-1e6, 1e6);
  for (int n : {2, 3, 8, 9, 1000, 4096, 1 << 16}) {
    std::vector<double> re(n), im(n);
    for (int i = 0; i < n; ++i) re[i] = value(gen), im[i] = value(gen);
    for (int type : {0, 2, 14}) {
      std::vector<double> ours(n, -1.0), theirs(n, -1.0);
      std::int32_t maxOurs = -1, maxTheirs = -1;
      AccountSpectr(re.data(), im.data(), ours.data(), n, 1.7f, type, &maxOurs, n);
      ref::AccountSpectr(re.data(), im.data(), theirs.data(), n, 1.7f, type, &maxTheirs, n);
      EXPECT_EQ(Differing(ours, theirs), 0) << n;
      EXPECT_EQ(maxOurs, maxTheirs) << n;
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Runs `job` in a thread of its own (small stack) with the process's
// address space capped `slack` bytes above what it holds: the job finds no
// memory for anything larger. False when the cap or the thread failed.
bool RunWithoutMemory(const std::function<void()>& job, std::size_t slack) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlimit old{};
  if (getrlimit(RLIMIT_AS, &old) != 0) return false;
  rlimit capped = old;
  capped.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + slack;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 128 << 10);
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  pthread_t thread;
  bool ok = setrlimit(RLIMIT_AS, &capped) == 0;
  ok = ok && pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&job)) == 0;
  if (ok) pthread_join(thread, nullptr);
  setrlimit(RLIMIT_AS, &old);
  pthread_attr_destroy(&attr);
  return ok;
}
#endif

// A transform whose thread finds no memory for its scratch copy still
// runs, in place, to the same bits.
TEST(FastPaths, FftWithoutMemoryForItsScratchGivesTheSameBits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves the address space a cap would limit";
#else
  for (const int n : {1 << 15, 1 << 16}) {
    std::mt19937 gen(43);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> re(n), im(n);
    for (int i = 0; i < n; ++i) re[i] = value(gen), im[i] = value(gen);
    auto refRe = re, refIm = im;
    ref::FFT(refRe.data(), refIm.data(), n, 1, n);
    {
      // The twiddle tables are made here, where there is memory for them.
      auto warmRe = re, warmIm = im;
      FFT(warmRe.data(), warmIm.data(), n, 1, n);
    }
    ASSERT_TRUE(RunWithoutMemory([&] { FFT(re.data(), im.data(), n, 1, n); }, 512 << 10));
    EXPECT_EQ(Differing(re, refRe), 0) << n;
    EXPECT_EQ(Differing(im, refIm), 0) << n;
  }
#endif
}

// A random record of `frames` frames: per channel noise, tones, a constant,
// codes at the ends of the range, or an alternating square.
std::vector<std::int16_t> RandomRecord(int frames, std::mt19937& gen) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(frames) * kCh);
  std::uniform_int_distribution<int> kind(0, 5), level(-3000, 3000), noise(1, 400);
  std::uniform_real_distribution<double> cycles(0.0, 200.0), unit(0.0, 1.0);
  for (int c = 0; c < kCh; ++c) {
    const int k = kind(gen), base = level(gen), spread = noise(gen);
    const double f1 = cycles(gen), f2 = cycles(gen) * 5, phase = unit(gen) * 6.28;
    std::uniform_int_distribution<int> jitter(-spread, spread);
    for (int t = 0; t < frames; ++t) {
      double v = base;
      switch (k) {
        case 0:
          v += jitter(gen);
          break;
        case 1:
          v += 1500 * std::cos(2 * M_PI * f1 * t / frames + phase) +
               300 * std::sin(2 * M_PI * f2 * t / frames) + jitter(gen) / 10;
          break;
        case 2:  // constant
          break;
        case 3:  // near and beyond the ends of the code range once filtered
          v = (t % 7 < 3 ? 32767 : -32768) + jitter(gen) / 50;
          break;
        case 4:
          v += (t % 2 ? spread : -spread);
          break;
        default:
          v += 4000 * std::cos(2 * M_PI * std::floor(f1) * t / frames);
          break;
      }
      s[static_cast<std::size_t>(t) * kCh + c] =
          static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
  }
  return s;
}

struct FilterCase {
  int frames, limit, rate;
};

TEST(FastPaths, FiltersGiveTheSameCodes) {
  std::mt19937 gen(23);
  const FilterCase cases[] = {{1024, 1024, 1024},
                              {4096, 1 << 20, 10000},
                              {1000, 1 << 20, 512},
                              {5000, 1024, 2000},
                              {65536, 65536, 25000},
                              {2, 2, 100},
                              {3, 1 << 20, 100},
                              {17, 16, 1000},
                              {8, 8, 8},
                              {16, 16, 64},
                              {32, 32, 64},
                              {64, 64, 64},
                              {131072, 1 << 20, 100000},
                              {777, 300, 44100}};
  std::uniform_real_distribution<float> hz(0.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 9);
  long long compared = 0;
  for (const auto& c : cases) {
    for (int round = 0; round < 3; ++round) {
      const auto original = RandomRecord(c.frames, gen);
      std::int32_t on[kCh], types[kCh];
      std::vector<float> values(4 * kCh);
      for (int ch = 0; ch < kCh; ++ch) {
        on[ch] = pick(gen) < 8 ? 1 : (pick(gen) < 5 ? 0 : 2);
        types[ch] = pick(gen) < 6 ? 0 : 1;
        for (int v = 0; v < 4; ++v) {
          // Mostly unset; set values anywhere up to beyond the top line.
          const bool set = pick(gen) < (v == 3 ? 2 : 5);
          values[4 * ch + v] = set ? hz(gen) * 0.6f * static_cast<float>(c.rate) : -1.0f;
        }
      }
      std::vector<double> re(c.frames), im(c.frames), refRe(c.frames), refIm(c.frames);
      auto ours = original, theirs = original;
      AccountFilter(on, values.data(), re.data(), im.data(), ours.data(), c.frames, c.rate, c.limit);
      ref::AccountFilter(on, values.data(), refRe.data(), refIm.data(), theirs.data(), c.frames, c.rate,
                         c.limit);
      ASSERT_EQ(Differing(ours, theirs), 0)
          << "AccountFilter " << c.frames << " " << c.limit << " " << c.rate;

      ours = original;
      theirs = original;
      FilterSensorBienie(on, types, c.frames, re.data(), im.data(), ours.data(), c.rate);
      ref::FilterSensorBienie(on, types, c.frames, refRe.data(), refIm.data(), theirs.data(), c.rate);
      ASSERT_EQ(Differing(ours, theirs), 0) << "FilterSensorBienie " << c.frames << " " << c.rate;
      compared += 2 * static_cast<long long>(ours.size());
    }
  }
  EXPECT_GT(compared, 2'000'000);
}

TEST(FastPaths, FiltersOfAFullRecordGiveTheSameCodes) {
  // 32 channels of 2^20 frames, as the refresh filters them.
  std::mt19937 gen(29);
  const int frames = 1 << 20;
  const auto original = RandomRecord(frames, gen);
  std::int32_t on[kCh];
  std::vector<float> values(4 * kCh);
  for (int ch = 0; ch < kCh; ++ch) {
    on[ch] = 1;
    values[4 * ch + 0] = ch % 3 == 0 ? 2.0f : -1.0f;
    values[4 * ch + 1] = ch % 4 == 1 ? 1000.0f + 37.0f * ch : -1.0f;
    values[4 * ch + 2] = ch % 2 == 0 ? 50.0f : -1.0f;
    values[4 * ch + 3] = ch == 7 ? 120.0f : -1.0f;
  }
  std::vector<double> re(frames), im(frames);
  auto ours = original, theirs = original;
  AccountFilter(on, values.data(), re.data(), im.data(), ours.data(), frames, 10000, frames);
  ref::AccountFilter(on, values.data(), re.data(), im.data(), theirs.data(), frames, 10000, frames);
  EXPECT_EQ(Differing(ours, theirs), 0);
}

// So do the filters without memory for their copies of the channels.
TEST(FastPaths, FiltersWithoutMemoryForTheirCopiesGiveTheSameCodes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves the address space a cap would limit";
#else
  const int frames = 1 << 18;
  std::mt19937 gen(47);
  const auto original = RandomRecord(frames, gen);
  std::int32_t on[kCh] = {};
  on[3] = on[20] = 1;
  std::vector<float> values(4 * kCh, -1.0f);
  values[4 * 3 + 1] = 1000.0f;
  values[4 * 20 + 0] = 5.0f;
  std::vector<double> re(frames), im(frames);
  auto ours = original, theirs = original;
  ref::AccountFilter(on, values.data(), re.data(), im.data(), theirs.data(), frames, 10000, frames);
  {
    auto warm = original;  // the twiddle tables, made where there is memory
    AccountFilter(on, values.data(), re.data(), im.data(), warm.data(), frames, 10000, frames);
  }
  ASSERT_TRUE(RunWithoutMemory(
      [&] { AccountFilter(on, values.data(), re.data(), im.data(), ours.data(), frames, 10000, frames); },
      256 << 10));
  EXPECT_EQ(Differing(ours, theirs), 0);
#endif
}

TEST(FastPaths, ConvertSignalGivesTheSameCodes) {
  std::mt19937 gen(31);
  for (int frames : {1024, 1000, 4096, 1 << 15}) {
    const auto original = RandomRecord(frames, gen);
    for (int mode : {-2, -1, 0, 1, 2}) {
      std::vector<double> re(frames), im(frames);
      auto ours = original, theirs = original;
      ConvertSignal(5, frames, ours.data(), re.data(), im.data(), 1000, mode);
      ref::ConvertSignal(5, frames, theirs.data(), re.data(), im.data(), 1000, mode);
      EXPECT_EQ(Differing(ours, theirs), 0) << frames << " mode " << mode;
    }
  }
}

// The arrays of one AccountSpectrFull call, stale values in the n elements
// the call clears (n / 2 amplitudes), zeros beyond.
struct SpectrumCall {
  std::vector<double> re, im, reCopy, imCopy, amp;
  std::int32_t zero[kCh];
  double step = -1.0;
  std::int32_t lines = -1, maximum = -1, revolutions = -2;
  SpectrumCall(int room, int n, double stale)
      : re(room, 0.0), im(room, 0.0), reCopy(room, 0.0), imCopy(room, 0.0), amp(room / 2, 0.0) {
    for (auto* v : {&re, &im, &reCopy, &imCopy}) std::fill(v->begin(), v->begin() + n, stale);
    std::fill(amp.begin(), amp.begin() + n / 2, stale);
    std::fill(zero, zero + kCh, -5);
  }
};

// The results of two AccountSpectrFull calls on the same arguments:
// values that are not transform results are equal; the spectrum agrees to
// rounding (the real-record transform takes other paths to it): the
// rounding of any line is of the order of the largest line (line 0 of a
// record far from zero), so that is the scale of the tolerance.
void ExpectSameSpectrum(const SpectrumCall& ours, const SpectrumCall& theirs, const std::string& what) {
  ASSERT_EQ(std::vector<std::int32_t>(ours.zero, ours.zero + kCh),
            std::vector<std::int32_t>(theirs.zero, theirs.zero + kCh))
      << what;
  ASSERT_EQ(ours.step, theirs.step) << what;
  ASSERT_EQ(ours.lines, theirs.lines) << what;
  ASSERT_EQ(ours.maximum, theirs.maximum) << what;
  ASSERT_EQ(ours.revolutions, theirs.revolutions) << what;
  double scale = 0.0, perLine = 0.0;
  for (std::size_t i = 0; i < theirs.re.size(); ++i)
    scale = std::max(scale, std::hypot(theirs.re[i], theirs.im[i]));
  for (std::size_t i = 0; i + 1 < theirs.re.size() && i < theirs.amp.size(); ++i) {
    const double x = std::hypot(theirs.re[i + 1], theirs.im[i + 1]);
    if (x > 0 && theirs.amp[i] > 0 && theirs.amp[i] != 3.5) perLine = std::max(perLine, theirs.amp[i] / x);
  }
  const std::pair<const std::vector<double>*, const std::vector<double>*> arrays[] = {
      {&ours.re, &theirs.re},
      {&ours.im, &theirs.im},
      {&ours.reCopy, &theirs.reCopy},
      {&ours.imCopy, &theirs.imCopy},
      {&ours.amp, &theirs.amp}};
  for (const auto& [a, b] : arrays) {
    const double tolerance = 1e-13 * scale * (b == &theirs.amp ? perLine : 1.0);
    for (std::size_t i = 0; i < a->size(); ++i) {
      if ((*b)[i] == 0.0 || (*b)[i] == 3.5) {
        ASSERT_EQ((*a)[i], (*b)[i]) << what << " at " << i;
      } else {
        ASSERT_LE(std::fabs((*a)[i] - (*b)[i]), tolerance) << what << " at " << i;
      }
    }
  }
}

TEST(FastPaths, SpectrumOverMarksGivesTheSameResults) {
  std::mt19937 gen(37);
  std::uniform_int_distribution<int> pick(0, 9);
  int spectra = 0;
  for (int round = 0; round < 60; ++round) {
    // Every tenth round a window of a power of two frames taken one for one,
    // the frame behind it in the record: the refresh step's usual call.
    const bool whole = round % 10 == 5;
    const int frames = whole             ? (1024 << pick(gen)) + 1
                       : round % 10 == 0 ? (1 << 18) + pick(gen)
                                         : 100 + static_cast<int>(gen() % 30000);
    const auto signal = RandomRecord(frames, gen);
    const int maxLength = pick(gen) < 7 ? 1 << 20 : 2 * (64 + static_cast<int>(gen() % 5000));
    const int room = std::max(frames, maxLength / 2);
    std::vector<std::int32_t> marks;
    int m = static_cast<int>(gen() % 2000);
    const int spacing = 50 + static_cast<int>(gen() % 5000);
    while (m < frames && marks.size() < 2000) {
      marks.push_back(m);
      m += spacing + static_cast<int>(gen() % 20);
    }
    if (pick(gen) == 0 || whole) marks.clear();
    const int viewBegin = pick(gen) < 8 || whole ? 1 : static_cast<int>(gen() % 100);
    const int viewEnd = whole ? frames - 1 : pick(gen) < 7 ? frames : static_cast<int>(gen() % frames) + 1;
    const int selBegin = pick(gen) < 6 || whole ? 0 : static_cast<int>(gen() % frames);
    const int selEnd = selBegin == 0 ? 0 : selBegin + static_cast<int>(gen() % frames);
    const int fftSizes[] = {1 << 20, 4096, 1 << 16, 0, 64, 1000};
    const int fftSize = fftSizes[gen() % 6];
    std::int32_t types[kCh];
    float sens[kCh];
    for (int c = 0; c < kCh; ++c) {
      types[c] = static_cast<std::int32_t>(gen() % 17);
      sens[c] = pick(gen) == 0 ? 0.0f : 0.5f + static_cast<float>(pick(gen));
    }
    const int channel = 1 + static_cast<int>(gen() % kCh);
    const std::uint8_t removeMean = pick(gen) < 8, compute = pick(gen) < 8;
    // Stale values in the caller's arrays: everything not written must come
    // back cleared as before.
    SpectrumCall ours(room, frames, 3.5), theirs(room, frames, 3.5);
    auto run = [&](SpectrumCall& c, auto&& fn) {
      fn(c.re.data(), c.im.data(), c.reCopy.data(), c.imCopy.data(), c.amp.data(), selBegin, selEnd,
         viewBegin, viewEnd, maxLength, frames, signal.data(), channel, c.zero, types, removeMean, fftSize,
         &c.step, 10000, &c.lines, &c.maximum, sens, static_cast<std::int32_t>(marks.size()), marks.data(),
         compute, &c.revolutions);
    };
    run(ours, AccountSpectrFull);
    run(theirs, ref::AccountSpectrFull);
    ExpectSameSpectrum(ours, theirs, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
    spectra += compute != 0 && ours.lines > 0;
  }
  EXPECT_GT(spectra, 20);
}

// The refresh step's usual call: the whole record in view, no marks, one
// FFT block over it, so the window ends on the record's last frame (the
// mean's frames, shifted on by one, read that frame twice), at the record
// lengths of the spectrum window, for a type whose mean is taken off and
// one whose mean is kept, and with a shorter FFT block.
TEST(FastPaths, WholeRecordToItsLastFrameGivesTheSameResults) {
  std::mt19937 gen(41);
  for (const int log : {5, 10, 13, 15, 16, 17}) {
    const int frames = 1 << log;
    const auto signal = RandomRecord(frames, gen);
    for (const int fftSize : {frames, frames / 4}) {
      for (const std::int32_t type : {1, 6}) {
        std::int32_t types[kCh];
        float sens[kCh];
        std::fill(types, types + kCh, type);
        std::fill(sens, sens + kCh, 2.0f);
        const int channel = 1 + static_cast<int>(gen() % kCh);
        SpectrumCall ours(1 << 19, frames, 3.5), theirs(1 << 19, frames, 3.5);
        auto run = [&](SpectrumCall& c, auto&& fn) {
          fn(c.re.data(), c.im.data(), c.reCopy.data(), c.imCopy.data(), c.amp.data(), 0, 0, 1, frames,
             1 << 20, frames, signal.data(), channel, c.zero, types, 1, fftSize, &c.step, 6250, &c.lines,
             &c.maximum, sens, 0, nullptr, 1, &c.revolutions);
        };
        run(ours, AccountSpectrFull);
        run(theirs, ref::AccountSpectrFull);
        ExpectSameSpectrum(
            ours, theirs,
            "2^" + std::to_string(log) + " FFT " + std::to_string(fftSize) + " type " + std::to_string(type));
        if (HasFatalFailure()) return;
        EXPECT_EQ(ours.lines, fftSize / 2);
      }
    }
  }
}

// A window of a length with an odd half (3,000 frames, the real transform
// over 1,500 complex points) transforms zeros as the imaginary parts, not
// whatever the caller's work array held: the same spectrum as with a clean
// one.
TEST(FastPaths, WindowOfAnyLengthIgnoresStaleWorkValues) {
  const int frames = 3000, room = 1 << 19;
  std::vector<std::int16_t> signal(frames * kCh);
  for (int f = 0; f < frames; ++f) signal[f * kCh] = static_cast<std::int16_t>(500 * std::cos(0.01 * f) + 40);
  std::int32_t types[kCh] = {}, zero[kCh] = {};
  float sens[kCh];
  std::fill(sens, sens + kCh, 1.25f);
  std::vector<double> amplitude[2];
  for (int stale = 0; stale < 2; ++stale) {
    std::vector<double> re(room, stale ? 7.0 : 0.0), im(room, stale ? -9.0 : 0.0), reCopy(room), imCopy(room);
    amplitude[stale].assign(room / 2, 0.0);
    double step = 0;
    std::int32_t lines = 0, maximum = 0;
    AccountSpectrFull(re.data(), im.data(), reCopy.data(), imCopy.data(), amplitude[stale].data(), 0, 0, 1,
                      frames, 1 << 20, frames, signal.data(), 1, zero, types, 1, 1 << 20, &step, 1000, &lines,
                      &maximum, sens, 0, nullptr, 1, nullptr);
    EXPECT_EQ(lines, 1500);
  }
  EXPECT_EQ(amplitude[1], amplitude[0]);
}

// Monitoring: a history of known raw codes (the counter pattern, so raw
// code = stream word mod 2^16, every value once per 65,536 words) copied
// with corrections that are neither exact nor in range everywhere.
TEST(FastPaths, CopySignalDataGivesTheSameCorrectedCodes) {
  struct Case {
    std::vector<std::int32_t> on, volume;
  } cases[] = {
      {std::vector<std::int32_t>(32, 1), ChannelTable({{1, 1}, {2, 2}, {3, 3}, {9, 1}, {31, 3}})},
      {ChannelTable({{2, 1}, {3, 1}, {4, 1}}), ChannelTable({{2, 0}, {3, 1}, {4, 3}})},
      {ChannelTable({{1, 1}, {5, 1}, {6, 1}, {20, 1}, {32, 1}}), ChannelTable({{5, 2}, {20, 1}})},
      {ChannelTable({{17, 1}}), ChannelTable({{17, 1}})},
  };
  const double offsets[4] = {-2.5, 3.3, 0.71, -1.1}, scales[4] = {1.0021, 0.9983, 1.7, 0.3333};
  for (const auto& c : cases) {
    const int n = static_cast<int>(std::count(c.on.begin(), c.on.end(), 1));
    const int nb = 512, nh = 8 * nb;
    SimModule sim(
        "Pattern=counter\n[Corrections]\nAdcOffset=-2.5 3.3 0.71 -1.1\nAdcScale=1.0021 0.9983 1.7 "
        "0.3333\n[Hang]\nReadData=9\n");
    std::vector<std::int32_t> type(32, 0);
    std::int32_t rate = 100000 / n;  // 100 kHz in all: short blocks, a quick stop
    char serial[16];
    ASSERT_EQ(
        StartPotok(n, c.on.data(), type.data(), c.volume.data(), nh, &rate, nb, 0, 0, 0, 0, 0, serial, 0), 0);
    std::vector<std::int16_t> ours(static_cast<std::size_t>(nh) * kCh, -9), theirs = ours;
    std::int32_t fill = 0, scrolled = -1;
    ASSERT_TRUE(PollUntil([&] {
      CopySignalData(nullptr, &fill, &scrolled);
      return fill >= nh;
    }));
    CopySignalData(ours.data(), &fill, &scrolled);
    EXPECT_EQ(StopPotok(nullptr), 0);
    // Eight whole blocks: history frame i holds stream frame i.
    std::vector<std::int16_t> history(static_cast<std::size_t>(nh) * n);
    for (std::size_t w = 0; w < history.size(); ++w) history[w] = static_cast<std::int16_t>(w & 0xFFFF);
    std::vector<ref::EnabledChannel> enabled;
    for (int ch = 0; ch < kCh; ++ch)
      if (c.on[ch] == 1) enabled.push_back({ch, c.volume[ch] & 3});
    ref::CopySignalData(theirs.data(), history, nh, enabled, ref::BuildCorrections(offsets, scales));
    EXPECT_EQ(Differing(ours, theirs), 0) << n << " channels";
  }
}

// Recording: the display ring dealt out to the caller's channels, m codes
// to a frame, up to the frames asked for or the end of the ring, as the
// straightforward copy did, for every channel on (one block copy) and
// for fewer channels than the recording has; in a ring of 256 frames and
// in one of several of the copy's shares (8,192 frames each, which the
// library's threads copy beside the caller), not a whole number of them.
TEST(FastPaths, DisplayRingCopyDealsTheRingOut) {
  // 32 channels; the blocks that come fill the ring's first codes with
  // stream words 0, 1, 2, ... (the counter pattern, modulo 2^16), the rest
  // holds the first block's mean of each channel: over frames f of the
  // block, word 32 f + c, a mean of c + 16 (frames - 1).
  const struct {
    std::int32_t frames, blockWords, blocks;
  } rings[] = {{256, 2048, 3}, {2 * 8192 + 700, 32768, 10}};
  for (const auto& r : rings) {
    SCOPED_TRACE(testing::Message() << "a ring of " << r.frames << " frames");
    SimModule sim("Pattern=counter\n[Hang]\nReadData=" + std::to_string(r.blocks + 1) + "\n");
    TempFile file("ring.klv");
    file.Write(std::vector<std::uint8_t>(10, 1));
    std::vector<std::int32_t> on(32, 1), zeros(32, 0);
    char serial[16];
    ASSERT_EQ(ReadDataToFile(file.str().c_str(), 10, r.blockWords, 100, 3.0, 32, on.data(), zeros.data(),
                             zeros.data(), 0, 0, 0, 0, 0, serial, 0, r.frames, 0),
              0);
    const double bytes = 10 + 2.0 * r.blocks * r.blockWords;
    ASSERT_TRUE(PollUntil([&] { return InformationFileData() >= bytes; }));
    ASSERT_EQ(InformationFileData(), bytes);
    const std::size_t codes = static_cast<std::size_t>(r.frames) * 32;
    const std::size_t streamed = static_cast<std::size_t>(r.blocks) * r.blockWords;
    const int mean = 16 * (r.blockWords / 32 - 1);
    std::vector<std::int16_t> ring(codes);
    for (std::size_t i = 0; i < codes; ++i)
      ring[i] = static_cast<std::int16_t>(i < streamed ? i & 0xFFFF : mean + i % 32);
    const std::vector<std::int32_t> callers[] = {on, ChannelTable({{2, 1}, {6, 1}, {10, 1}}), [] {
                                                   std::vector<std::int32_t> t(32, 1);
                                                   t[4] = 0;
                                                   return t;
                                                 }()};
    for (const auto& flags : callers) {
      for (std::int32_t frames : {r.frames, r.frames * 100 / 256, 0, r.frames + 44}) {
        std::vector<std::int16_t> ours(codes, -7), expect(codes, -7);
        std::vector<int> channels;
        for (int c = 0; c < 32; ++c)
          if (flags[c] == 1) channels.push_back(c);
        const std::size_t m = channels.size();
        const std::size_t total = std::min<std::size_t>(std::min(frames, r.frames) * m, ring.size());
        for (std::size_t i = 0; i < total; ++i) expect[(i / m) * 32 + channels[i % m]] = ring[i];
        std::int32_t a = -1, b = -1, sweep = -1;
        ASSERT_EQ(CopySignalDataDllRDTF(ours.data(), frames, &a, &b, flags.data(), &sweep), 0);
        EXPECT_EQ(Differing(ours, expect), 0) << m << " channels, " << frames << " frames";
      }
    }
    // The silent read after the last block: given up by the stop (0), or
    // timed out before it came (30).
    const std::int32_t stopped = StopRDTF();
    EXPECT_TRUE(stopped == 0 || stopped == 30) << stopped;
  }
}

}  // namespace
