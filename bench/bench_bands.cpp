// The volume field's bands as the parameter table reads them: 32 channels x 2^20 frames at
// 1,000 and 6,250 Hz a channel (BM_TableBands/<rate>), each channel's spectrum and volume field
// over the whole record, row after row, on the calling thread. BM_WanderingUnit: one long
// record's channel whose unit wanders as a grid does, beside the same unit steady.
//
// Counters: first_s, the 32 rows' first pass over a record none of them was read over;
// view_s, the same 32 rows over another view (a revolution less at the end), the record unchanged;
// again_s, the first view again; first_cpu_s, view_cpu_s, again_cpu_s, the calling thread's CPU
// time in each (the spectrum shares its transform with the library's crew, whose threads' time is
// not in it); first_field_cpu_s, view_field_cpu_s, that time in the volume field calls alone
// (the bands; the spectrum left out); first_field_s, the wall time of those calls in the first
// pass (the library's crew takes shares of a band's making); rss_kept_mib, the resident memory the first pass left (over
// the resident before it, the record's own buffer counted in neither); peak_mib, the process's
// peak resident over that same baseline; rss_after_mib, the resident left after the record went
// (every channel's codes changed and one row read over the new record, so what was kept for the
// old record is no longer wanted).
// bands_kept_mib: what the library says it keeps for the record's bands after the first pass
// (where it says it; -1 where it does not).
// Each figure is from one pass: the first pass cannot be repeated on one record.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <malloc.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Kelvora.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kFrames = 1 << 20;
constexpr int kCh = 32;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// A field of /proc/self/status in MiB (VmRSS, VmHWM).
double StatusMib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::stod(line.substr(n + 1)) / 1024.0;
  return 0.0;
}

// The peak counted from here: the heap trimmed and the kernel's high-water mark reset; the
// resident MiB now, which the peak is measured from.
double PeakCountedFromHere() {
  malloc_trim(0);
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
  }
  return StatusMib("VmRSS");
}

// The arrays the program keeps for the computations (the model's globals), sized as it sizes them.
struct Record {
  std::vector<std::int16_t> signal;
  std::vector<double> re, im, reCopy, imCopy, amp;
  std::vector<std::int32_t> marks, zeroCodes, types, gains;
  std::vector<float> sensitivities;
  std::vector<double> valueList;
  std::int32_t rate = 0;
};

// The model's arrays for one channel's spectrum and volume field over `frames` frames, every
// channel a displacement at unit sensitivity.
void SizeArrays(Record& r, std::int32_t frames) {
  const std::size_t room = static_cast<std::size_t>(std::max(frames, 1 << 16));
  r.re.assign(room, 0.0);
  r.im.assign(room, 0.0);
  r.reCopy.assign(room, 0.0);
  r.imCopy.assign(room, 0.0);
  r.amp.assign(room, 0.0);
  r.zeroCodes.assign(kCh, 0);
  r.types.assign(kCh, 1);
  r.gains.assign(kCh, 0);
  r.sensitivities.assign(kCh, 1.0f);
  r.valueList.assign(2048, 0.0);
}

// Every channel a vibration displacement: an offset, a 16-Hz tone and a 100-Hz tone (a phase of
// its own a channel), eight revolutions a second (480 rpm) marked on whole frames.
void Fill(Record& r, std::int32_t rate, int salt) {
  r.rate = rate;
  r.signal.assign(static_cast<std::size_t>(kFrames) * kCh, 0);
  for (std::int32_t f = 0; f < kFrames; ++f) {
    const double t = f / static_cast<double>(rate);
    for (int c = 0; c < kCh; ++c)
      r.signal[static_cast<std::size_t>(f) * kCh + c] = static_cast<std::int16_t>(std::lround(
          20 * c + salt + 400 * std::sin(2 * M_PI * 16 * t + c) + 50 * std::sin(2 * M_PI * 100 * t)));
  }
  r.marks.clear();
  const double period = rate / 8.0;
  for (double m = 3.0; m < kFrames; m += period)
    r.marks.push_back(static_cast<std::int32_t>(std::lround(m)) + 1);
  SizeArrays(r, kFrames);
}

// The calling thread's own CPU time (s): on a busy machine, what the rows cost it without the
// waits for a core.
double ThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The calling thread's CPU time and the wall time in the volume field calls (the bands), summed
// over rows.
double g_fieldCpu = 0.0;
double g_fieldWall = 0.0;

// One row: the channel's spectrum over the view, then its volume field.
void Row(Record& r, std::int32_t channel, std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t* band) {
  double step = 0.0;
  std::int32_t lines = 0, maximum = 0, revolutions = 0;
  const auto marks = static_cast<std::int32_t>(r.marks.size());
  AccountSpectrFull(r.re.data(), r.im.data(), r.reCopy.data(), r.imCopy.data(), r.amp.data(), 0, 0, viewBegin,
                    viewEnd, kFrames, kFrames, r.signal.data(), channel, r.zeroCodes.data(), r.types.data(),
                    1, kFrames, &step, r.rate, &lines, &maximum, r.sensitivities.data(), marks,
                    r.marks.data(), 1, &revolutions);
  std::int32_t maxValues[4] = {}, meanValues[4] = {};
  double deviation = 0.0;
  const double c0 = ThreadCpu();
  const auto t0 = Clock::now();
  AccountVolumeField(channel, r.sensitivities.data(), r.gains.data(), r.types.data(), viewBegin, viewEnd, 0,
                     0, r.signal.data(), maxValues, meanValues, &deviation, kFrames, r.re.data(), r.im.data(),
                     r.reCopy.data(), r.imCopy.data(), step, lines, 480.0, kFrames, marks, r.marks.data(),
                     r.valueList.data());
  g_fieldCpu += ThreadCpu() - c0;
  g_fieldWall += Seconds(t0, Clock::now());
  for (int b = 0; b < 4; ++b) band[b] = maxValues[b];
}

// The 32 rows; their wall time, and the calling thread's CPU time into *cpu.
double Table(Record& r, std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t* band, double* cpu) {
  const auto t0 = Clock::now();
  const double c0 = ThreadCpu();
  g_fieldCpu = 0.0;
  g_fieldWall = 0.0;
  for (std::int32_t c = 1; c <= kCh; ++c) Row(r, c, viewBegin, viewEnd, band);
  *cpu = ThreadCpu() - c0;
  return Seconds(t0, Clock::now());
}

// The library's own count of the bytes its band store keeps, where it has one.
double BandsKeptMib() {
  using Kept = std::int64_t (*)();
  const auto kept = reinterpret_cast<Kept>(dlsym(RTLD_DEFAULT, "VolumeBandBytesKept"));
  return kept != nullptr ? static_cast<double>(kept()) / (1024.0 * 1024.0) : -1.0;
}

void BM_TableBands(benchmark::State& state) {
  const auto rate = static_cast<std::int32_t>(state.range(0));
  Record r;
  Fill(r, rate, 0);
  const double rss0 = PeakCountedFromHere();
  double firstCpu = 0.0, viewCpu = 0.0, againCpu = 0.0, firstField = 0.0, viewField = 0.0;
  double firstFieldWall = 0.0;
  double first = 0.0, view = 0.0, again = 0.0, kept = 0.0, peak = 0.0, after = 0.0, bands = 0.0;
  std::int32_t band[4] = {};
  for (auto _ : state) {
    first = Table(r, 1, kFrames, band, &firstCpu);
    firstField = g_fieldCpu;
    firstFieldWall = g_fieldWall;
    kept = StatusMib("VmRSS") - rss0;
    bands = BandsKeptMib();
    peak = StatusMib("VmHWM") - rss0;
    const std::int32_t oneLess = r.marks[r.marks.size() - 2];
    view = Table(r, 1, oneLess, band, &viewCpu);
    viewField = g_fieldCpu;
    again = Table(r, 1, kFrames, band, &againCpu);
  }
  // The record goes: another record's codes in the same buffer, one row read over it.
  Fill(r, rate, 7);
  std::int32_t other[4] = {};
  Row(r, 1, 1, kFrames, other);
  after = StatusMib("VmRSS") - rss0;
  state.counters["first_s"] = first;
  state.counters["view_s"] = view;
  state.counters["first_cpu_s"] = firstCpu;
  state.counters["view_cpu_s"] = viewCpu;
  state.counters["again_cpu_s"] = againCpu;
  state.counters["first_field_cpu_s"] = firstField;
  state.counters["first_field_s"] = firstFieldWall;
  state.counters["view_field_cpu_s"] = viewField;
  state.counters["again_s"] = again;
  state.counters["rss_kept_mib"] = kept;
  state.counters["peak_mib"] = peak;
  state.counters["rss_after_mib"] = after;
  state.counters["bands_kept_mib"] = bands;
  for (int b = 0; b < 4; ++b) state.counters["band" + std::to_string(b)] = band[b];
}

BENCHMARK(BM_TableBands)->Arg(1000)->Arg(6250)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Channels 1 and 2 of `r` (its signal and marks made; `frames` frames) read once as the table
// reads them: their volume fields' wall time as first_s and next_s, channel 1's bands as
// band0..band3; `peakToo`: also the resident memory's peak over the reads as peak_mib;
// `silentToo`: channel 3 too, as silent_s.
void ReadChannels(benchmark::State& state, Record& r, std::int32_t frames, bool peakToo = false,
                  bool silentToo = false) {
  SizeArrays(r, frames);
  const double rss0 = peakToo ? PeakCountedFromHere() : 0.0;
  double first = 0.0, next = 0.0, silent = 0.0, peak = 0.0;
  std::int32_t band[4] = {};
  for (auto _ : state) {
    for (std::int32_t channel = 1; channel <= (silentToo ? 3 : 2); ++channel) {
      double step = 0.0;
      std::int32_t lines = 0, maximum = 0, revolutions = 0;
      const auto marks = static_cast<std::int32_t>(r.marks.size());
      AccountSpectrFull(r.re.data(), r.im.data(), r.reCopy.data(), r.imCopy.data(), r.amp.data(), 0, 0, 1, frames,
                        frames, frames, r.signal.data(), channel, r.zeroCodes.data(), r.types.data(), 1, frames,
                        &step, r.rate, &lines, &maximum, r.sensitivities.data(), marks, r.marks.data(), 1,
                        &revolutions);
      std::int32_t maxValues[4] = {}, meanValues[4] = {};
      double deviation = 0.0;
      const auto t0 = Clock::now();
      AccountVolumeField(channel, r.sensitivities.data(), r.gains.data(), r.types.data(), 1, frames, 0, 0,
                         r.signal.data(), maxValues, meanValues, &deviation, frames, r.re.data(), r.im.data(),
                         r.reCopy.data(), r.imCopy.data(), step, lines, 0.0, frames, marks, r.marks.data(),
                         r.valueList.data());
      (channel == 1 ? first : channel == 2 ? next : silent) = Seconds(t0, Clock::now());
      if (peakToo) peak = StatusMib("VmHWM") - rss0;
      if (channel == 1)
        for (int b = 0; b < 4; ++b) band[b] = maxValues[b];
    }
  }
  state.counters["first_s"] = first;
  state.counters["next_s"] = next;
  if (silentToo) state.counters["silent_s"] = silent;
  if (peakToo) state.counters["peak_mib"] = peak;
  for (int b = 0; b < 4; ++b) state.counters["band" + std::to_string(b)] = band[b];
}

// Marks far apart (a slow roll, a run-up's first turns, the artificial marker with few periods):
// one channel's first read at 1,000 Hz, a record of `frames` with a mark every `spacing` frames
// (BM_FarMarks/<frames>/<spacing>): 60 s with marks 5 and 10 s apart; 2^20 frames with marks
// 70 s apart, and the artificial marker's 2, 15 and 16 periods over them. The unit's lines are its
// first three harmonics beside a 16-Hz and a 100-Hz tone. Counters: first_s, the first volume
// field call's wall time (the bands made; the thread's work arrays made too); next_s, a second
// channel's (the work arrays kept, as for every channel after the first); silent_s, a third channel
// whose codes never move (an unused input: no tone to look for); peak_mib, the process's peak
// resident over the resident before it (the record's buffer counted in neither).
void BM_FarMarks(benchmark::State& state) {
  const auto frames = static_cast<std::int32_t>(state.range(0));
  const auto spacing = static_cast<double>(state.range(1)) / 1000.0;  // frames, to a thousandth
  constexpr std::int32_t kRate = 1000;
  Record r;
  r.rate = kRate;
  r.signal.assign(static_cast<std::size_t>(frames) * kCh, 0);
  const double turn = kRate / spacing;  // Hz
  for (std::int32_t f = 0; f < frames; ++f) {
    const double t = f / static_cast<double>(kRate);
    double v = 400 * std::sin(2 * M_PI * 16 * t) + 50 * std::sin(2 * M_PI * 100 * t);
    for (int h = 1; h <= 3; ++h) v += 300.0 / h * std::sin(2 * M_PI * h * turn * t + h);
    r.signal[static_cast<std::size_t>(f) * kCh] = static_cast<std::int16_t>(std::lround(v));
    r.signal[static_cast<std::size_t>(f) * kCh + 1] = static_cast<std::int16_t>(std::lround(0.8 * v + 7));
  }
  for (double m = 3.0; m < frames; m += spacing) r.marks.push_back(static_cast<std::int32_t>(std::lround(m)) + 1);
  ReadChannels(state, r, frames, true, true);
}

BENCHMARK(BM_FarMarks)
    ->Args({60000, 5000000})
    ->Args({60000, 10000000})
    ->Args({kFrames, 70000000})
    ->Args({kFrames, 1000 * static_cast<std::int64_t>(kFrames) / 2})
    ->Args({kFrames, 1000 * static_cast<std::int64_t>(kFrames) / 15})
    ->Args({kFrames, 1000 * static_cast<std::int64_t>(kFrames) / 16})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A unit whose speed wanders as a grid does over a long record: 2^20 frames at 1,000 Hz (17.5
// min), a 150-rpm unit with its first two harmonics and its 79 x and 80 x beside 200 Hz, a mark
// each revolution on a whole frame; BM_WanderingUnit/1 wanders (three slow sines of 10-30-s time
// constants, 0.03 Hz of 50 Hz), /0 keeps a steady speed. Counters: first_s, channel 1's first volume
// field call (the thread's work arrays made too); next_s, channel 2's (the same unit, 0.8 times),
// the work arrays kept; peak_mib, the process's peak resident over the resident before them.
void BM_WanderingUnit(benchmark::State& state) {
  const bool wanders = state.range(0) != 0;
  constexpr std::int32_t kRate = 1000;
  constexpr double kHz = 2.5;
  const double share = 0.03 / 50.0 / std::sqrt(1.5);
  const double sines[3][2] = {{1.0 / 12.0, 0.4}, {1.0 / 19.0, 2.1}, {1.0 / 27.0, 4.4}};  // angular rate, phase
  auto turns = [&](double t) {
    double n = kHz * t;
    for (const auto& s : sines)
      if (wanders) n += kHz * share / s[0] * (std::cos(s[1]) - std::cos(s[0] * t + s[1]));
    return n;
  };
  Record r;
  r.rate = kRate;
  r.signal.assign(static_cast<std::size_t>(kFrames) * kCh, 0);
  const int ks[4] = {1, 2, 79, 80};
  const double amps[4] = {1500.0, 400.0, 300.0, 250.0};
  double last = -1.0;
  for (std::int32_t f = 0; f < kFrames; ++f) {
    const double t = f / static_cast<double>(kRate), n = turns(t);
    double v = 0.0;
    for (int i = 0; i < 4; ++i) v += amps[i] * std::sin(2 * M_PI * ks[i] * n + i);
    r.signal[static_cast<std::size_t>(f) * kCh] = static_cast<std::int16_t>(std::lround(v));
    r.signal[static_cast<std::size_t>(f) * kCh + 1] = static_cast<std::int16_t>(std::lround(0.8 * v + 7));
    if (last >= 0.0 && std::floor(n) > std::floor(last)) r.marks.push_back(f + 1);
    last = n;
  }
  ReadChannels(state, r, kFrames, true);
}

BENCHMARK(BM_WanderingUnit)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Marks that cannot tell the revolution (BM_MarksCannotTell/<rate>/<frames>/<marks>): a 62-rpm
// unit's first three harmonics and its line near 200 Hz, with no mark, one (the transition tones'
// search finds each line in a transition), or one and a doubled pulse half a revolution on (2: the
// record's own family is weighed against the marks'). The worst a user can make: 5.3 s at the most
// points a second the rest keeps (1,119 Hz) without marks, the 1.8-s first measurement with one
// mark, the factory record and 29 s at 1,119 Hz (the rest halved to 2^14 points) with a mark and a
// doubled pulse; and 3: a 199-rpm unit so, its period refined by the most lines (64, up to 212 Hz)
// over the most points two marks are weighed over (47.8 s at 1,372 Hz: 2^15 points of the rest, at
// the bound of the check's sums). Counters as BM_FarMarks's first_s and next_s.
void BM_MarksCannotTell(benchmark::State& state) {
  const auto rate = static_cast<std::int32_t>(state.range(0));
  const auto frames = static_cast<std::int32_t>(state.range(1));
  const auto kind = static_cast<int>(state.range(2));
  Record r;
  r.rate = rate;
  r.signal.assign(static_cast<std::size_t>(frames) * kCh, 0);
  const double turn = (kind == 3 ? 199.0 : 62.0) / 60.0;
  const int k200 = static_cast<int>(std::lround(198.0 / turn));
  for (std::int32_t f = 0; f < frames; ++f) {
    const double t = f / static_cast<double>(rate);
    double v = 100.0 * std::sin(2 * M_PI * k200 * turn * t + 0.3);
    for (int h = 1; h <= 3; ++h) v += 900.0 / h * std::sin(2 * M_PI * h * turn * t + h);
    r.signal[static_cast<std::size_t>(f) * kCh] = static_cast<std::int16_t>(std::lround(v));
    r.signal[static_cast<std::size_t>(f) * kCh + 1] = static_cast<std::int16_t>(std::lround(0.8 * v + 7));
  }
  const double period = rate / turn;
  if (kind >= 1) r.marks.push_back(static_cast<std::int32_t>(std::lround(0.3 * period)));
  if (kind >= 2) r.marks.push_back(static_cast<std::int32_t>(std::lround(0.8 * period)));
  ReadChannels(state, r, frames);
}

BENCHMARK(BM_MarksCannotTell)
    ->Args({1119, 5930, 0})
    ->Args({18182, 32768, 1})
    ->Args({2677, 32768, 2})
    ->Args({1119, 32768, 2})
    ->Args({1372, 65536, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A crowded short record (BM_CrowdedShortRecord/<rate>/<frames>): without marks, 136 steady tones
// 0.45 Hz apart across and beside every transition: 0.1-19.9 Hz, 20.1-39.9 Hz and 190-209.8 Hz, 45
// each, and a 0.55-Hz rope; 40 codes each, phases of a fixed seed. The short record's search for
// parts about each transition meets as many as a record can hold there: on the 1.8-s first
// measurement (18,182 Hz x 32,768 frames; closer than it resolves, 1 / T = 0.55 Hz), and on the
// most points a short record's rest holds (4.49 s at 879 Hz: kept at the record's own rate, just
// under the 4.5 s from which a record's slow edge is read as a long one's), on the 5-s record
// (6,250 Hz x 31,250), on the factory record (2,677 Hz x 32,768, 12.2 s) and on the most points a
// record searched so holds (12.99 s at 879 Hz). Counters as BM_FarMarks's first_s
// and next_s (channel 2: the same tones 0.8 times and 7 codes up), band0..band3 of channel 1.
void BM_CrowdedShortRecord(benchmark::State& state) {
  const auto rate = static_cast<std::int32_t>(state.range(0));
  const auto frames = static_cast<std::int32_t>(state.range(1));
  Record r;
  r.rate = rate;
  r.signal.assign(static_cast<std::size_t>(frames) * kCh, 0);
  std::vector<double> hz = {0.55};
  for (const double from : {0.1, 20.1, 190.0})
    for (int i = 0; i < 45; ++i) hz.push_back(from + 0.45 * i);
  std::uint32_t seed = 2024;
  std::vector<double> phase(hz.size());
  for (double& p : phase) {
    seed = seed * 1664525u + 1013904223u;
    p = 2 * M_PI * (seed >> 8) / 16777216.0;
  }
  for (std::int32_t f = 0; f < frames; ++f) {
    const double t = f / static_cast<double>(rate);
    double v = 0.0;
    for (std::size_t i = 0; i < hz.size(); ++i) v += 40.0 * std::sin(2 * M_PI * hz[i] * t + phase[i]);
    r.signal[static_cast<std::size_t>(f) * kCh] = static_cast<std::int16_t>(std::lround(v));
    r.signal[static_cast<std::size_t>(f) * kCh + 1] = static_cast<std::int16_t>(std::lround(0.8 * v + 7));
  }
  ReadChannels(state, r, frames);
}

BENCHMARK(BM_CrowdedShortRecord)
    ->Args({18182, 32768})
    ->Args({879, 3950})
    ->Args({6250, 31250})
    ->Args({879, 5270})
    ->Args({2677, 32768})
    ->Args({879, 11418})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The check that a bent phase is the unit's speed at its worst (BM_SteadyPartBeside/<rate>/<frames>/
// <marks>): the longest revolution whose phase is followed (256 lines up to 212 Hz: a 49.7-rpm unit,
// 1.21 s a revolution) over records of one to four of them, with marks one or two revolutions apart
// (2 or 3 marks: too few to judge a departure, so the record is swept), its first three harmonics,
// its 241 x at 199.6 Hz and a steady tone 1.5 / T below that line, which raises the line's energy
// along a bent phase (the bend passes the energy test, so the strongest steady part beside is
// looked for and the bend fitted again with it, and the period's trials fit it beside the lines).
// The 1.8-s first measurement (18,182 Hz x 32,768) and the 5-s record (6,250 Hz x 31,250), each
// also at the most points a second the rest keeps (879 Hz: 1,582 and 4,395 frames), and the
// longest record of under 16 of its revolutions at that rate (19.1 s: the most points the part's
// fits read, the strongest lines' neighbourhood then the narrowest). Counters:
// first_s, next_s and peak_mib as BM_FarMarks's (channel 2: the same signal 0.8 times and 7 codes
// up), band0..band3 of channel 1.
void BM_SteadyPartBeside(benchmark::State& state) {
  const auto rate = static_cast<std::int32_t>(state.range(0));
  const auto frames = static_cast<std::int32_t>(state.range(1));
  const auto markCount = static_cast<int>(state.range(2));
  Record r;
  r.rate = rate;
  r.signal.assign(static_cast<std::size_t>(frames) * kCh, 0);
  const double turn = 212.0 / 256.0;  // Hz
  const double seconds = static_cast<double>(frames) / rate;
  const double line = 241.0 * turn, tone = line - 1.5 / seconds;
  for (std::int32_t f = 0; f < frames; ++f) {
    const double t = f / static_cast<double>(rate);
    double v = 300.0 * std::sin(2 * M_PI * line * t + 0.4) + 240.0 * std::sin(2 * M_PI * tone * t + 1.9);
    for (int h = 1; h <= 3; ++h) v += 900.0 / h * std::sin(2 * M_PI * h * turn * t + h);
    r.signal[static_cast<std::size_t>(f) * kCh] = static_cast<std::int16_t>(std::lround(v));
    r.signal[static_cast<std::size_t>(f) * kCh + 1] = static_cast<std::int16_t>(std::lround(0.8 * v + 7));
  }
  const double period = rate / turn;
  for (int m = 0; m < markCount; ++m)
    r.marks.push_back(static_cast<std::int32_t>(std::lround((0.1 + m) * period)));
  ReadChannels(state, r, frames, true);
}

BENCHMARK(BM_SteadyPartBeside)
    ->Args({18182, 32768, 2})
    ->Args({879, 1582, 2})
    ->Args({6250, 31250, 2})
    ->Args({6250, 31250, 3})
    ->Args({879, 4395, 2})
    ->Args({879, 4395, 3})
    ->Args({879, 16800, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A unit's line beside a steady tone on the factory record (BM_FactoryLineBesideATone/<marks>):
// a 138-rpm unit's first five harmonics, its 13 x at 29.94 Hz and a tone 1.96 / T above it, with
// no mark, one, or one a revolution (2; each line then fitted by itself, the line given back to
// the record and read beside the tone); /3: a 66.6-rpm unit (13.6 revolutions, its lines fitted
// jointly) with its 176 x at 195.4 Hz and the tone 1.99 / T below it, a mark a revolution (the
// steady part beside the strongest lines fitted at the period's trials and taken out of the
// lines' points). The engineer's channel of a 32-channel factory record.
// Counters as BM_FarMarks's first_s and next_s, band0..band3 of channel 1.
void BM_FactoryLineBesideATone(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  constexpr std::int32_t kRate = 2677, kFactoryFrames = 32768;
  Record r;
  r.rate = kRate;
  r.signal.assign(static_cast<std::size_t>(kFactoryFrames) * kCh, 0);
  const bool joint = kind == 3;
  const double turn = (joint ? 66.613 : 138.164) / 60.0, line = (joint ? 176.0 : 13.0) * turn;
  const double tone = line + (joint ? -1.99 : 1.96) * kRate / kFactoryFrames;
  for (std::int32_t f = 0; f < kFactoryFrames; ++f) {
    const double t = f / static_cast<double>(kRate);
    double v = 900.0 * std::sin(2 * M_PI * line * t + 0.4) + 1100.0 * std::sin(2 * M_PI * tone * t + 2.0);
    for (int h = 1; h <= 5; ++h) v += 1500.0 / h * std::sin(2 * M_PI * h * turn * t + h);
    r.signal[static_cast<std::size_t>(f) * kCh] = static_cast<std::int16_t>(std::lround(v));
    r.signal[static_cast<std::size_t>(f) * kCh + 1] = static_cast<std::int16_t>(std::lround(0.8 * v + 7));
  }
  const double period = kRate / turn;
  if (kind == 1) r.marks.push_back(static_cast<std::int32_t>(std::lround(0.3 * period)));
  for (double m = 0.3 * period; kind >= 2 && m < kFactoryFrames; m += period)
    r.marks.push_back(static_cast<std::int32_t>(std::lround(m)));
  ReadChannels(state, r, kFactoryFrames);
}

BENCHMARK(BM_FactoryLineBesideATone)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
