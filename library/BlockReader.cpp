#include "BlockReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Closes the descriptor on every way out.
struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// Fills buf from the file at offset; a short read at the end of the file
// leaves the rest as it was (zero). Returns false on a read error.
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
      break;
    }
    done += static_cast<std::size_t>(r);
  }
  return true;
}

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

  // The block is streamed through a small buffer of whole frames (about
  // 256 KiB), which stays in cache and costs no fresh pages per call.
  const std::size_t frameBytes = static_cast<std::size_t>(fileChannels) * 2;
  const std::int64_t n = frames;
  const std::int64_t d = decimation;
  const std::int64_t chunkFrames =
      std::max<std::int64_t>(1, std::min<std::int64_t>(n, (256 * 1024) / frameBytes));
  std::vector<unsigned char> raw;
  try {
    raw.assign(static_cast<std::size_t>(chunkFrames) * frameBytes, 0);
  } catch (const std::bad_alloc&) {
    return kErrBlockBuffer;
  }

  FileHandle file;
  if (fileName != nullptr) file.fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return kErrBlockOpen;
  if (headerBytes < 0 || block < 1) return kErrBlockRead;

  // The channels that take a code from each file frame: the enabled ones
  // among those scanned, in ascending order, at most one per stored code.
  // Every file frame is stepped over whole (fileChannels codes), so a
  // channel table that disagrees with the file can never shift the frames.
  const int scanned = differential == 1 ? 16 : kChannels;
  int targets[kChannels];
  int targetCount = 0;
  int extraCount = 0;  // enabled channels without a code in the file frame
  int extra[kChannels];
  for (int c = 0; c < scanned; ++c) {
    if (channelOn[c] != 1) continue;
    if (targetCount < fileChannels)
      targets[targetCount++] = c;
    else
      extra[extraCount++] = c;
  }
  auto zeroFrame = [&](std::int64_t j) {
    std::int16_t* out = signal + j * kChannels;
    for (int t = 0; t < targetCount; ++t) out[targets[t]] = 0;
    for (int t = 0; t < extraCount; ++t) out[extra[t]] = 0;
  };

  // 64-bit positions: records longer than 2 GiB are reached whole.
  const std::int64_t blockBytes = n * static_cast<std::int64_t>(frameBytes);
  off_t position = static_cast<off_t>(headerBytes) + static_cast<off_t>(block - 1) * blockBytes;
  bool atEnd = false;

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
      std::memset(raw.data(), 0, bytes);
      if (!atEnd && !ReadAt(file.fd, raw.data(), bytes, position, atEnd)) return kErrBlockRead;
      position += static_cast<off_t>(bytes);
      const std::int64_t firstKept = (r0 + d - 1) / d * d;  // first multiple of d in the chunk
      for (std::int64_t r = firstKept; r < r0 + count; r += d) {
        const std::int64_t j = first + r / d;
        if (j > last) break;
        std::int16_t* out = signal + j * kChannels;
        const unsigned char* in = raw.data() + static_cast<std::size_t>(r - r0) * frameBytes;
        for (int t = 0; t < targetCount; ++t)
          out[targets[t]] =
              static_cast<std::int16_t>(static_cast<std::uint16_t>(in[2 * t] | (in[2 * t + 1] << 8)));
        for (int t = 0; t < extraCount; ++t) out[extra[t]] = 0;
      }
    }
  }
  return kOk;
}
