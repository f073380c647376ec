/*
 * Writes the fixed 44-byte header for 16-bit PCM, and turns an existing PCM file into a record
 * whose length is a power of two. An import takes two steps: PlanImport checks the header bytes
 * and settles where the samples start, how many frames the record gets and at what rate, then
 * DecodeSamples follows that plan to fill the frame buffer. DecodeSamples does not check the
 * format again, so it needs a plan whose error is empty. Nothing is shared between calls except
 * the plan handed over.
 */
#include "model/waveFormat.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/cp1251.h"
#include "common/littleendian.h"
#include "common/rounding.h"

namespace kelvora::wave {

namespace {

using le::I16;
using le::I32;

bool IdIs(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Shifting out the low byte first gives little-endian output whatever the byte order of the host.
void Put32(std::vector<std::uint8_t>& v, std::uint32_t u) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& v, std::uint16_t u) {
  v.push_back(static_cast<std::uint8_t>(u));
  v.push_back(static_cast<std::uint8_t>(u >> 8));
}
void PutId(std::vector<std::uint8_t>& v, const char* id) { v.insert(v.end(), id, id + 4); }

}  // namespace

std::vector<std::uint8_t> MakeHeader(int channels, std::int32_t sampleRate, std::int32_t dataBytes) {
  std::vector<std::uint8_t> h;
  h.reserve(kHeaderBytes);
  const std::int32_t blockAlign = channels * 2;
  PutId(h, "RIFF");
  // The RIFF size leaves out its own eight leading bytes, so it is 44 - 8 = 36 plus the samples:
  // 1000 data bytes give 1036.
  Put32(h, static_cast<std::uint32_t>(36 + dataBytes));
  PutId(h, "WAVE");
  PutId(h, "fmt ");
  Put32(h, 16);
  Put16(h, 1);
  Put16(h, static_cast<std::uint16_t>(channels));
  Put32(h, static_cast<std::uint32_t>(sampleRate));
  Put32(h, static_cast<std::uint32_t>(sampleRate) * static_cast<std::uint32_t>(blockAlign));
  Put16(h, static_cast<std::uint16_t>(blockAlign));
  Put16(h, 16);
  PutId(h, "data");
  Put32(h, static_cast<std::uint32_t>(dataBytes));
  return h;
}

ImportPlan PlanImport(const std::uint8_t* d, std::size_t size, std::int64_t fileLength) {
  ImportPlan p;
  // Both lengths must reach 44 bytes, which keeps the fixed offsets read below, up to byte 43,
  // inside the buffer.
  if (fileLength < kHeaderBytes || size < static_cast<std::size_t>(kHeaderBytes)) {
    p.error = "Файл слишком короткий.";
    return p;
  }
  if (!IdIs(d, "RIFF")) {
    p.error = "Файл не RIFF формата.";
    return p;
  }
  if (!IdIs(d + 8, "WAVE")) {
    p.error = "Файл не WAVE формата.";
    return p;
  }
  if (!IdIs(d + 12, "fmt ")) {
    // The four characters found, one byte each in the Windows-1251 code page.
    p.error = "Файл неизвестного формата: " +
              Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(d + 12), 4));
    return p;
  }
  if (I16(d + 20) != 1) {
    p.error = "Файл не PCM формата.";
    return p;
  }
  const int channels = I16(d + 22);
  if (channels < 1 || channels > kMaxChannels) {
    p.error = "Неподдерживаемое количество каналов: " + std::to_string(channels);
    return p;
  }
  const int bits = I16(d + 34);
  if (bits != 8 && bits != 16) {
    p.error = "Файл неподдерживаемого " + std::to_string(bits) + "-битного формата.";
    return p;
  }
  // Set before the data chunk is checked, so a plan refused further down still carries these
  // values; callers must test error first.
  p.channels = channels;
  p.bits = bits;
  p.sampleRate = I32(d + 24);

  std::int32_t dataSize = 0;
  // Two layouts are accepted: the data chunk at byte 36, or a single PAD chunk there with the data
  // chunk directly behind it.
  if (IdIs(d + 36, "data")) {
    dataSize = I32(d + 40);
    p.sampleOffset = kHeaderBytes;
  } else if (IdIs(d + 36, "PAD ")) {
    const std::int32_t pad = I32(d + 40);
    if (pad < 0 || pad > 2147483600) {
      p.error = "Некорректная структура файла.";
      return p;
    }
    // With a pad of 100 the next chunk starts at 144, its size is at 148 and the samples at 152.
    // The sum is 64-bit because the largest pad allowed plus these headers exceeds 32 bits.
    const std::int64_t next = std::int64_t{kHeaderBytes} + pad;
    if (next + 8 > fileLength || static_cast<std::uint64_t>(next + 8) > size) {
      p.error = "Некорректная структура файла.";
      return p;
    }
    if (!IdIs(d + next, "data")) {
      p.error = "Файл неизвестного формата.";
      return p;
    }
    dataSize = I32(d + next + 4);
    p.sampleOffset = next + 8;
  } else {
    p.error = "Файл неизвестного формата.";
    return p;
  }

  const int bytesPerSample = bits / 8;
  // The data must be whole frames: 16-bit stereo needs a multiple of 4 bytes.
  if (dataSize <= 0 || dataSize % (channels * bytesPerSample) != 0) {
    p.error = "Некорректный размер данных.";
    return p;
  }
  // A data chunk that claims more bytes than the file holds is a cut-off
  // file: refused, rather than loading silence in place of the lost samples.
  if (p.sampleOffset + static_cast<std::int64_t>(dataSize) > fileLength) {
    p.error = "Некорректный размер данных.";
    return p;
  }
  p.frames = dataSize / (channels * bytesPerSample);
  // Rounds the length up to a power of two, so 48000 frames become 65536. The count is 64-bit
  // since doubling can reach 2^31, which is refused below.
  std::int64_t n = 1;
  while (n < p.frames) n *= 2;
  if (n > std::numeric_limits<std::int32_t>::max()) {
    p.error = "Файл слишком большой.";
    return p;
  }
  if (n > kMaxRecordFrames) {
    n = kMaxRecordFrames;
    p.tooLong = true;
  }
  p.recordFrames = static_cast<std::int32_t>(n);
  // The rate is scaled with the length so that the record lasts as long as the file: 48000 frames
  // at 44100 become 65536 at 60211.
  const double rate = RoundHalfEven(static_cast<double>(p.sampleRate) * static_cast<double>(n) /
                                    static_cast<double>(p.frames));
  // Written as a negation so that NaN would be refused too, along with a zero or negative rate.
  if (!(rate > 0) || rate > std::numeric_limits<std::int32_t>::max()) {
    p.error = "Некорректная частота дискретизации.";
    return p;
  }
  p.freqDesc = static_cast<std::int32_t>(rate);
  return p;
}

void DecodeSamples(const std::uint8_t* data, std::size_t size, const ImportPlan& plan, std::int16_t* frames) {
  const std::size_t n = static_cast<std::size_t>(plan.recordFrames);
  if (plan.channels <= 0 || n == 0) return;
  const std::int64_t bytesPerSample = plan.bits / 8;
  const std::int64_t frameBytes = bytesPerSample * plan.channels;
  const std::int64_t have = static_cast<std::int64_t>(size);
  const auto channels = static_cast<std::size_t>(plan.channels);
  // A file cut short fails this test and goes through the loop below, which checks each sample
  // against the end.
  if (plan.frames == plan.recordFrames && plan.bits == 16 &&
      plan.sampleOffset + static_cast<std::int64_t>(n) * frameBytes <= have) {
    // Every frame taken, all of them in the file: 16-bit samples straight
    // into the frames.
    const std::uint8_t* s = data + plan.sampleOffset;
    std::int16_t* out = frames;
    if constexpr (std::endian::native == std::endian::little) {
      const std::size_t bytes = channels * 2;
      for (std::size_t i = 0; i < n; ++i, s += bytes, out += kMaxChannels) std::memcpy(out, s, bytes);
    } else {
      for (std::size_t i = 0; i < n; ++i, out += kMaxChannels)
        for (std::size_t k = 0; k < channels; ++k, s += 2) out[k] = I16(s);
    }
    return;
  }
  // Frames are picked, not interpolated: a step below 1 repeats some and one above 1 skips some.
  // With 3 frames spread over 4 the step is 0.75 and the source indices are 0, 0, 1, 2.
  const double step = static_cast<double>(plan.frames) / static_cast<double>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto index = static_cast<std::int64_t>(std::floor(static_cast<double>(i) * step));
    const std::int64_t at = plan.sampleOffset + index * frameBytes;
    std::int16_t* out = frames + i * kMaxChannels;
    for (int k = 0; k < plan.channels; ++k) {
      const std::int64_t pos = at + k * bytesPerSample;
      if (pos + bytesPerSample > have) {
        out[k] = 0;  // past the end of the file
        continue;
      }
      const std::uint8_t* s = data + pos;
      // 8-bit codes are unsigned around 128, so 0 becomes -128 and 255 becomes 127; they are not
      // scaled up to the 16-bit range.
      out[k] = plan.bits == 8 ? static_cast<std::int16_t>(static_cast<int>(s[0]) - 128) : I16(s);
    }
  }
}

}  // namespace kelvora::wave
