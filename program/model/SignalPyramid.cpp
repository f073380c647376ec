#include "model/SignalPyramid.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/channeltype.h"
#include "common/rounding.h"
#include "common/transpose.h"
#include "model/base/DrawingCrew.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kLanes = kChannelCount;
constexpr int kBlockFrames = 16;                     // frames of a level-1 block
constexpr std::int64_t kChunkFrames = 16 * 16 * 16;  // one level-3 block, built as a unit
// A rebuild or query of this many frames or more is shared out between
// the drawing crew and its caller, chunk by chunk or run of columns by run.
constexpr std::int64_t kParallelFrames = std::int64_t{1} << 17;
constexpr double kCodeStepMv = 1.25;  // one code at gain code 0, mV
// The 32 channel lanes of a frame or of one half of an entry, held in
// registers.
#if defined(__SSE2__)
struct Lanes {
  __m128i a, b, c, d;
  static __m128i At(const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Lanes Load(const std::int16_t* p) { return {At(p), At(p + 8), At(p + 16), At(p + 24)}; }
  static Lanes Fill(std::int16_t x) {
    const __m128i v = _mm_set1_epi16(x);
    return {v, v, v, v};
  }
  void Max(const std::int16_t* p) {
    a = _mm_max_epi16(a, At(p));
    b = _mm_max_epi16(b, At(p + 8));
    c = _mm_max_epi16(c, At(p + 16));
    d = _mm_max_epi16(d, At(p + 24));
  }
  void Min(const std::int16_t* p) {
    a = _mm_min_epi16(a, At(p));
    b = _mm_min_epi16(b, At(p + 8));
    c = _mm_min_epi16(c, At(p + 16));
    d = _mm_min_epi16(d, At(p + 24));
  }
  void Max(const Lanes& o) {
    a = _mm_max_epi16(a, o.a);
    b = _mm_max_epi16(b, o.b);
    c = _mm_max_epi16(c, o.c);
    d = _mm_max_epi16(d, o.d);
  }
  void Min(const Lanes& o) {
    a = _mm_min_epi16(a, o.a);
    b = _mm_min_epi16(b, o.b);
    c = _mm_min_epi16(c, o.c);
    d = _mm_min_epi16(d, o.d);
  }
  void Store(std::int16_t* p) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 24), d);
  }
  // Past the caches, to a 16-byte aligned p: for what is not read back soon.
  void Stream(std::int16_t* p) const {
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(p + 8), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(p + 24), d);
  }
  // The streamed stores reach memory before any store after this.
  static void Fence() { _mm_sfence(); }
};
#else
struct Lanes {
  std::int16_t v[kLanes];
  static Lanes Load(const std::int16_t* p) {
    Lanes l;
    std::copy_n(p, kLanes, l.v);
    return l;
  }
  static Lanes Fill(std::int16_t x) {
    Lanes l;
    std::fill_n(l.v, kLanes, x);
    return l;
  }
  void Max(const std::int16_t* p) {
    for (int i = 0; i < kLanes; ++i) v[i] = std::max(v[i], p[i]);
  }
  void Min(const std::int16_t* p) {
    for (int i = 0; i < kLanes; ++i) v[i] = std::min(v[i], p[i]);
  }
  void Max(const Lanes& o) { Max(o.v); }
  void Min(const Lanes& o) { Min(o.v); }
  void Store(std::int16_t* p) const { std::copy_n(v, kLanes, p); }
  void Stream(std::int16_t* p) const { Store(p); }
  static void Fence() {}
};
#endif

// An entry, what a level holds per block: 32 largest codes, then 32
// smallest.
constexpr std::int64_t kEntry = 2 * kLanes;

// The suffix extremes of children c0..c1 - 1 of one parent (their own
// entries side by side at `own`) into `suffix`, from the last child back;
// kStream writes them past the caches.
template <bool kStream>
void WriteSuffixes(const std::int16_t* own, std::int16_t* suffix, std::int64_t c0, std::int64_t c1) {
  Lanes hi = Lanes::Load(own + (c1 - 1) * kEntry);
  Lanes lo = Lanes::Load(own + (c1 - 1) * kEntry + kLanes);
  for (std::int64_t c = c1 - 1;;) {
    if constexpr (kStream) {
      hi.Stream(suffix + c * kEntry);
      lo.Stream(suffix + c * kEntry + kLanes);
    } else {
      hi.Store(suffix + c * kEntry);
      lo.Store(suffix + c * kEntry + kLanes);
    }
    if (c-- == c0) break;
    hi.Max(own + c * kEntry);
    lo.Min(own + c * kEntry + kLanes);
  }
}

// Blocks of `level` (0 = single frames) over the first `frames` positions.
std::int64_t BlockCount(int level, std::int64_t frames) {
  const int shift = SignalPyramid::kBlockShift * level;
  return (frames + (std::int64_t{1} << shift) - 1) >> shift;
}

// Blocks a level's ring holds: those of the whole buffer and one parent's
// more (a scrolled history's frames reach into one block more at each
// level), so that a parent's 16 children always lie side by side.
constexpr std::int64_t RingBlocks(int level) {
  return (std::int64_t{1} << (SignalPyramid::kBlockShift * (SignalPyramid::kLevels - level))) +
         (level < SignalPyramid::kLevels ? kBlockFrames : 1);
}
static_assert(RingBlocks(1) % kBlockFrames == 0 &&
              RingBlocks(SignalPyramid::kLevels - 1) % kBlockFrames == 0);

// Where block `block` (a position's block number, never negative) of
// `level` sits in its ring: a remainder by a constant, so each level's is a
// multiplication.
template <int kLevel>
std::int64_t RingSlotOf(std::int64_t block) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(block) %
                                   static_cast<std::uint64_t>(RingBlocks(kLevel)));
}
std::int64_t RingSlot(int level, std::int64_t block) {
  static_assert(SignalPyramid::kLevels == 5);
  switch (level) {
    case 1:
      return RingSlotOf<1>(block);
    case 2:
      return RingSlotOf<2>(block);
    case 3:
      return RingSlotOf<3>(block);
    case 4:
      return RingSlotOf<4>(block);
    default:
      return RingSlotOf<5>(block);
  }
}

// Entry of block `block` of `level` in its ring.
template <typename T>
T* RingEntry(T* level, int k, std::int64_t block) {
  return level + RingSlot(k, block) * kEntry;
}

// Where a query reads: the raw frames and, per level (k at index k - 1),
// the blocks' own, prefix and suffix extremes.
struct Levels {
  const std::int16_t* raw;
  std::array<const std::int16_t*, SignalPyramid::kLevels> blocks, prefix, suffix;
  std::int64_t origin;  // the position of the raw frame 0
  std::int64_t end;     // the position after the last one the levels cover
  const std::int16_t* Entry(const std::array<const std::int16_t*, SignalPyramid::kLevels>& store, int level,
                            std::int64_t block) const {
    return RingEntry(store[static_cast<std::size_t>(level - 1)], level, block);
  }
};

// The extremes of one column while it is gathered.
struct ColumnExtremes {
  Lanes hi = Lanes::Fill(std::numeric_limits<std::int16_t>::min());
  Lanes lo = Lanes::Fill(std::numeric_limits<std::int16_t>::max());
  void Frames(const std::int16_t* p, std::int64_t count) {
    for (; count > 0; --count, p += kLanes) {
      hi.Max(p);
      lo.Min(p);
    }
  }
  void Entry(const std::int16_t* p) {
    hi.Max(p);
    lo.Min(p + kLanes);
  }
};

// Gathers the frames at positions a..b (a <= b): inside the part the levels
// cover, level by level, the items at the range's ends that do not fill a
// parent block (raw frames at level 0; above it one suffix and one prefix
// entry, or the entries themselves inside one parent), then the whole
// parents between them one level up; raw frames beyond that part.
void GatherRange(const Levels& src, std::int64_t a, std::int64_t b, ColumnExtremes& e) {
  constexpr int kShift = SignalPyramid::kBlockShift;
  auto frames = [&](std::int64_t begin, std::int64_t end) {
    if (begin < end) e.Frames(src.raw + (begin - src.origin) * kLanes, end - begin);
  };
  auto blocks = [&](int level, std::int64_t begin, std::int64_t end) {
    for (; begin < end; ++begin) e.Entry(src.Entry(src.blocks, level, begin));
  };
  const std::int64_t split = std::min(b + 1, src.end);
  if (a < split) {
    std::int64_t first = a, end = split;
    for (int level = 0; first < end; ++level) {
      if (level == SignalPyramid::kLevels) {
        blocks(level, first, end);
        break;
      }
      const std::int64_t up = (first + kBlockFrames - 1) >> kShift;
      const std::int64_t down = end >> kShift;
      if (up >= down) {
        // No whole parent: the range lies in one parent or runs from one
        // into the next.
        if (level == 0) {
          frames(first, end);
        } else if (first >> kShift == (end - 1) >> kShift) {
          blocks(level, first, end);
        } else {
          e.Entry(src.Entry(src.suffix, level, first));
          e.Entry(src.Entry(src.prefix, level, end - 1));
        }
        break;
      }
      const std::int64_t headEnd = up << kShift;
      const std::int64_t tailBegin = down << kShift;
      if (level == 0) {
        frames(first, headEnd);
        frames(tailBegin, end);
      } else {
        if (first < headEnd) e.Entry(src.Entry(src.suffix, level, first));
        if (tailBegin < end) e.Entry(src.Entry(src.prefix, level, end - 1));
      }
      first = up;
      end = down;
    }
    a = split;
  }
  frames(a, b + 1);
}

// Columns gathered at a time.
constexpr std::size_t kTile = 32;
// Tiles a helper of a long query takes at a time.
constexpr std::size_t kTilesPerItem = 4;
// How many columns ahead the raw frames at a column's start are asked for.
constexpr std::size_t kAhead = 4;

// Columns first..first + count - 1 of a tile (per column its entry, or
// empty) into the pairs of the channels asked for.
void WriteTile(const std::int16_t* tile, const bool* empty, std::size_t count, std::size_t first,
               const std::array<std::int32_t*, kChannelCount>& pairs) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Eight columns with codes at a time: 8 x 8 transposes give each channel's
  // eight largest and eight smallest codes in one register each, which
  // interleave into pairs and widen to 32 bits.
  auto load = [](const std::int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); };
  auto widen = [](__m128i x) { return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16); };
  auto widenHigh = [](__m128i x) { return _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16); };
  for (; i + 8 <= count; i += 8) {
    if (std::any_of(empty + i, empty + i + 8, [](bool e) { return e; })) break;
    for (std::size_t g = 0; g < kLanes; g += 8) {
      __m128i hi[8], lo[8];
      for (std::size_t k = 0; k < 8; ++k) {
        hi[k] = load(tile + (i + k) * kEntry + g);
        lo[k] = load(tile + (i + k) * kEntry + kLanes + g);
      }
      kelvora::Transpose8(hi);
      kelvora::Transpose8(lo);
      for (std::size_t k = 0; k < 8; ++k) {
        std::int32_t* p = pairs[g + k];
        if (!p) continue;
        auto* out = reinterpret_cast<__m128i*>(p + 2 * (first + i));
        const __m128i front = _mm_unpacklo_epi16(hi[k], lo[k]);
        const __m128i back = _mm_unpackhi_epi16(hi[k], lo[k]);
        _mm_storeu_si128(out, widen(front));
        _mm_storeu_si128(out + 1, widenHigh(front));
        _mm_storeu_si128(out + 2, widen(back));
        _mm_storeu_si128(out + 3, widenHigh(back));
      }
    }
  }
#endif
  for (std::size_t n = 0; n < kLanes; ++n) {
    if (!pairs[n]) continue;
    std::int32_t* p = pairs[n] + 2 * (first + i);
    for (std::size_t c = i; c < count; ++c, p += 2) {
      p[0] = empty[c] ? kColumnStartLargest : tile[c * kEntry + n];
      p[1] = empty[c] ? kColumnStartSmallest : tile[c * kEntry + kLanes + n];
    }
  }
}

// Rounds a non-negative exact quotient up.
std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return n / d + (n % d != 0 ? 1 : 0); }

// The frames of each column as AccountDataBuildSignal assigns them: column c takes frames
// starts[c]..starts[c + 1] - 1 (counted from 0), an empty range when no frame falls into it.
// The sums x_j are walked by runs within one binade, where each step adds the same multiple of
// u = 2^(e-53), so the first j of each column is one integer division (see the design note).
void ColumnStarts(const SignalColumns& sc, std::vector<std::int64_t>& starts) {
  const std::int32_t width = sc.width;
  starts.assign(static_cast<std::size_t>(width) + 1, 0);
  const std::int64_t first = static_cast<std::int64_t>(sc.first) - 1;
  const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(sc.last) - 1, DataNGlobal - 1);
  // j runs over 0..count - 1; j[c] is the first j of column c.
  const std::int64_t count = std::max<std::int64_t>(last - first + 1, 0);
  std::vector<std::int64_t>& js = starts;
  const double d = sc.columnsPerFrame;
  std::int32_t c = 1;
  auto setStart = [&](std::int64_t j) { js[static_cast<std::size_t>(c++)] = j; };

  if (!(d >= 0.0) || std::isinf(d)) {
    // Backward, infinite or not a number: only x_0 = 0 lies inside the
    // columns.
    while (c <= width) setStart(1);
  } else if (d < 0x1p-900) {
    // x never reaches 1 within 2^32 frames: everything in column 0.
    while (c <= width) setStart(count);
  } else {
    std::int64_t j = 0;
    double x = 0.0;
    while (c <= width && j < count) {
      const double x1 = x + d;
      int e = 0;
      bool run = false;
      double x2 = 0.0;
      if (x > 0.0) {
        std::frexp(x, &e);
        const double top = std::ldexp(1.0, e);
        if (x1 < top) {
          x2 = x1 + d;
          run = x2 < top;
        }
      }
      if (!run) {
        ++j;
        x = x1;
        while (c <= width && x >= c) setStart(j);
        continue;
      }
      const double u = std::ldexp(1.0, e - 53);
      const auto x1u = static_cast<std::int64_t>(x1 / u);
      const auto step = static_cast<std::int64_t>((x2 - x1) / u);
      if (step == 0) {
        // d is lost in the rounding: x stands still at x1 for good.
        while (c <= width && x1 >= c) setStart(j + 1);
        break;
      }
      const auto dFloor = static_cast<std::int64_t>(std::floor(d / u));
      // x1 + k * step stays a run value while it plus d stays below the
      // binade's top: k * step < 2^53 - x1u - d / u.
      const std::int64_t steps = ((std::int64_t{1} << 53) - x1u - dFloor - 1) / step + 1;
      const std::int64_t endU = x1u + steps * step;
      const double xEnd = static_cast<double>(endU) * u;
      while (c <= width && c <= xEnd) {
        const auto cu = static_cast<std::int64_t>(c / u);
        setStart(j + 1 + (cu <= x1u ? 0 : CeilDiv(cu - x1u, step)));
      }
      j += 1 + steps;
      x = xEnd;
    }
    while (c <= width) setStart(count);
  }
  // From positions in the scan to frames: only frames 0..last are read.
  const std::int64_t low = std::max<std::int64_t>(first, 0);
  for (auto& s : starts) s = std::max(first + std::min(s, count), low);
}

}  // namespace

ChannelRowScale RowScaleOfChannel(std::int32_t channel) {
  ChannelRowScale r;
  if (channel < 1 || channel > kChannelCount) return r;
  r.type = ChannelType(channel);
  r.sensitivity = ChannelKu(channel);
  r.zero = ChannelZero(channel);
  r.gainCode = ChannelVolume(channel);
  r.zeroCode = ChannelZeroCode(channel);
  return r;
}

void ColumnCodesToRows(std::int32_t* pairs, std::int32_t width, std::int32_t baseRow, double scale,
                       const ChannelRowScale& channel) {
  double y0 = baseRow;
  double s = scale;
  double offset = 0.0;
  if (channel.type != kelvora::kTypeCurrentMeter) {
    const double k = channel.sensitivity != 0.0f ? channel.sensitivity : 1.0;
    y0 = baseRow + channel.zeroCode * kCodeStepMv * scale / k;
    s = scale / k;
    offset = std::trunc(static_cast<double>(channel.zero)) * std::ldexp(1.0, 2 * channel.gainCode);
  }
  // Inside the Long range a conversion truncates as FixLng does; it is
  // spelled out to spare a call for every value, two values at a time where
  // the processor allows (the same double arithmetic, in the same order).
  auto toRow = [&](std::int32_t code) {
    const double row = y0 - (code * kCodeStepMv - offset) * s;
    return row > -2147483649.0 && row < 2147483648.0 ? static_cast<std::int32_t>(row) : kelvora::FixLng(row);
  };
  const std::int32_t n = 2 * std::max(width, 0);
  std::int32_t i = 0;
#if defined(__SSE2__)
  const __m128d vy0 = _mm_set1_pd(y0), vs = _mm_set1_pd(s), voffset = _mm_set1_pd(offset);
  const __m128d vstep = _mm_set1_pd(kCodeStepMv);
  const __m128d below = _mm_set1_pd(-2147483649.0), above = _mm_set1_pd(2147483648.0);
  for (; i + 2 <= n; i += 2) {
    auto* at = reinterpret_cast<__m128i*>(pairs + i);
    const __m128d code = _mm_cvtepi32_pd(_mm_loadl_epi64(at));
    const __m128d row = _mm_sub_pd(vy0, _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(code, vstep), voffset), vs));
    if (_mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(row, below), _mm_cmplt_pd(row, above))) == 3) {
      _mm_storel_epi64(at, _mm_cvttpd_epi32(row));
    } else {
      pairs[i] = toRow(pairs[i]);
      pairs[i + 1] = toRow(pairs[i + 1]);
    }
  }
#endif
  for (; i < n; ++i) pairs[i] = toRow(pairs[i]);
}

void SignalPyramid::FreeAligned::operator()(std::int16_t* p) const { std::free(p); }

SignalPyramid::SignalPyramid(const SignalBuffer<std::int16_t>& buffer) : buffer_(buffer) {
  auto allocate = [](int level) {
    const auto bytes = static_cast<std::size_t>(RingBlocks(level) * kEntry) * sizeof(std::int16_t);
    Store store(static_cast<std::int16_t*>(std::aligned_alloc(64, bytes)));
    if (!store) throw std::bad_alloc();
    return store;
  };
  for (int k = 1; k <= kLevels; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    blocks_[i] = allocate(k);
    if (k < kLevels) {
      prefix_[i] = allocate(k);
      suffix_[i] = allocate(k);
    }
  }
}

bool SignalPyramid::Update(std::int32_t validFrames) {
  const std::int32_t frames = std::clamp<std::int32_t>(validFrames, 0, DataNGlobal);
  const SignalChangeLog::Range change = buffer_.ScrolledSince(revision_);
  revision_ = buffer_.Revision();
  const std::int32_t old = frames_;
  if (!change.changed && frames == old) return false;
  frames_ = frames;
  scrolled_ = false;
  // A scroll of the frames the levels cover moves the origin with it (the
  // frames moved keep their positions); one of some other count of frames,
  // or past them all, rebuilds everything.
  if (change.whole || (change.shift != 0 && (frames != old || change.shift >= frames))) {
    origin_ = 0;
    Rebuild(0, frames);
    return true;
  }
  origin_ += change.shift;
  scrolled_ = change.shift != 0;
  // Blocks past the valid frames are never read whole, so a shorter record
  // needs nothing; a longer one rebuilds from the block the old end was in.
  std::int64_t begin = frames, end = 0;
  if (change.changed && change.first >= 1 && change.last >= change.first) {
    begin = std::int64_t{change.first} - 1;
    end = std::min<std::int64_t>(change.last, frames);
  }
  if (frames > old) {
    begin = std::min<std::int64_t>(begin, old);
    end = frames;
  }
  Rebuild(origin_ + begin, origin_ + end);
  return true;
}

void SignalPyramid::Rebuild(std::int64_t begin, std::int64_t end) {
  if (begin >= end) return;
  const std::int16_t* raw = buffer_.data();
  // Level 3 blocks at a time: levels 1 and 2 in one pass over the frames,
  // level 3 from the level-2 blocks still in the cache. The level-3 blocks
  // own every entry of the levels below them, so a long range is shared out
  // between threads by whole level-3 blocks (one core alone cannot read
  // memory at full speed).
  const std::int64_t firstChunk = begin / kChunkFrames;
  const std::int64_t chunks = (end - 1) / kChunkFrames + 1 - firstChunk;
  const std::function<void(std::int64_t)> build = [&](std::int64_t i) {
    const std::int64_t chunk = firstChunk + i;
    const std::int64_t a = std::max(begin, chunk * kChunkFrames);
    const std::int64_t b = std::min(end, (chunk + 1) * kChunkFrames);
    BuildFromFrames(raw, a >> (2 * kBlockShift), ((b - 1) >> (2 * kBlockShift)) + 1);
    BuildBlocks(3, a >> (3 * kBlockShift), ((b - 1) >> (3 * kBlockShift)) + 1);
  };
  if (end - begin < kParallelFrames) {
    for (std::int64_t i = 0; i < chunks; ++i) build(i);
  } else {
    TheDrawingCrew().Run(chunks, build);
  }
  for (int k = 4; k <= kLevels; ++k) {
    BuildBlocks(k, begin >> (kBlockShift * k), ((end - 1) >> (kBlockShift * k)) + 1);
  }
}

void SignalPyramid::BuildFromFrames(const std::int16_t* raw, std::int64_t begin, std::int64_t end) {
  // Only the blocks over the buffer's frames, from those frames only.
  const std::int64_t stop = origin_ + frames_;
  begin = std::max(begin, origin_ >> (2 * kBlockShift));
  end = std::min(end, BlockCount(2, stop));
  const std::int64_t firstChild = origin_ >> kBlockShift;
  const std::int64_t children = BlockCount(1, stop);
  // The level-1 entries go past the caches (a long rebuild writes far more
  // of them than the caches hold, and the level above is built from the
  // copy of the children's own extremes kept here).
  alignas(64) std::int16_t own[kBlockFrames * kEntry];
  for (std::int64_t b = begin; b < end; ++b) {
    const std::int64_t base = b << kBlockShift;
    std::int16_t* ownOut = RingEntry(blocks_[0].get(), 1, base);
    std::int16_t* prefix = RingEntry(prefix_[0].get(), 1, base);
    std::int16_t* suffix = RingEntry(suffix_[0].get(), 1, base);
    const std::int64_t c0 = std::max(base, firstChild) - base;
    const std::int64_t c1 = std::min<std::int64_t>(base + kBlockFrames, children) - base;
    Lanes hi = Lanes::Fill(std::numeric_limits<std::int16_t>::min());
    Lanes lo = Lanes::Fill(std::numeric_limits<std::int16_t>::max());
    for (std::int64_t c = c0; c < c1; ++c) {
      const std::int64_t first = (base + c) << kBlockShift;
      const std::int64_t f0 = std::max(first, origin_);
      const std::int64_t f1 = std::min<std::int64_t>(first + kBlockFrames, stop);
      const std::int16_t* p = raw + (f0 - origin_) * kLanes;
      Lanes h = Lanes::Load(p);
      Lanes l = h;
      for (std::int64_t f = f0 + 1; f < f1; ++f) {
        p += kLanes;
        h.Max(p);
        l.Min(p);
      }
      h.Store(own + c * kEntry);
      l.Store(own + c * kEntry + kLanes);
      h.Stream(ownOut + c * kEntry);
      l.Stream(ownOut + c * kEntry + kLanes);
      hi.Max(h);
      lo.Min(l);
      hi.Stream(prefix + c * kEntry);
      lo.Stream(prefix + c * kEntry + kLanes);
    }
    std::int16_t* out = RingEntry(blocks_[1].get(), 2, b);
    hi.Store(out);
    lo.Store(out + kLanes);
    WriteSuffixes<true>(own, suffix, c0, c1);
  }
  Lanes::Fence();
}

void SignalPyramid::BuildBlocks(int level, std::int64_t begin, std::int64_t end) {
  const auto i = static_cast<std::size_t>(level - 1);
  // Only the blocks over the buffer's frames, from those frames only.
  const std::int64_t stop = origin_ + frames_;
  begin = std::max(begin, origin_ >> (kBlockShift * level));
  end = std::min(end, BlockCount(level, stop));
  // A parent's extremes are the last prefix of its children, which lie
  // side by side in their ring (c counts them from the parent's first).
  const std::int64_t firstChild = origin_ >> (kBlockShift * (level - 1));
  const std::int64_t children = BlockCount(level - 1, stop);
  for (std::int64_t b = begin; b < end; ++b) {
    std::int16_t* out = RingEntry(blocks_[i].get(), level, b);
    const std::int64_t base = b << kBlockShift;
    const std::int16_t* own = RingEntry(blocks_[i - 1].get(), level - 1, base);
    std::int16_t* prefix = RingEntry(prefix_[i - 1].get(), level - 1, base);
    std::int16_t* suffix = RingEntry(suffix_[i - 1].get(), level - 1, base);
    const std::int64_t c0 = std::max(base, firstChild) - base;
    const std::int64_t c1 = std::min<std::int64_t>(base + kBlockFrames, children) - base;
    Lanes hi = Lanes::Load(own + c0 * kEntry);
    Lanes lo = Lanes::Load(own + c0 * kEntry + kLanes);
    for (std::int64_t c = c0;;) {
      hi.Store(prefix + c * kEntry);
      lo.Store(prefix + c * kEntry + kLanes);
      if (++c == c1) break;
      hi.Max(own + c * kEntry);
      lo.Min(own + c * kEntry + kLanes);
    }
    hi.Store(out);
    lo.Store(out + kLanes);
    WriteSuffixes<false>(own, suffix, c0, c1);
  }
}

void SignalPyramid::Prepare(const SignalColumns& columns, Query& query) const {
  assert(Current());
  query.pyramid_ = this;
  query.columns_ = columns;
  if (columns.width > 0) ColumnStarts(columns, query.starts_);
}

void SignalPyramid::Query::Codes(std::int32_t first, std::int32_t count,
                                 const std::array<std::int32_t*, kChannelCount>& pairs) const {
  if (first < 0 || count <= 0 || first > columns_.width - count) return;
  const SignalPyramid& p = *pyramid_;
  Levels levels{p.buffer_.data(), {}, {}, {}, p.origin_, p.origin_ + p.frames_};
  for (std::size_t k = 0; k < kLevels; ++k) {
    levels.blocks[k] = p.blocks_[k].get();
    levels.prefix[k] = p.prefix_[k].get();
    levels.suffix[k] = p.suffix_[k].get();
  }
  // The 16 raw frames around a column's first frame (the end of the column
  // before it and the start of this one are read from them) scatter over
  // the record; asking for them a few columns early lets those reads
  // overlap. One line more than 16 frames, the buffer not being aligned to
  // lines.
  auto prefetchEdge = [&](std::int64_t frame) {
    if (frame >= DataNGlobal) return;
    const auto* at =
        reinterpret_cast<const char*>(p.buffer_.data() + (frame & -std::int64_t{kBlockFrames}) * kLanes);
    for (int line = 0; line <= kBlockFrames; ++line) __builtin_prefetch(at + 64 * line);
  };
  // A tile of columns at a time: each column's 32 largest and 32 smallest
  // codes side by side, then channel by channel into the pairs while the
  // tile is still in the first-level cache.
  const auto begin = static_cast<std::size_t>(first);
  const std::size_t end = begin + static_cast<std::size_t>(count);
  for (std::size_t t0 = begin; t0 < end; t0 += kTile) {
    alignas(64) std::int16_t tile[kTile * kEntry];
    bool empty[kTile];
    const std::size_t n = std::min(kTile, end - t0);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t c = t0 + i;
      if (c + kAhead < end) prefetchEdge(starts_[c + kAhead]);
      const std::int64_t a = starts_[c];
      const std::int64_t b = starts_[c + 1] - 1;
      empty[i] = a > b;
      if (empty[i]) continue;
      ColumnExtremes e;
      GatherRange(levels, p.origin_ + a, p.origin_ + b, e);
      e.hi.Store(tile + i * kEntry);
      e.lo.Store(tile + i * kEntry + kLanes);
    }
    WriteTile(tile, empty, n, t0 - begin, pairs);
  }
}

void SignalPyramid::ColumnCodes(const SignalColumns& columns,
                                const std::array<std::int32_t*, kChannelCount>& pairs,
                                const ColumnsDone& done) const {
  if (columns.width <= 0) return;
  Prepare(columns, query_);
  ColumnCodes(query_, pairs, done);
}

void SignalPyramid::ColumnCodes(const Query& query, const std::array<std::int32_t*, kChannelCount>& pairs,
                                const ColumnsDone& done) const {
  if (query.Width() <= 0) return;
  assert(query.pyramid_ == this);
  const auto width = static_cast<std::size_t>(query.Width());
  // The raw frames at the columns' edges are read from memory, one column
  // after another; over a long record the columns are shared out to the
  // crew in runs of tiles, so that several wait for memory at once.
  const std::size_t tiles = (width + kTile - 1) / kTile;
  const std::int64_t covered = query.starts_[width] - query.starts_[0];
  // Runs of tiles: all in one when the query stays on this thread.
  auto gatherTiles = [&](std::size_t first, std::size_t end) {
    const auto from = static_cast<std::int32_t>(first * kTile);
    const auto count = static_cast<std::int32_t>(std::min(width, end * kTile) - first * kTile);
    std::array<std::int32_t*, kChannelCount> at{};
    for (std::size_t n = 0; n < kLanes; ++n)
      if (pairs[n]) at[n] = pairs[n] + 2 * std::size_t{static_cast<std::uint32_t>(from)};
    query.Codes(from, count, at);
    if (done) done(from, count);
  };
  if (covered < kParallelFrames || tiles < 2 * kTilesPerItem) {
    gatherTiles(0, tiles);
    return;
  }
  const auto items = static_cast<std::int64_t>((tiles + kTilesPerItem - 1) / kTilesPerItem);
  TheDrawingCrew().Run(items, [&](std::int64_t item) {
    const auto first = static_cast<std::size_t>(item) * kTilesPerItem;
    gatherTiles(first, std::min(tiles, first + kTilesPerItem));
  });
}

void SignalPyramid::ExpectQuery(const SignalColumns& columns) const {
  // As ColumnCodes decides, from the frames the columns may cover.
  const std::int64_t covered = std::int64_t{columns.last} - columns.first + 1;
  const auto tiles = (static_cast<std::size_t>(std::max(columns.width, 0)) + kTile - 1) / kTile;
  if (covered >= kParallelFrames && tiles >= 2 * kTilesPerItem) TheDrawingCrew().Expect();
}

void SignalPyramid::ColumnCodes(const SignalColumns& columns, std::int32_t channel,
                                std::int32_t* pairs) const {
  if (channel < 1 || channel > kChannelCount) return;
  std::array<std::int32_t*, kChannelCount> one{};
  one[static_cast<std::size_t>(channel - 1)] = pairs;
  ColumnCodes(columns, one);
}

void SignalPyramid::ColumnRows(const SignalColumns& columns, std::int32_t channel, std::int32_t baseRow,
                               double scale, std::int32_t* pairs) const {
  if (columns.width <= 0 || channel < 1 || channel > kChannelCount) return;
  ColumnCodes(columns, channel, pairs);
  ColumnCodesToRows(pairs, columns.width, baseRow, scale, RowScaleOfChannel(channel));
}

SignalPyramid& SignalDataPyramid() {
  static SignalPyramid pyramid(SignalData);
  return pyramid;
}
