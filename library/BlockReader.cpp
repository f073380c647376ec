// Reading one block of a continuous record file into the signal array.
#include "BlockReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "common/littleendian.h"

namespace {

// Closes the descriptor on every way out.
struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads up to `bytes` bytes at `offset` into buf; what the file does not
// hold (a short read at its end) is set to zero and atEnd is set. Returns
// false on a read error.
bool ReadAt(int fd, unsigned char* buf, std::size_t bytes, off_t offset, bool& atEnd) {
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t r = ::pread(fd, buf + done, bytes - done, offset + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) {
      atEnd = true;
      std::memset(buf + done, 0, bytes - done);
      break;
    }
    done += static_cast<std::size_t>(r);
  }
  return true;
}

// One stretch of a file frame that lands on consecutive slots of an output
// frame: `count` codes from code `from` of the file frame go to slots
// `to`.. of the output frame.
struct Run {
  int from = 0;
  int to = 0;
  int count = 0;
};

}  // namespace

KELVORA_API std::int32_t ReadSolidBlock(std::int32_t frames, std::int32_t fileChannels,
                                        std::int32_t headerBytes, std::int32_t block, const char* fileName,
                                        std::int32_t differential, const std::int32_t* channelOn,
                                        std::int16_t* signal, std::int32_t decimation) {
  using namespace kelvora;
  if (decimation <= 0 || frames <= 0) return kOk;
  // A block longer than the signal array, or a frame wider than 32 codes,
  // cannot be laid out in the caller's buffer.
  if (frames > kMaxFrames || fileChannels < 1 || fileChannels > kChannels) return kErrBlockBuffer;
  if (signal == nullptr || channelOn == nullptr) return kErrBlockBuffer;

  // The channels that take a code from each file frame: the enabled ones
  // among those scanned, in ascending order, at most one per stored code.
  // Every file frame is stepped over whole (fileChannels codes), so a
  // channel table that disagrees with the file can never shift the frames.
  // Enabled channels beyond the stored codes are written as 0.
  const int scanned = differential == 1 ? 16 : kChannels;
  Run runs[kChannels];
  int runCount = 0;
  int targetCount = 0;
  int extra[kChannels];
  int extraCount = 0;
  for (int c = 0; c < scanned; ++c) {
    if (channelOn[c] != 1) continue;
    if (targetCount < fileChannels) {
      Run* last = runCount > 0 ? &runs[runCount - 1] : nullptr;
      if (last != nullptr && last->to + last->count == c)
        ++last->count;
      else
        runs[runCount++] = Run{targetCount, c, 1};
      ++targetCount;
    } else {
      extra[extraCount++] = c;
    }
  }

  const std::size_t frameBytes = static_cast<std::size_t>(fileChannels) * 2;
  const std::int64_t n = frames;
  const std::int64_t d = decimation;
  // A file frame of 32 codes that all land in order on their own slots is
  // already an output frame: one block is then read straight into the
  // signal array (little-endian codes on a little-endian machine).
  const bool direct = std::endian::native == std::endian::little && d == 1 && fileChannels == kChannels &&
                      runCount == 1 && runs[0].count == kChannels;

  // Otherwise the block is streamed through a small buffer of whole frames
  // (about 256 KiB), which stays in cache; it is not cleared, as every byte
  // is either read or set to zero behind the end of the file.
  const std::int64_t chunkFrames = std::max<std::int64_t>(
      1, std::min<std::int64_t>(n, (256 * 1024) / static_cast<std::int64_t>(frameBytes)));
  std::unique_ptr<unsigned char[]> raw;
  if (!direct) {
    raw.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(chunkFrames) * frameBytes]);
    if (!raw) return kErrBlockBuffer;
  }

  FileHandle file;
  if (fileName != nullptr) file.fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return kErrBlockOpen;
  if (headerBytes < 0 || block < 1) return kErrBlockRead;

  // 64-bit positions: records longer than 2 GiB are reached whole.
  const std::int64_t blockBytes = n * static_cast<std::int64_t>(frameBytes);
  off_t position = static_cast<off_t>(headerBytes) + static_cast<off_t>(block - 1) * blockBytes;
  bool atEnd = false;

  if (direct) {
    if (!ReadAt(file.fd, reinterpret_cast<unsigned char*>(signal), static_cast<std::size_t>(blockBytes),
                position, atEnd))
      return kErrBlockRead;
    return kOk;
  }

  auto zeroFrame = [&](std::int64_t j) {
    std::int16_t* out = signal + j * kChannels;
    for (int r = 0; r < runCount; ++r) std::fill_n(out + runs[r].to, runs[r].count, std::int16_t{0});
    for (int t = 0; t < extraCount; ++t) out[extra[t]] = 0;
  };

  for (std::int64_t k = 1; k <= d; ++k) {
    const std::int64_t first = (k - 1) * n / d;
    const std::int64_t last = k * n / d - 1;
    if (atEnd) {
      // Nothing more in the file: every remaining output frame reads zero.
      for (std::int64_t j = first; j < n; ++j) zeroFrame(j);
      break;
    }
    // Output frame first + t takes frame t * d of this block.
    for (std::int64_t r0 = 0; r0 < n; r0 += chunkFrames) {
      const std::int64_t count = std::min(chunkFrames, n - r0);
      const std::size_t bytes = static_cast<std::size_t>(count) * frameBytes;
      if (atEnd)
        std::memset(raw.get(), 0, bytes);
      else if (!ReadAt(file.fd, raw.get(), bytes, position, atEnd))
        return kErrBlockRead;
      position += static_cast<off_t>(bytes);
      const std::int64_t firstKept = (r0 + d - 1) / d * d;  // first multiple of d in the chunk
      for (std::int64_t r = firstKept; r < r0 + count; r += d) {
        const std::int64_t j = first + r / d;
        if (j > last) break;
        std::int16_t* out = signal + j * kChannels;
        const unsigned char* in = raw.get() + static_cast<std::size_t>(r - r0) * frameBytes;
        for (int q = 0; q < runCount; ++q) {
          const Run& run = runs[q];
          const unsigned char* src = in + 2 * run.from;
          std::int16_t* dst = out + run.to;
          if constexpr (std::endian::native == std::endian::little) {
            if (run.count == kChannels)  // whole frames: a fixed-size copy
              std::memcpy(dst, src, 2 * kChannels);
            else
              std::memcpy(dst, src, 2 * static_cast<std::size_t>(run.count));
          } else {
            for (int t = 0; t < run.count; ++t) dst[t] = le::I16(src, 2 * static_cast<std::size_t>(t));
          }
        }
        for (int t = 0; t < extraCount; ++t) out[extra[t]] = 0;
      }
    }
  }
  return kOk;
}
