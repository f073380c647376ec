#include "datafiles/sampleLayout.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "common/littleendian.h"
#include "common/transpose.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define KELVORA_SAMPLES_SSE2 1
#endif

namespace samplelayout {
namespace {

// Which slot each stored run goes to. Run k of the file is channels[k];
// invalid or repeated entries keep their run but are skipped.
struct SlotMap {
  std::uint32_t mask = 0;  // bit s set: slot s (channel s + 1) is stored
  int count = 0;
  int slot[kSlots] = {};  // slot of the j-th used run
  int run[kSlots] = {};   // its run index in the file
};

SlotMap MapSlots(const std::vector<int>& channels) {
  SlotMap m;
  const int n = static_cast<int>(std::min<std::size_t>(channels.size(), kSlots));
  for (int k = 0; k < n; ++k) {
    const int c = channels[static_cast<std::size_t>(k)];
    if (c < 1 || c > kSlots || (m.mask & (1u << (c - 1))) != 0) continue;
    m.mask |= 1u << (c - 1);
    m.slot[m.count] = c - 1;
    m.run[m.count] = k;
    ++m.count;
  }
  return m;
}

using kelvora::le::I16;
using kelvora::le::PutI16;

// Records from this size on are read and reordered by up to kParallelParts
// threads (one core alone cannot move memory at full speed), each taking
// its share of the stored channels and then of the frames.
constexpr std::size_t kParallelBytes = std::size_t{4} << 20;
constexpr int kParallelParts = 4;

#if KELVORA_SAMPLES_SSE2

// Frames moved per step when packing: 64 frames of 32 slots are a 4 KiB
// tile that stays in the first-level cache between transpose and copy.
constexpr std::int32_t kTile = 64;
// Frames filled per pass of the unpacking (64 KiB of output).
constexpr std::int32_t kBlock = 1024;
// How far ahead (in frames) the stored runs are fetched: up to 32 runs are
// read side by side, too many streams for the hardware to follow alone.
constexpr std::int32_t kAhead = 256;

using kelvora::Transpose8;

inline std::uint32_t QuarterBits(std::uint32_t mask, int q) { return (mask >> (8 * q)) & 0xFFu; }

// All-ones in the 16-bit lanes of the stored slots of quarter q (slots
// 8q..8q+7).
__m128i QuarterMask(std::uint32_t mask, int q) {
  alignas(16) std::uint16_t lanes[8];
  for (int i = 0; i < 8; ++i) lanes[i] = ((mask >> (8 * q + i)) & 1u) != 0 ? 0xFFFFu : 0;
  return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
}

#endif

// Stores the channel-major codes of `bytes` into `signal`. The source is cut
// into tiles of `tileFrames` frames; tile t holds `runs` runs of tileFrames
// codes (run k: frames t * tileFrames.. of the k-th stored channel), the
// runs of the last tile keeping that stride when they are shorter. A plain
// channel-major sample part is the case of one tile of `frames` frames.
// Only tiles firstTile..endTile - 1 are stored.
void UnpackTiles(const std::uint8_t* bytes, std::int32_t frames, std::int32_t tileFrames, std::size_t runs,
                 const SlotMap& m, std::int16_t* signal, std::int32_t firstTile, std::int32_t endTile) {
  const auto tf = static_cast<std::size_t>(tileFrames);
  const std::size_t tileBytes = 2 * tf * runs;
  const std::int32_t stop =
      static_cast<std::int32_t>(std::min<std::int64_t>(frames, std::int64_t{endTile} * tileFrames));
  for (std::int32_t start = firstTile * tileFrames; start < stop; start += tileFrames) {
    const std::uint8_t* base = bytes + static_cast<std::size_t>(start / tileFrames) * tileBytes;
    const std::int32_t len = std::min(tileFrames, frames - start);
    std::int32_t f0 = 0;

#if KELVORA_SAMPLES_SSE2
    // Slots without a run read some stored run: their lanes are masked off
    // when merged, so no test is needed per sample.
    const std::uint8_t* rows[kSlots];
    std::size_t runOffset[kSlots];  // byte offset of the slot's run in a tile
    for (int s = 0; s < kSlots; ++s) runOffset[s] = 2 * tf * static_cast<std::size_t>(m.run[0]);
    for (int j = 0; j < m.count; ++j) runOffset[m.slot[j]] = 2 * tf * static_cast<std::size_t>(m.run[j]);
    for (int s = 0; s < kSlots; ++s) rows[s] = base + runOffset[s];
    const bool full = m.mask == 0xFFFFFFFFu;
    const __m128i keep[4] = {QuarterMask(m.mask, 0), QuarterMask(m.mask, 1), QuarterMask(m.mask, 2),
                             QuarterMask(m.mask, 3)};
    const std::int32_t whole = len & ~7;

    // Blocks of up to kBlock frames (64 KiB of output, held in the
    // second-level cache), filled a quarter frame (8 slots) at a time.
    for (std::int32_t b0 = 0; b0 < whole; b0 += kBlock) {
      const std::int32_t bend = std::min(whole, b0 + kBlock);
      for (int q = 0; q < 4; ++q) {
        const std::uint32_t bits = QuarterBits(m.mask, q);
        if (bits == 0) continue;
        const std::uint8_t* const* row = rows + 8 * q;
        const __m128i k = keep[q];
        for (std::int32_t f = b0; f < bend; f += 8) {
          if ((f & 31) == 0) {
            // One cache line of each run, kAhead frames on (possibly in
            // the next tile).
            const std::int32_t g = start + f + kAhead;
            if (g < frames) {
              const std::uint8_t* at = bytes + static_cast<std::size_t>(g / tileFrames) * tileBytes +
                                       2 * static_cast<std::size_t>(g % tileFrames);
              for (int i = 0; i < 8; ++i)
                if ((bits >> i) & 1u)
                  _mm_prefetch(reinterpret_cast<const char*>(at + runOffset[8 * q + i]), _MM_HINT_T0);
            }
          }
          const std::size_t at = 2 * static_cast<std::size_t>(f);
          __m128i r[8];
          for (int i = 0; i < 8; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row[i] + at));
          Transpose8(r);
          auto* dst =
              reinterpret_cast<__m128i*>(signal + static_cast<std::size_t>(start + f) * kSlots + 8 * q);
          if (full) {
            for (int i = 0; i < 8; ++i) _mm_storeu_si128(dst + 4 * i, r[i]);
          } else {
            for (int i = 0; i < 8; ++i) {
              const __m128i old = _mm_loadu_si128(dst + 4 * i);
              _mm_storeu_si128(dst + 4 * i, _mm_or_si128(_mm_andnot_si128(k, old), _mm_and_si128(k, r[i])));
            }
          }
        }
      }
    }
    f0 = whole;
#endif

    // The last frames of the tile (fewer than 8), or all of them without
    // vector support.
    for (std::int32_t f = f0; f < len; ++f) {
      std::int16_t* out = signal + static_cast<std::size_t>(start + f) * kSlots;
      for (int j = 0; j < m.count; ++j)
        out[m.slot[j]] =
            I16(base, 2 * (static_cast<std::size_t>(m.run[j]) * tf + static_cast<std::size_t>(f)));
    }
  }
}

}  // namespace

void UnpackChannelMajor(const std::uint8_t* bytes, std::int32_t frames, const std::vector<int>& channels,
                        std::int16_t* signal) {
  if (frames <= 0 || bytes == nullptr || signal == nullptr) return;
  const SlotMap m = MapSlots(channels);
  if (m.count == 0) return;
  UnpackTiles(bytes, frames, frames, channels.size(), m, signal, 0, 1);
}

std::size_t StagedBytes(std::int32_t frames, std::size_t runs) {
  if (frames <= 0) return 0;
  const std::size_t tiles = (static_cast<std::size_t>(frames) + kStageFrames - 1) / kStageFrames;
  return tiles * kStageFrames * runs * 2;
}

namespace {

// Runs work(part) for part = 0..parts - 1 side by side, part 0 on the
// calling thread. A helper thread that cannot be started leaves its part to
// the calling thread.
template <class Work>
void InParallel(int parts, const Work& work) {
  std::vector<std::thread> helpers;
  std::vector<int> left;
  for (int p = 1; p < parts; ++p) {
    try {
      helpers.emplace_back([&work, p] { work(p); });
    } catch (const std::system_error&) {
      left.push_back(p);
    }
  }
  work(0);
  for (const int p : left) work(p);
  for (auto& t : helpers) t.join();
}

// Parts a large record is moved in: the copies out of the file cache and
// the reordering are bound by what one core can move through memory.
int PartsFor(std::size_t bytes) {
  if (bytes < kParallelBytes) return 1;
  static const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kParallelParts);
}

// Reads runs firstRun..endRun - 1 into the staging area; `iov` has room
// for min(tiles, kMaxSegments) segments.
ReadResult ReadRuns(int fd, std::int64_t offset, std::size_t n, std::size_t runs, std::size_t firstRun,
                    std::size_t endRun, std::uint8_t* staged, std::vector<iovec>& iov) {
  const std::size_t tiles = (n + kStageFrames - 1) / kStageFrames;
  const std::size_t tileBytes = std::size_t{2} * kStageFrames * runs;
  // Run k of the file is one contiguous stretch; each call scatters a part
  // of it over the tiles.
  for (std::size_t k = firstRun; k < endRun; ++k) {
    for (std::size_t t0 = 0; t0 < tiles; t0 += iov.size()) {
      const std::size_t count = std::min(iov.size(), tiles - t0);
      std::size_t total = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t t = t0 + i;
        const std::size_t len = 2 * std::min<std::size_t>(kStageFrames, n - t * kStageFrames);
        iov[i].iov_base = staged + t * tileBytes + 2 * kStageFrames * k;
        iov[i].iov_len = len;
        total += len;
      }
      off_t at = static_cast<off_t>(offset) + static_cast<off_t>(2 * (k * n + t0 * kStageFrames));
      iovec* seg = iov.data();
      int left = static_cast<int>(count);
      while (total > 0) {
        const ssize_t r = ::preadv(fd, seg, left, at);
        if (r < 0) {
          if (errno == EINTR) continue;
          return {ReadResult::kError, errno};
        }
        if (r == 0) return {ReadResult::kShort, 0};
        auto got = static_cast<std::size_t>(r);
        total -= got;
        at += static_cast<off_t>(got);
        // Step over what arrived, cutting into a segment read in part.
        while (left > 0 && got >= seg->iov_len) {
          got -= seg->iov_len;
          ++seg;
          --left;
        }
        if (left > 0 && got > 0) {
          seg->iov_base = static_cast<std::uint8_t*>(seg->iov_base) + got;
          seg->iov_len -= got;
        }
      }
    }
  }
  return {};
}

}  // namespace

ReadResult ReadChannelMajorStaged(int fd, std::int64_t offset, std::int32_t frames, std::size_t runs,
                                  std::uint8_t* staged) {
  if (frames <= 0 || runs == 0) return {};
  const auto n = static_cast<std::size_t>(frames);
  const std::size_t tiles = (n + kStageFrames - 1) / kStageFrames;
  const int parts =
      static_cast<int>(std::min<std::size_t>(runs, static_cast<std::size_t>(PartsFor(2 * n * runs))));
  std::vector<ReadResult> results(static_cast<std::size_t>(parts));
  std::vector<std::vector<iovec>> segments(static_cast<std::size_t>(parts),
                                           std::vector<iovec>(std::min<std::size_t>(tiles, kMaxSegments)));
  InParallel(parts, [&](int p) {
    const auto part = static_cast<std::size_t>(p);
    const auto count = static_cast<std::size_t>(parts);
    results[part] =
        ReadRuns(fd, offset, n, runs, runs * part / count, runs * (part + 1) / count, staged, segments[part]);
  });
  for (const ReadResult& r : results)
    if (!r.ok()) return r;
  return {};
}

void UnpackStaged(const std::uint8_t* staged, std::int32_t frames, const std::vector<int>& channels,
                  std::int16_t* signal) {
  if (frames <= 0 || staged == nullptr || signal == nullptr) return;
  const SlotMap m = MapSlots(channels);
  if (m.count == 0) return;
  const std::int32_t tiles = (frames + kStageFrames - 1) / kStageFrames;
  const int parts = std::min(tiles, PartsFor(static_cast<std::size_t>(frames) * 2 * kSlots));
  InParallel(parts, [&](int p) {
    UnpackTiles(staged, frames, kStageFrames, channels.size(), m, signal, tiles * p / parts,
                tiles * (p + 1) / parts);
  });
}

void PackChannelMajor(const std::int16_t* signal, std::int32_t frames, const std::vector<int>& channels,
                      std::uint8_t* bytes) {
  if (frames <= 0 || bytes == nullptr || signal == nullptr) return;
  const SlotMap m = MapSlots(channels);
  if (m.count == 0) return;
  const auto n = static_cast<std::size_t>(frames);
  std::int32_t f0 = 0;

#if KELVORA_SAMPLES_SSE2
  // Tile of kTile frames turned into 32 rows of kTile codes, then each
  // stored row copied to its run.
  alignas(64) std::int16_t tile[kSlots * kTile] = {};
  const std::int32_t whole = frames & ~7;
  for (std::int32_t b0 = 0; b0 < whole; b0 += kTile) {
    const std::int32_t count = std::min(kTile, whole - b0);
    const std::int16_t* in = signal + static_cast<std::size_t>(b0) * kSlots;
    for (int q = 0; q < 4; ++q) {
      if (QuarterBits(m.mask, q) == 0) continue;
      for (std::int32_t f = 0; f < count; f += 8) {
        __m128i r[8];
        for (int i = 0; i < 8; ++i)
          r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + (f + i) * kSlots + 8 * q));
        Transpose8(r);
        for (int i = 0; i < 8; ++i)
          _mm_store_si128(reinterpret_cast<__m128i*>(tile + (8 * q + i) * kTile + f), r[i]);
      }
    }
    for (int j = 0; j < m.count; ++j) {
      std::uint8_t* out = bytes + 2 * (static_cast<std::size_t>(m.run[j]) * n + static_cast<std::size_t>(b0));
      const std::int16_t* row = tile + m.slot[j] * kTile;
      if (count == kTile)
        std::memcpy(out, row, 2 * kTile);
      else
        std::memcpy(out, row, 2 * static_cast<std::size_t>(count));
    }
  }
  f0 = whole;
#endif

  for (std::int32_t f = f0; f < frames; ++f) {
    const std::int16_t* in = signal + static_cast<std::size_t>(f) * kSlots;
    for (int j = 0; j < m.count; ++j)
      PutI16(bytes, 2 * (static_cast<std::size_t>(m.run[j]) * n + static_cast<std::size_t>(f)),
             in[m.slot[j]]);
  }
}

void CopyFrameSlots(const std::int16_t* src, std::int32_t frames, const std::vector<int>& channels,
                    std::int16_t* dst) {
  if (frames <= 0 || src == nullptr || dst == nullptr) return;
  const SlotMap m = MapSlots(channels);
  if (m.count == 0) return;
  const auto n = static_cast<std::size_t>(frames);
  if (m.mask == 0xFFFFFFFFu) {
    std::memcpy(dst, src, n * kSlots * sizeof(std::int16_t));
    return;
  }
#if KELVORA_SAMPLES_SSE2
  const __m128i keep[4] = {QuarterMask(m.mask, 0), QuarterMask(m.mask, 1), QuarterMask(m.mask, 2),
                           QuarterMask(m.mask, 3)};
  const auto* in = reinterpret_cast<const __m128i*>(src);
  auto* out = reinterpret_cast<__m128i*>(dst);
  const std::size_t vectors = n * 4;
  for (std::size_t v = 0; v < vectors; ++v) {
    const __m128i k = keep[v & 3];
    const __m128i old = _mm_loadu_si128(out + v);
    _mm_storeu_si128(out + v,
                     _mm_or_si128(_mm_andnot_si128(k, old), _mm_and_si128(k, _mm_loadu_si128(in + v))));
  }
#else
  for (std::size_t f = 0; f < n; ++f)
    for (int j = 0; j < m.count; ++j) dst[f * kSlots + m.slot[j]] = src[f * kSlots + m.slot[j]];
#endif
}

}  // namespace samplelayout
