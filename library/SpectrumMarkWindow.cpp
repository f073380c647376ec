// Spectrum of one channel over a whole number of revolutions: the mark window, the span and
// layout of its transform, and the one sweep that finishes a real record's spectrum.
#include "SpectrumMarkWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "BandRotation.h"
#include "PhaseMarks.h"
#include "Spectrum.h"
#include "FftEngine.h"
#include "VectorClones.h"
#include "ShareCrew.h"
#include "common/analysiswindow.h"
#include "common/rounding.h"

using kelvora::kChannels;
using kelvora::kMaxFrames;

namespace kelvora {
namespace {

// Left by the last FindMarkWindow call of this thread: spectra and volume
// fields are taken on the interface thread and on workers at once.
thread_local MarkWindow t_markWindow;

// Channel types whose mean is never removed: phase marker, pressure,
// displacement, power, parameters, accelerometer model.
bool KeepsMean(std::int32_t type) {
  return type == 3 || type == 6 || type == 8 || type == 9 || type == 13 || type == 16;
}

// A stray pulse lies within half a revolution of a true mark: a mark nearer its neighbour than
// this share of the marks' revolution, and off their line, is one.
constexpr double kStrayNearShare = 0.6;

// The revolution the marks give (the volume field's bands read the rotation by the same rule),
// kept for the marks this thread last chose a window from: the window is chosen again for every
// spectrum, zero code and volume field, over the same marks mostly.
struct MarksRevolution {
  std::vector<std::int32_t> marks;
  bands::Revolution revolution;
};
thread_local MarksRevolution t_marksRevolution;

const bands::Revolution& RevolutionOf(std::int32_t count, const std::int32_t* marks) {
  MarksRevolution& held = t_marksRevolution;
  const auto size = static_cast<std::size_t>(count);
  if (held.marks.size() != size || !std::equal(marks, marks + count, held.marks.begin())) {
    held.marks.assign(marks, marks + count);
    held.revolution = bands::RevolutionOfMarks(std::numeric_limits<std::int64_t>::max(), count, marks);
  }
  return held.revolution;
}

// Whether mark i is a stray pulse: off the line of revolutions the marks give (not one it was
// drawn through) and nearer a neighbouring mark than kStrayNearShare of a revolution. A window
// from or to it would hold a part of a revolution (a few frames, next to a doubled pulse).
bool StrayMark(std::int32_t i, std::int32_t count, const std::int32_t* marks, const bands::Revolution& rev) {
  if (!rev.found || !(rev.period > 0.0)) return false;
  if (std::binary_search(rev.kept.begin(), rev.kept.end(), std::int64_t{marks[i]})) return false;
  const double near = kStrayNearShare * rev.period;
  return (i > 0 && std::fabs(static_cast<double>(marks[i]) - marks[i - 1]) < near) ||
         (i + 1 < count && std::fabs(static_cast<double>(marks[i + 1]) - marks[i]) < near);
}

}  // namespace

std::int32_t FindMarkWindow(std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t selectBegin,
                            std::int32_t selectEnd, std::int32_t markCount, const std::int32_t* marks) {
  // The selection's part inside the view, or the view (never a window
  // whose end lies before its start because a selection lies outside it).
  const AnalysisFrames frames = AnalysisFramesOf(viewBegin, viewEnd, selectBegin, selectEnd);
  const std::int32_t lo = frames.begin;
  const std::int32_t hi = frames.end;
  const std::int32_t count = marks == nullptr ? 0 : std::clamp<std::int32_t>(markCount, 0, kMaxMarks);

  // Marks that are stray pulses never bound the window (the revolution is read only when a mark
  // lies in the view).
  const bands::Revolution* rev = nullptr;
  auto stray = [&](std::int32_t i) {
    if (rev == nullptr) rev = &RevolutionOf(count, marks);
    return StrayMark(i, count, marks, *rev);
  };
  bool paired = false;
  for (std::int32_t i = 0; i < count && !paired; ++i) {
    if (marks[i] < lo || marks[i] >= hi || stray(i)) continue;
    for (std::int32_t j = count - 1; j >= 0; --j) {
      if (marks[j] <= hi && marks[j] > lo && !stray(j)) {
        t_markWindow.begin = marks[i];
        t_markWindow.end = marks[j];
        t_markWindow.firstMark = i;
        t_markWindow.lastMark = j;
        // Its revolutions: the marks from i to j, strays between them left out.
        t_markWindow.turns.clear();
        for (std::int32_t k = i; k <= j; ++k)
          if (k == i || k == j || !stray(k)) t_markWindow.turns.push_back(k);
        t_markWindow.revolutions = static_cast<std::int32_t>(t_markWindow.turns.size()) - 1;
        paired = true;
        break;
      }
    }
  }
  if (!paired || t_markWindow.begin >= t_markWindow.end || t_markWindow.revolutions < 1) {
    t_markWindow.begin = lo;
    t_markWindow.end = hi;
    t_markWindow.revolutions = 1;
    t_markWindow.turns.clear();
    paired = false;
  }
  t_markWindow.paired = paired;
  return 0;
}

const MarkWindow& CurrentMarkWindow() { return t_markWindow; }

SpectrumLayout LayOutSpectrum(std::int64_t w0, std::int64_t w1, std::int64_t frames, std::int64_t maxLength,
                              std::int32_t fftSize, std::int64_t room) {
  // Frames W0..W1 one for one (a window from frame 0, a mark at the very
  // first frame, reads frame 0, which does not exist when counting from 1,
  // as frame 1): all of them when the FFT size takes them, else the first
  // block of them.
  static_cast<void>(maxLength);
  SpectrumLayout out;
  const std::int64_t windowLength = w1 - w0 + 1;
  if (fftSize <= 0 || frames < 1) return out;
  if (w0 >= 1 ? windowLength <= 16 : windowLength < 1) return out;
  out.copies = true;
  const std::int64_t within = std::min(windowLength, room);
  out.points = within <= fftSize ? within : fft::TransformPoints(within, fftSize);
  out.resampled = out.points;
  return out;
}

std::int64_t LastSpectrumFrame(const MarkWindow& window) {
  return window.paired ? std::int64_t{window.end} - 1 : window.end;
}

namespace {

// Whether the transform takes the whole copy of the frames W0..W1.
bool TransformedWhole(std::int64_t w0, std::int64_t w1, std::int64_t frames, std::int64_t maxLength,
                      std::int32_t fftSize, std::int64_t room) {
  const SpectrumLayout layout = LayOutSpectrum(w0, w1, frames, maxLength, fftSize, room);
  return layout.copies && layout.points > 0 && layout.points == w1 - w0 + 1;
}

std::int64_t RoomOf(std::int32_t n) {
  return std::max<std::int64_t>({std::int64_t{n}, std::int64_t{kMaxFrames} / 2, 0});
}

}  // namespace

SpectrumSpan SpanOfSpectrum(const MarkWindow& window, const std::int32_t* marks, std::int64_t frames,
                            std::int64_t maxLength, std::int32_t fftSize, std::int64_t room) {
  SpectrumSpan span{window, true};
  if (!window.paired || marks == nullptr ||
      TransformedWhole(window.begin, LastSpectrumFrame(window), frames, maxLength, fftSize, room))
    return span;
  // The block holds part of the window: as many whole revolutions from the
  // first mark as it takes whole.
  const std::vector<std::int32_t>& turns = window.turns;
  std::int32_t fit = 0;
  while (fit < window.revolutions && static_cast<std::size_t>(fit) + 1 < turns.size() &&
         TransformedWhole(marks[turns[0]], std::int64_t{marks[turns[static_cast<std::size_t>(fit) + 1]]} - 1,
                          frames, maxLength, fftSize, room))
    ++fit;
  if (fit == 0) {
    span.wholeRevolutions = false;
    return span;
  }
  span.window.lastMark = turns[static_cast<std::size_t>(fit)];
  span.window.end = marks[span.window.lastMark];
  span.window.revolutions = fit;
  span.window.turns.resize(static_cast<std::size_t>(fit) + 1);
  return span;
}

SpectrumSpan SpectrumSpanOf(const MarkWindow& window, const std::int32_t* marks, std::int32_t n,
                            std::int32_t fftSize) {
  return SpanOfSpectrum(window, marks, std::min<std::int64_t>(n, kMaxFrames), kMaxFrames, fftSize, RoomOf(n));
}

SpectrumLayout SpectrumLayoutOf(std::int64_t w0, std::int64_t w1, std::int32_t n, std::int32_t fftSize) {
  const std::int64_t frames = std::min<std::int64_t>(n, kMaxFrames);
  return LayOutSpectrum(w0, w1, frames, kMaxFrames, fftSize, RoomOf(n));
}

std::int32_t RevolutionsOf(const SpectrumSpan& span) {
  if (!span.window.paired) return -1;
  return span.wholeRevolutions ? span.window.revolutions : 0;
}

double CoveredFrames(std::int64_t windowLength, const SpectrumLayout& layout) {
  if (layout.points <= 0) return static_cast<double>(windowLength);
  return static_cast<double>(layout.points);
}

}  // namespace kelvora

namespace {

// True when x[0..count) holds only +0.0 (all bits clear).
KELVORA_CLONES bool AllZero(const double* x, std::int64_t count) {
  std::uint64_t bits = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    std::uint64_t b;
    std::memcpy(&b, x + i, sizeof b);
    bits |= b;
  }
  return bits == 0;
}

// Sets x[from..to) to 0 (nothing when to <= from), writing only the runs that are not all zero
// already (most are, after a call with much the same window).
void ClearRange(double* x, std::int64_t from, std::int64_t to) {
  constexpr std::int64_t kRun = 512;  // doubles, 4 KB
  for (std::int64_t begin = from; begin < to; begin += kRun) {
    const std::int64_t end = std::min(begin + kRun, to);
    if (!AllZero(x + begin, end - begin))
      std::memset(x + begin, 0, static_cast<std::size_t>(end - begin) * sizeof(double));
  }
}

// Point i of the window's copy: natural order from `packed` on, below it
// the pairs of the real transform (point 2j in re[j], 2j + 1 in im[j]).
void PutPoint(double* re, double* im, std::int64_t packed, std::int64_t i, double x) {
  if (i >= packed)
    re[i] = x;
  else if ((i & 1) != 0)
    im[i / 2] = x;
  else
    re[i / 2] = x;
}

// The sum of the codes of frames from..to (counted from 1, reads clamped
// to the record's frames 1..frames); for to < from the negative sum of
// frames to + 1..from - 1, so that Sum(a, b) + Sum(b + 1, c) = Sum(a, c)
// whatever the order of a, b and c.
std::int64_t SignedSum(const std::int16_t* column, std::int64_t frames, std::int64_t from, std::int64_t to) {
  auto at = [column, frames](std::int64_t f) {
    return column[(std::clamp<std::int64_t>(f, 1, frames) - 1) * kChannels];
  };
  std::int64_t sum = 0;
  if (to >= from) {
    for (std::int64_t f = from; f <= to; ++f) sum += at(f);
  } else {
    for (std::int64_t f = to + 1; f <= from - 1; ++f) sum -= at(f);
  }
  return sum;
}

// Whole pairs of the real transform from the codes of 8 * quarter frames
// (`from`: the first one's), pairs j + k * quarter for jFrom <= j < jTo
// and k < 4, and the sum of their codes; the four quarters read side by side.
std::int64_t ReadPairs(const std::int16_t* from, std::size_t quarter, std::size_t jFrom, std::size_t jTo,
                       double* re, double* im) {
  std::int64_t sum = 0;
  for (std::size_t j = jFrom; j < jTo; ++j)
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t m = j + k * quarter;
      const std::int16_t a = from[2 * m * kChannels], b = from[(2 * m + 1) * kChannels];
      re[m] = a;
      im[m] = b;
      sum += a + b;
    }
  return sum;
}

// The sum of the codes of frames meanFrom..meanTo from `sum`, that of the
// `count` frames from `first` on (the frames outside them read on their
// own; reads clamped as SignedSum's).
std::int64_t MeanSum(const std::int16_t* column, std::int64_t frames, std::int64_t first, std::int64_t count,
                     std::int64_t sum, std::int64_t meanFrom, std::int64_t meanTo) {
  if (count <= 0) return SignedSum(column, frames, meanFrom, meanTo);
  // Sum(meanFrom, meanTo) =
  // Sum(first, last) - Sum(first, meanFrom - 1) + Sum(last + 1, meanTo).
  const std::int64_t last = first + count - 1;
  return sum - SignedSum(column, frames, first, meanFrom - 1) + SignedSum(column, frames, last + 1, meanTo);
}

// The copy of `count` frames from frame `first` on (counted from 1, reads
// clamped to the record's frames 1..frames; `column` is the channel's code
// of frame 1), each point placed by PutPoint, and the sum of the codes of
// frames meanFrom..meanTo, both in one pass over the copied frames (the
// frames of the mean outside them are read on their own).
std::int64_t ReadWindow(const std::int16_t* column, std::int64_t frames, std::int64_t first,
                        std::int64_t count, std::int64_t packed, bool mean, std::int64_t meanFrom,
                        std::int64_t meanTo, double* re, double* im) {
  std::int64_t sum = 0;
  if (count > 0 && first >= 1 && first + count - 1 <= frames) {
    const std::int16_t* from = column + (first - 1) * kChannels;
    if (packed == count && count % 8 == 0) {
      sum = ReadPairs(from, static_cast<std::size_t>(count) / 8, 0, static_cast<std::size_t>(count) / 8, re,
                      im);
    } else {
      for (std::int64_t i = 0; i < count; ++i) {
        const std::int16_t code = from[i * kChannels];
        PutPoint(re, im, packed, i, code);
        sum += code;
      }
    }
  } else if (count > 0) {
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int16_t code = column[(std::clamp<std::int64_t>(first + i, 1, frames) - 1) * kChannels];
      PutPoint(re, im, packed, i, code);
      sum += code;
    }
  }
  if (!mean) return 0;
  return MeanSum(column, frames, first, count, sum, meanFrom, meanTo);
}

// The upper half of a real record's spectrum of `length` lines from its
// lower half (re[length - k] = re[k], im[length - k] = -im[k], 0 < k < H;
// lines 0 and H already in place), and the copies of lines 0..copies-1
// (at most `length`) made on the way.
KELVORA_CLONES void MirrorSpectrum(double* re, double* im, std::size_t length, double* reCopy, double* imCopy,
                                   std::size_t copies) {
  const std::size_t half = length / 2;
  copies = std::min(copies, length);
  std::memcpy(reCopy, re, std::min(copies, half + 1) * sizeof(double));
  std::memcpy(imCopy, im, std::min(copies, half + 1) * sizeof(double));
  // Upper lines below `copies`: u = length - k < copies for k > length - copies.
  const std::size_t copiedFrom = copies > half + 1 ? length - copies + 1 : half;
  for (std::size_t k = 1; k < copiedFrom; ++k) {
    re[length - k] = re[k];
    im[length - k] = -im[k];
  }
  for (std::size_t k = copiedFrom; k < half; ++k) {
    const double r = re[k], i = -im[k];
    re[length - k] = r;
    im[length - k] = i;
    reCopy[length - k] = r;
    imCopy[length - k] = i;
  }
}

typedef double V4 __attribute__((vector_size(32)));

// re[length - k] = re[k], im[length - k] = -im[k] for k = from..to-1
// (0 < from, to <= length / 2): the upper lines of a real record's spectrum
// from the lower ones.
KELVORA_CLONES void MirrorLines(double* re, double* im, std::size_t length, std::size_t from,
                                std::size_t to) {
  std::size_t k = from;
  for (; k + 4 <= to; k += 4) {
    // Lines k..k+3 go to length-k-3..length-k, in reverse.
    V4 r, i;
    std::memcpy(&r, re + k, sizeof r);
    std::memcpy(&i, im + k, sizeof i);
    r = __builtin_shufflevector(r, r, 3, 2, 1, 0);
    i = -__builtin_shufflevector(i, i, 3, 2, 1, 0);
    std::memcpy(re + length - k - 3, &r, sizeof r);
    std::memcpy(im + length - k - 3, &i, sizeof i);
  }
  for (; k < to; ++k) {
    re[length - k] = re[k];
    im[length - k] = -im[k];
  }
}

// The spectrum of a real record of `length` points (even) after
// fft::RealForwardStart (lines 0, H/2 when H is even, and H in place,
// H = length / 2)
// finished in one sweep: a few pairs of lines k and H - k at a time are
// split, and while they sit in the level-1 cache their conjugates go to the
// upper half (MirrorSpectrum), lines below `copies` (at most H + 1) to the
// copies and lines 1..H-1 to the amplitudes (AccountSpectr with the factor
// given). Returns the largest amplitude.
double FinishRealSpectrum(double* re, double* im, std::size_t length, double* reCopy, double* imCopy,
                          std::size_t copies, double factor, double* amplitude, bool shared) {
  constexpr std::size_t kPairs = 256;
  // Pairs k, H - k for 1 <= k < pairsEnd; with H even, line H/2 alone.
  const std::size_t half = length / 2, pairsEnd = kelvora::fft::RealSplitEnd(length);
  // Lines from..to-1, once split: copies, upper half, amplitudes (their
  // largest into `largest`).
  auto lines = [&](std::size_t from, std::size_t to, double& largest) {
    if (from >= to) return;
    if (from < copies) {
      const std::size_t end = std::min(to, copies);
      std::memcpy(reCopy + from, re + from, (end - from) * sizeof(double));
      std::memcpy(imCopy + from, im + from, (end - from) * sizeof(double));
    }
    MirrorLines(re, im, length, from, to);
    largest = std::max(largest, kelvora::AmplitudeLines(re + from, im + from, factor, amplitude + from - 1,
                                                        static_cast<std::int32_t>(to - from)));
  };
  if (copies > 0) {
    reCopy[0] = re[0];
    imCopy[0] = im[0];
  }
  if (copies > half) {
    reCopy[half] = re[half];
    imCopy[half] = im[half];
  }
  // Each run of kPairs pairs touches lines of its own only, so runs go in
  // shares (kRunsPerShare each) to the library's crew when `shared`: the
  // lines are the same bits whoever splits them, and the largest amplitude
  // the largest of the shares' largest.
  constexpr std::size_t kRunsPerShare = 32;
  const std::size_t runs = pairsEnd > 1 ? (pairsEnd - 1 + kPairs - 1) / kPairs : 0;
  const std::size_t shares = (runs + kRunsPerShare - 1) / kRunsPerShare;
  std::vector<double> largestOf(shares, 0.0);
  auto share = [&](std::size_t s) {
    const std::size_t endRun = std::min(runs, (s + 1) * kRunsPerShare);
    for (std::size_t run = s * kRunsPerShare; run < endRun; ++run) {
      const std::size_t from = 1 + run * kPairs;
      const std::size_t to = std::min(from + kPairs, pairsEnd);
      kelvora::fft::RealForwardSplit(re, im, length, from, to);
      lines(from, to, largestOf[s]);
      lines(half - to + 1, half - from + 1, largestOf[s]);
    }
  };
  if (shared && shares > 1)
    kelvora::ShareOut(shares, share);
  else
    for (std::size_t s = 0; s < shares; ++s) share(s);
  double largest = 0.0;
  for (const double l : largestOf) largest = std::max(largest, l);
  if (half % 2 == 0) lines(half / 2, half / 2 + 1, largest);
  return largest;
}

// A part x[from..to) of a work array to be left cleared.
struct Cleared {
  double* x;
  std::int64_t from, to;
};

// ReadPairs of all 8 * quarter frames from `from` on, and ClearRange of each of `clears`, shared
// out with the library's crew. Returns the sum of the frames' codes.
std::int64_t ReadPairsAndClear(const std::int16_t* from, std::size_t quarter, double* re, double* im,
                               const std::vector<Cleared>& clears) {
  constexpr std::size_t kReadShare = 4096;      // pairs of each quarter: 32,768 frames a share
  constexpr std::int64_t kClearShare = 131072;  // doubles: 1 MiB a share
  const std::size_t reads = (quarter + kReadShare - 1) / kReadShare;
  std::vector<Cleared> pieces;
  for (const Cleared& c : clears)
    for (std::int64_t begin = c.from; begin < c.to; begin += kClearShare)
      pieces.push_back({c.x, begin, std::min(c.to, begin + kClearShare)});
  std::vector<std::int64_t> sums(reads, 0);
  auto share = [&](std::size_t i) {
    if (i < reads) {
      sums[i] = ReadPairs(from, quarter, i * kReadShare, std::min(quarter, (i + 1) * kReadShare), re, im);
    } else {
      const Cleared& c = pieces[i - reads];
      ClearRange(c.x, c.from, c.to);
    }
  };
  kelvora::ShareOut(reads + pieces.size(), share);
  std::int64_t sum = 0;
  for (const std::int64_t v : sums) sum += v;
  return sum;
}

// Windows of at least this many frames go through the shared steps; a shorter one is done sooner
// by the calling thread alone.
constexpr std::int64_t kSharedMinLength = std::int64_t{1} << 18;

// Transforms shorter than this take the complex FFT.
constexpr std::int64_t kRealMinLength = 16;

// Whether a channel's zero code is its mean code: remove mean asked, a type that does not keep
// its mean, and a frame in the mark window.
bool ZeroCodeIsMean(std::uint8_t removeMean, std::int32_t type, bool windowHasFrames) {
  return removeMean != 0 && !kelvora::KeepsMean(type) && windowHasFrames;
}

// The zero code: the mean of the window's `count` codes (their sum `sum`, truncated toward zero)
// when it is the mean, else 0.
std::int32_t ZeroCode(bool isMean, std::int64_t sum, std::int64_t count) {
  return isMean ? static_cast<std::int32_t>(sum / count) : 0;
}

}  // namespace

KELVORA_API std::int32_t AccountZeroCodes(std::int32_t selectBegin, std::int32_t selectEnd,
                                          std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t n,
                                          const std::int16_t* signal, const std::int32_t* enabled,
                                          const std::int32_t* types, std::uint8_t removeMean,
                                          std::int32_t markCount, const std::int32_t* marks,
                                          std::int32_t* zeroCodes) {
  if (enabled == nullptr || zeroCodes == nullptr) return 0;
  kelvora::FindMarkWindow(viewBegin, viewEnd, selectBegin, selectEnd, markCount, marks);
  const kelvora::MarkWindow& window = kelvora::CurrentMarkWindow();
  const std::int64_t frames = std::min<std::int64_t>(n, kMaxFrames);
  // The frames of the mean as AccountSpectrFull reads them: the window
  // shifted on by one, reads clamped to the record's frames 1..frames.
  const std::int64_t from = std::int64_t{window.begin} + 1, to = std::int64_t{window.end} + 1;
  const bool frame = signal != nullptr && frames >= 1 && to >= from;
  std::array<std::int64_t, kChannels> sums{};
  if (frame && removeMean != 0) {
    // Reads before frame 1 read frame 1, reads beyond the record its last.
    const std::int64_t inFrom = std::clamp<std::int64_t>(from, 1, frames + 1);
    const std::int64_t inTo = std::clamp<std::int64_t>(to, 0, frames);
    const std::int64_t below = std::max<std::int64_t>(std::min<std::int64_t>(to, 0) - from + 1, 0);
    const std::int64_t above = std::max<std::int64_t>(to - std::max<std::int64_t>(from, frames + 1) + 1, 0);
    for (std::int64_t f = inFrom; f <= inTo; ++f) {
      const std::int16_t* row = signal + (f - 1) * kChannels;
      for (std::int32_t c = 0; c < kChannels; ++c) sums[static_cast<std::size_t>(c)] += row[c];
    }
    for (std::int32_t c = 0; c < kChannels; ++c) {
      sums[static_cast<std::size_t>(c)] += below * signal[c] + above * signal[(frames - 1) * kChannels + c];
    }
  }
  for (std::int32_t c = 0; c < kChannels; ++c) {
    if (enabled[c] == 0) continue;
    const std::int32_t type = types != nullptr ? types[c] : 0;
    zeroCodes[c] =
        ZeroCode(ZeroCodeIsMean(removeMean, type, frame), sums[static_cast<std::size_t>(c)], to - from + 1);
  }
  return 0;
}

KELVORA_API std::int32_t AccountSpectrFull(
    double* re, double* im, double* reCopy, double* imCopy, double* amplitude, std::int32_t selectBegin,
    std::int32_t selectEnd, std::int32_t viewBegin, std::int32_t viewEnd, std::int32_t maxLength,
    std::int32_t n, const std::int16_t* signal, std::int32_t channel, std::int32_t* zeroCodes,
    const std::int32_t* types, std::uint8_t removeMean, std::int32_t fftSize, double* freqStep,
    std::int32_t rate, std::int32_t* lines, std::int32_t* maximum, const float* sensitivities,
    std::int32_t markCount, const std::int32_t* marks, std::uint8_t compute, std::int32_t* revolutions) {
  if (revolutions != nullptr) *revolutions = -1;
  if (re == nullptr || im == nullptr || reCopy == nullptr || imCopy == nullptr || amplitude == nullptr)
    return 0;
  // n is both the number of frames in the record and the declared length of
  // the four work arrays, which hold at least max(n, maxLength / 2)
  // elements and the amplitudes half of that. Nothing is written beyond
  // that room.
  // Arrays 1 to 4 (n elements each) and the first n / 2 amplitudes come
  // back cleared wherever nothing else is written.
  const std::int64_t room = std::max<std::int64_t>({std::int64_t{n}, std::int64_t{maxLength} / 2, 0});
  const std::int64_t cleared = std::max<std::int32_t>(n, 0);
  auto clearAll = [&] {
    ClearRange(re, 0, cleared);
    ClearRange(im, 0, cleared);
    ClearRange(reCopy, 0, cleared);
    ClearRange(imCopy, 0, cleared);
    ClearRange(amplitude, 0, cleared / 2);
  };

  kelvora::FindMarkWindow(viewBegin, viewEnd, selectBegin, selectEnd, markCount, marks);
  const kelvora::MarkWindow& window = kelvora::CurrentMarkWindow();

  if (signal == nullptr || channel < 1 || channel > kChannels) {
    clearAll();
    return 0;
  }
  const std::int32_t ch = channel - 1;
  // Frames that exist: 1..frames (counted from 1).
  const std::int64_t frames = std::min<std::int64_t>(n, kMaxFrames);
  // The mean is taken over the whole mark window, the spectrum over the
  // whole revolutions of it that the block holds: from the first mark up to
  // the frame before the last (without marks, the window's frames).
  const kelvora::SpectrumSpan span = kelvora::SpanOfSpectrum(window, marks, frames, maxLength, fftSize, room);
  const std::int64_t meanFrom = window.begin, meanTo = window.end;
  const std::int64_t w0 = span.window.begin;
  const std::int64_t w1 = kelvora::LastSpectrumFrame(span.window);

  // Zero code: the mean code over the mark window's frames W0..W1 counted
  // from 0 (that is, the window shifted on by one frame), reads clamped to
  // the record, the sum kept in 64 bits. An empty window or record gives 0.
  const std::int32_t type = types != nullptr ? types[ch] : 0;
  const bool mean = ZeroCodeIsMean(removeMean, type, frames >= 1 && meanTo >= meanFrom);

  // The frames transformed: the span's, one for one, at their own length
  // (any length), or the first block of them when the FFT size is shorter.
  const std::int64_t windowLength = w1 - w0 + 1;
  const kelvora::SpectrumLayout layout = kelvora::LayOutSpectrum(w0, w1, frames, maxLength, fftSize, room);
  const bool copies = layout.copies;
  const std::int64_t transformed = layout.points;

  // A real record of an even length of 16 points or more goes through the
  // real transform, the copy then laid out as its pairs (point 2j in
  // re[j], point 2j + 1 in im[j]); any other through the complex one.
  const bool real = copies && compute != 0 && transformed >= kRealMinLength && transformed % 2 == 0;
  const std::int64_t packed = real ? transformed : 0;
  const std::int64_t wanted = copies ? transformed : 0;
  // The lines (see below), the copies of the first `lines` parts and the
  // amplitudes 0..H-2 (AccountSpectr's, H = points / 2).
  const std::int64_t lineCount =
      transformed > 0 ? transformed / 2 : std::min<std::int64_t>(fftSize, windowLength) / 2;
  const std::int64_t copied = std::min(lineCount, room);
  const std::int64_t amplitudes = std::max<std::int64_t>(transformed / 2 - 1, 0);
  // Copies and amplitudes all of lower lines of a real transform.
  const bool lower = real && copied <= transformed / 2 + 1 && amplitudes == transformed / 2 - 1;
  // A long window wholly inside the record, the usual case, goes in shares
  // to the library's crew: its read together with the clearing of the
  // arrays' parts that nothing else writes, and the finishing of the lines.
  const bool shared = lower && transformed >= kSharedMinLength && transformed % 8 == 0 && w0 >= 1 &&
                      w0 + transformed - 1 <= frames;
  std::int64_t sum = 0;
  if (shared) {
    const std::int16_t* column = signal + ch;
    const std::vector<Cleared> clears = {{re, transformed, cleared},
                                         {im, transformed, cleared},
                                         {reCopy, copied, cleared},
                                         {imCopy, copied, cleared},
                                         {amplitude, amplitudes, cleared / 2}};
    sum = ReadPairsAndClear(column + (w0 - 1) * kChannels, static_cast<std::size_t>(transformed) / 8, re, im,
                            clears);
    sum = mean ? MeanSum(column, frames, w0, transformed, sum, meanFrom + 1, meanTo + 1) : 0;
  } else if (mean || wanted > 0) {
    sum = ReadWindow(signal + ch, frames, w0, wanted, packed, mean, meanFrom + 1, meanTo + 1, re, im);
  }
  const std::int32_t zero = ZeroCode(mean, sum, meanTo - meanFrom + 1);
  if (zeroCodes != nullptr) zeroCodes[ch] = zero;

  if (!copies) {
    clearAll();
    return 0;
  }

  // The lines are those of the transformed frames: line k is k cycles over
  // them, so the step is the rate over their count. With a block at least
  // the span that is the whole span (L0 / 2 lines), whole revolutions
  // whenever the window runs from mark to mark; a shorter block (a window
  // without marks, or not one revolution within the block) holds its first
  // frames.
  const double covered = kelvora::CoveredFrames(windowLength, layout);
  if (freqStep != nullptr) *freqStep = static_cast<double>(rate) / covered;
  // Over marks the spectrum holds its revolutions' rotation line, or, with
  // not one of them within the block, none.
  if (revolutions != nullptr) *revolutions = kelvora::RevolutionsOf(span);
  if (lines != nullptr) *lines = static_cast<std::int32_t>(lineCount);

  if (!shared) ClearRange(re, transformed, cleared);
  if (compute == 0) {
    ClearRange(im, 0, cleared);
    ClearRange(reCopy, 0, cleared);
    ClearRange(imCopy, 0, cleared);
    ClearRange(amplitude, 0, cleared / 2);
    return 0;
  }
  const auto points = static_cast<std::int32_t>(transformed);
  const std::int32_t lineHalf = points / 2;
  const float sensitivity = sensitivities != nullptr ? sensitivities[ch] : 1.0f;
  std::int64_t made = 0;  // copies made with the spectrum
  bool measured = false;  // amplitudes and maximum given
  if (real) {
    // The full spectrum of the `transformed` points: the lower half from
    // the real transform, the upper half its conjugates.
    if (!shared) ClearRange(im, transformed, cleared);
    const auto length = static_cast<std::size_t>(transformed);
    const std::size_t half = length / 2;
    re[half] = lower ? kelvora::fft::RealForwardStart(re, im, length, shared)
                     : kelvora::fft::RealForward(re, im, length);
    im[half] = 0.0;
    if (lower) {
      // The usual case: copies and amplitudes all of lower lines.
      const double largest = FinishRealSpectrum(
          re, im, length, reCopy, imCopy, static_cast<std::size_t>(copied),
          kelvora::AmplitudeFactor(points, lineHalf, sensitivity, type), amplitude, shared);
      if (maximum != nullptr) *maximum = kelvora::FixLng(largest);
      made = copied;
      measured = true;
    } else {
      MirrorSpectrum(re, im, length, reCopy, imCopy, static_cast<std::size_t>(copied));
      made = std::min(copied, transformed);
    }
  } else {
    // The transform's imaginary input is zero.
    ClearRange(im, 0, std::max(cleared, transformed));
    kelvora::fft::TransformAnyLength(re, im, static_cast<std::size_t>(transformed), false);
  }
  // The copies not made yet (those of the upper half of a real transform's
  // spectrum made with it).
  std::memcpy(reCopy + made, re + made,
              static_cast<std::size_t>(std::max<std::int64_t>(copied - made, 0)) * sizeof(double));
  std::memcpy(imCopy + made, im + made,
              static_cast<std::size_t>(std::max<std::int64_t>(copied - made, 0)) * sizeof(double));
  if (!shared) {
    ClearRange(reCopy, copied, cleared);
    ClearRange(imCopy, copied, cleared);
    ClearRange(amplitude, amplitudes, cleared / 2);
  }
  if (!measured) AccountSpectr(re, im, amplitude, points, sensitivity, type, maximum, points);
  // A negative sensitivity turns the signal over: the copies are the lines
  // of the channel's own signal, each phase turned by 180 degrees (the
  // amplitudes, magnitudes, stay as they are).
  if (sensitivity < 0.0f)
    for (std::int64_t k = 0; k < copied; ++k) {
      reCopy[k] = -reCopy[k];
      imCopy[k] = -imCopy[k];
    }
  return 0;
}
