#include "model/sampleLayout.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "common/littleendian.h"
#include "common/transpose.h"
#include "model/base/KeptWorkers.h"
#include "model/base/PageBlock.h"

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
// the next stretch of frames left.
constexpr std::size_t kParallelBytes = std::size_t{4} << 20;
constexpr int kParallelParts = 4;
// Records from this size on are stored into frames past the caches.
constexpr std::size_t kStreamBytes = std::size_t{16} << 20;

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

// Where the stored runs lie kAhead frames on (possibly in the next tile),
// for fetching them before they are needed.
struct RunsAhead {
  const std::uint8_t* bytes;
  std::size_t tileBytes;
  std::int32_t tileFrames;
  std::int32_t frames;
  const std::size_t* runOffset;  // byte offset of each slot's run in a tile
};

// One cache line of each stored run of quarter q at frame g (0-based).
inline void FetchAhead(const RunsAhead& a, std::int32_t g, int q, std::uint32_t bits) {
  if (g >= a.frames) return;
  const std::uint8_t* at = a.bytes + static_cast<std::size_t>(g / a.tileFrames) * a.tileBytes +
                           2 * static_cast<std::size_t>(g % a.tileFrames);
  for (int i = 0; i < 8; ++i)
    if ((bits >> i) & 1u)
      _mm_prefetch(reinterpret_cast<const char*>(at + a.runOffset[8 * q + i]), _MM_HINT_T0);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KELVORA_SAMPLES_AVX2 1

// Quarter q (slots 8q..8q + 7) of frames f..end - 1 of a tile whose
// frame 0 is frame `start` of `signal`, 16 frames a step; `row`: the
// quarter's runs in the tile. Gives the frame it stopped at (fewer than
// 16 frames left).
__attribute__((target("avx2"))) std::int32_t UnpackQuarterAvx2(const std::uint8_t* const* row,
                                                               const RunsAhead& ahead, std::int32_t start,
                                                               int q, std::uint32_t mask,
                                                               const std::int16_t* keep, std::int16_t* signal,
                                                               std::int32_t f, std::int32_t end) {
  const std::uint32_t bits = QuarterBits(mask, q);
  const bool full = mask == 0xFFFFFFFFu;
  const __m256i k = _mm256_broadcastsi128_si256(QuarterMask(mask, q));
  for (; f + 16 <= end; f += 16) {
    if ((f & 31) == 0) FetchAhead(ahead, start + f + kAhead, q, bits);
    const std::size_t at = 2 * static_cast<std::size_t>(f);
    __m256i r[8];
    for (int i = 0; i < 8; ++i) r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row[i] + at));
    kelvora::Transpose8x2(r);
    // Half 0 of row i is frame f + i, half 1 frame f + 8 + i.
    const std::size_t out = static_cast<std::size_t>(start + f) * kSlots + 8 * q;
    auto* dst = reinterpret_cast<__m128i*>(signal + out);
    if (!full) {
      const auto* held = reinterpret_cast<const __m128i*>(keep + out);
      for (int i = 0; i < 8; ++i) {
        const __m256i old = _mm256_loadu2_m128i(held + 4 * (8 + i), held + 4 * i);
        r[i] = _mm256_or_si256(_mm256_andnot_si256(k, old), _mm256_and_si256(k, r[i]));
      }
    }
    for (int i = 0; i < 8; ++i) _mm256_storeu2_m128i(dst + 4 * (8 + i), dst + 4 * i, r[i]);
  }
  return f;
}

// All 32 slots of frames f..end - 1 of a tile, every slot stored, 16
// frames a step, written past the caches (a large record's frames are not
// read again soon; a line written whole in one go is not fetched first).
// `signal` 32-byte aligned. Gives the frame it stopped at.
__attribute__((target("avx2"))) std::int32_t StreamFramesAvx2(const std::uint8_t* const* rows,
                                                              const RunsAhead& ahead, std::int32_t start,
                                                              std::int16_t* signal, std::int32_t f,
                                                              std::int32_t end) {
  alignas(32) std::int16_t tile[16 * kSlots];
  auto* lines = reinterpret_cast<const __m256i*>(tile);
  for (; f + 16 <= end; f += 16) {
    const std::size_t at = 2 * static_cast<std::size_t>(f);
    for (int q = 0; q < 4; ++q) {
      if ((f & 31) == 0) FetchAhead(ahead, start + f + kAhead, q, 0xFFu);
      __m256i r[8];
      for (int i = 0; i < 8; ++i)
        r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[8 * q + i] + at));
      kelvora::Transpose8x2(r);
      for (int i = 0; i < 8; ++i)
        _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(tile + (8 + i) * kSlots + 8 * q),
                             reinterpret_cast<__m128i*>(tile + i * kSlots + 8 * q), r[i]);
    }
    auto* dst = reinterpret_cast<__m256i*>(signal + static_cast<std::size_t>(start + f) * kSlots);
    for (int j = 0; j < 32; ++j) _mm256_stream_si256(dst + j, _mm256_load_si256(lines + j));
  }
  return f;
}
#endif

#endif

// The widest vectors the processor and the build allow the unpacking: 256
// bits with AVX2, else 128 with SSE2, else none (UseVectorsUpTo narrows
// them for tests).
int WidestVectors() {
#if KELVORA_SAMPLES_AVX2
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return 256;
#endif
#if KELVORA_SAMPLES_SSE2
  return 128;
#else
  return 0;
#endif
}

std::atomic<int> vectorBits{WidestVectors()};

// Stores the channel-major codes of `bytes` into `signal`. The source is cut
// into tiles of `tileFrames` frames; tile t holds `runs` runs of tileFrames
// codes (run k: frames t * tileFrames.. of the k-th stored channel), the
// runs of the last tile keeping that stride when they are shorter. A plain
// channel-major sample part is the case of one tile of `frames` frames.
// Only tiles firstTile..endTile - 1 are stored. The slots of channels not
// stored take the codes at the same place of `keep` (`signal` itself: they
// keep theirs). `stream`: frames of every channel go past the caches (with
// AVX2, into 32-byte aligned frames).
void UnpackTiles(const std::uint8_t* bytes, std::int32_t frames, std::int32_t tileFrames, std::size_t runs,
                 const SlotMap& m, const std::int16_t* keep, std::int16_t* signal, std::int32_t firstTile,
                 std::int32_t endTile, [[maybe_unused]] bool stream = false) {
  const bool inPlace = keep == signal;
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
    const __m128i stored[4] = {QuarterMask(m.mask, 0), QuarterMask(m.mask, 1), QuarterMask(m.mask, 2),
                               QuarterMask(m.mask, 3)};
    const RunsAhead ahead{bytes, tileBytes, tileFrames, frames, runOffset};
    const int width = vectorBits.load(std::memory_order_relaxed);
    const std::int32_t whole = width >= 128 ? len & ~7 : 0;
    std::int32_t streamed = 0;
#if KELVORA_SAMPLES_AVX2
    if (stream && full && width >= 256 && reinterpret_cast<std::uintptr_t>(signal) % 32 == 0) {
      streamed = StreamFramesAvx2(rows, ahead, start, signal, 0, whole);
      _mm_sfence();
    }
#endif

    // Blocks of up to kBlock frames (64 KiB of output, held in the
    // second-level cache), filled a quarter frame (8 slots) at a time.
    for (std::int32_t b0 = streamed; b0 < whole; b0 += kBlock) {
      const std::int32_t bend = std::min(whole, b0 + kBlock);
      for (int q = 0; q < 4; ++q) {
        const std::uint32_t bits = QuarterBits(m.mask, q);
        if (bits == 0) {
          if (!inPlace)
            for (std::int32_t f = b0; f < bend; ++f) {
              const std::size_t at = static_cast<std::size_t>(start + f) * kSlots + 8 * q;
              _mm_storeu_si128(reinterpret_cast<__m128i*>(signal + at),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + at)));
            }
          continue;
        }
        const std::uint8_t* const* row = rows + 8 * q;
        const __m128i k = stored[q];
        std::int32_t f = b0;
#if KELVORA_SAMPLES_AVX2
        if (width >= 256) f = UnpackQuarterAvx2(row, ahead, start, q, m.mask, keep, signal, f, bend);
#endif
        for (; f < bend; f += 8) {
          if ((f & 31) == 0) FetchAhead(ahead, start + f + kAhead, q, bits);
          const std::size_t at = 2 * static_cast<std::size_t>(f);
          __m128i r[8];
          for (int i = 0; i < 8; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row[i] + at));
          Transpose8(r);
          const std::size_t out = static_cast<std::size_t>(start + f) * kSlots + 8 * q;
          auto* dst = reinterpret_cast<__m128i*>(signal + out);
          if (full) {
            for (int i = 0; i < 8; ++i) _mm_storeu_si128(dst + 4 * i, r[i]);
          } else {
            const auto* held = reinterpret_cast<const __m128i*>(keep + out);
            for (int i = 0; i < 8; ++i) {
              const __m128i old = _mm_loadu_si128(held + 4 * i);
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
      if (!inPlace)
        std::memcpy(out, keep + static_cast<std::size_t>(start + f) * kSlots, kSlots * sizeof *out);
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
  UnpackTiles(bytes, frames, frames, channels.size(), m, signal, signal, 0, 1);
}

namespace {

// Each part's staging area, kept from one read to the next (fresh pages
// cost more than the copies into them). One read uses it at a time.
struct ReadStages {
  std::mutex inUse;
  PageBlock pages;
};

ReadStages& Stages() {
  static ReadStages stages;
  return stages;
}

// Parts a large record is moved in: the copies out of the file cache and
// the reordering are bound by what one core can move through memory.
int PartsFor(std::size_t bytes) {
  if (bytes < kParallelBytes) return 1;
  return std::clamp(UsableCores(), 1, kParallelParts);
}

// Bytes left before the reads fail (FailReadsAfter); negative: never.
std::atomic<std::int64_t> readsLeft{-1};
std::atomic<int> readsError{0};

// Reads `bytes` bytes at `at` of the file in full.
ReadResult ReadFully(int fd, std::uint8_t* out, std::size_t bytes, off_t at) {
  if (readsLeft.load(std::memory_order_relaxed) >= 0 &&
      readsLeft.fetch_sub(static_cast<std::int64_t>(bytes), std::memory_order_relaxed) <
          static_cast<std::int64_t>(bytes))
    return {ReadResult::kError, readsError.load(std::memory_order_relaxed)};
  while (bytes > 0) {
    const ssize_t r = ::pread(fd, out, bytes, at);
    if (r < 0) {
      if (errno == EINTR) continue;
      return {ReadResult::kError, errno};
    }
    if (r == 0) return {ReadResult::kShort, 0};
    out += r;
    bytes -= static_cast<std::size_t>(r);
    at += static_cast<off_t>(r);
  }
  return {};
}

}  // namespace

int UseVectorsUpTo(int bits) {
  vectorBits.store(std::min(bits, WidestVectors()), std::memory_order_relaxed);
  return vectorBits.load(std::memory_order_relaxed);
}

void FailReadsAfter(std::int64_t bytes, int error) {
  readsError.store(error, std::memory_order_relaxed);
  readsLeft.store(bytes, std::memory_order_relaxed);
}

namespace {

std::function<void(std::int32_t)>& StretchObserver() {
  static std::function<void(std::int32_t)> observer;
  return observer;
}

// One read's stretches, taken by its parts and by any thread that joins it.
struct Stretches {
  int fd = -1;
  std::int64_t offset = 0;
  std::size_t n = 0;  // frames
  std::int32_t frames = 0;
  std::size_t runs = 0;
  SlotMap m;
  const std::int16_t* keep = nullptr;
  std::int16_t* signal = nullptr;
  std::int32_t chunks = 0;
  std::size_t stride = 0;
  bool stream = false;
  const StretchSeen* seen = nullptr;
  std::atomic<std::int32_t> next{0};
  std::atomic<bool> failed{false};

  // Reads and stores the next stretch no one has taken, into `stage`; false
  // when none was left or the read has failed.
  bool One(std::uint8_t* stage, ReadResult& result) {
    if (failed.load(std::memory_order_relaxed)) return false;
    const std::int32_t c = next.fetch_add(1, std::memory_order_relaxed);
    if (c >= chunks) return false;
    if (StretchObserver()) StretchObserver()(c);
    if (failed.load(std::memory_order_relaxed)) return false;
    const std::int32_t start = c * kChunkFrames;
    const std::int32_t len = std::min(kChunkFrames, frames - start);
    for (std::size_t k = 0; k < runs && result.ok(); ++k) {
      result = ReadFully(
          fd, stage + k * stride, 2 * static_cast<std::size_t>(len),
          static_cast<off_t>(offset) + static_cast<off_t>(2 * (k * n + static_cast<std::size_t>(start))));
      // While the run is still in the nearest caches.
      if (seen && result.ok()) (*seen)(c, static_cast<int>(k), stage + k * stride, len);
    }
    if (!result.ok()) {
      failed.store(true, std::memory_order_relaxed);
      return false;
    }
    const std::size_t at = static_cast<std::size_t>(start) * kSlots;
    // Fresh pages get their memory before the frames are written rather
    // than as the frames' writes, which pass the caches, reach them: by the
    // system's fill, or where it is refused by a first write (these frames
    // are this thread's to write).
    const std::size_t bytes = static_cast<std::size_t>(len) * kSlots * sizeof(std::int16_t);
    if (!PageBlock::FillWritable(signal + at, bytes)) PageBlock::MakeWritable(signal + at, bytes);
    UnpackTiles(stage, len, kChunkFrames, runs, m, keep + at, signal + at, 0, 1, stream);
    return true;
  }
};

// The read that may be joined now, the threads in it besides its parts, and
// their staging area (one joins at a time) and failure.
struct Joinable {
  std::mutex m;
  std::condition_variable left;
  Stretches* read = nullptr;
  int joined = 0;
  ReadResult result;
  std::mutex stageInUse;
  PageBlock stage;
};

Joinable& JoinableRead() {
  static Joinable j;
  return j;
}

}  // namespace

void SetStretchObserver(std::function<void(std::int32_t stretch)> observer) {
  StretchObserver() = std::move(observer);
}

bool HelpJoinableRead() {
  Joinable& j = JoinableRead();
  Stretches* read = nullptr;
  {
    const std::lock_guard lock(j.m);
    if (j.read == nullptr) return false;
    read = j.read;
    ++j.joined;
  }
  ReadResult result;
  bool did = false;
  // Whatever happens here, the read learns of it and does not wait for this
  // thread any more: a stretch taken and not stored is the read's failure.
  struct Leave {
    Joinable& j;
    Stretches& read;
    ReadResult& result;
    ~Leave() {
      if (std::uncaught_exceptions() > 0) {
        read.failed.store(true, std::memory_order_relaxed);
        result = {ReadResult::kError, ENOMEM};
      }
      const std::lock_guard lock(j.m);
      if (!result.ok() && j.result.ok()) j.result = result;
      if (--j.joined == 0) j.left.notify_all();
    }
  } leave{j, *read, result};
  const std::unique_lock staged(j.stageInUse, std::try_to_lock);
  if (staged.owns_lock()) {
    const std::size_t bytes = std::max<std::size_t>(read->runs, 1) * read->stride;
    if (j.stage.size() < bytes) {
      j.stage = PageBlock();
      j.stage = PageBlock(bytes);
      PageBlock::MakeWritable(j.stage.data(), j.stage.size());
    }
    did = read->One(reinterpret_cast<std::uint8_t*>(j.stage.data()), result);
  }
  return did;
}

ReadResult ReadChannelMajor(int fd, std::int64_t offset, std::int32_t frames,
                            const std::vector<int>& channels, const std::int16_t* keep, std::int16_t* signal,
                            int partsAtMost, bool joinable, const StretchSeen& seen) {
  if (frames <= 0) return {};
  Stretches read;
  if (seen) read.seen = &seen;
  read.fd = fd;
  read.offset = offset;
  read.frames = frames;
  read.n = static_cast<std::size_t>(frames);
  read.runs = channels.size();
  read.m = MapSlots(channels);
  read.keep = keep;
  read.signal = signal;
  read.chunks = (frames + kChunkFrames - 1) / kChunkFrames;
  const int parts = std::max(
      std::min({read.chunks, PartsFor(2 * read.n * std::max<std::size_t>(read.runs, kSlots)), partsAtMost}),
      1);
  std::vector<ReadResult> results(static_cast<std::size_t>(parts));
  // Each part's staging area: each stored channel's codes of one stretch.
  read.stride = 2 * static_cast<std::size_t>(kChunkFrames);
  const std::size_t stageBytes = std::max<std::size_t>(read.runs, 1) * read.stride;
  ReadStages& stages = Stages();
  const std::lock_guard held(stages.inUse);
  // A fresh staging area gets its memory part by part, each part's on its
  // own thread, not all on this one before any part starts.
  const bool fresh = stages.pages.size() < stageBytes * static_cast<std::size_t>(parts);
  if (fresh) {
    stages.pages = PageBlock();
    stages.pages = PageBlock(stageBytes * static_cast<std::size_t>(parts));
  }
  auto* const staged = reinterpret_cast<std::uint8_t*>(stages.pages.data());
  // A record larger than the caches is written past them.
  read.stream = 2 * read.n * kSlots >= kStreamBytes;
  Joinable& j = JoinableRead();
  if (joinable) {
    const std::lock_guard lock(j.m);
    if (j.read == nullptr) {
      j.read = &read;
      j.result = {};
    } else {
      joinable = false;  // another read is joinable now
    }
  }
  // Each part takes the next stretch not taken yet, so that a part whose
  // thread starts late (its core busy) leaves its share to the others, and
  // so does a thread that joins the read.
  InParallel(parts, [&](int p) {
    std::uint8_t* const stage = staged + stageBytes * static_cast<std::size_t>(p);
    if (fresh) PageBlock::MakeWritable(stage, stageBytes);
    ReadResult& result = results[static_cast<std::size_t>(p)];
    while (read.One(stage, result)) {
    }
  });
  if (joinable) {
    // The stretches the joined threads took are stored before the read ends.
    std::unique_lock lock(j.m);
    j.read = nullptr;
    j.left.wait(lock, [&j] { return j.joined == 0; });
    if (!j.result.ok()) return j.result;
  }
  for (const ReadResult& r : results)
    if (!r.ok()) return r;
  return {};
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
