#include "model/zenFormat.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/cp1251.h"
#include "common/littleendian.h"
#include "common/rounding.h"

namespace kelvora::zen {

namespace {

constexpr int kSlots = 32;

// a / b rounded to the nearest whole number, a half to the even neighbour
// (a >= 0, b > 0).
std::int64_t RoundRatio(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  const std::int64_t r2 = 2 * (a % b);
  if (r2 > b) return q + 1;
  if (r2 == b) return q + (q & 1);
  return q;
}

std::string Text(const std::uint8_t* at, std::size_t length) {
  return Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(at), length));
}

// The smallest power of two above n, at most kMaxFrames.
std::int32_t RecordLength(std::int32_t n) {
  std::int32_t p = 1;
  while (p <= n && p < kMaxFrames) p *= 2;
  return p;
}

Record Refuse(const char* why) {
  Record r;
  r.error = why;
  return r;
}

}  // namespace

std::int64_t ThinnedFrame(std::int64_t j, std::int64_t n) { return RoundRatio(n + (j - 1) * kMaxFrames, n); }

std::int16_t SampleCode(std::uint8_t b, float scale, float ku) {
  const double v = b < 128 ? b + 256.0 : static_cast<double>(b);
  return CInt(static_cast<double>(scale) * v / 1.25 * static_cast<double>(ku));
}

Record Parse(const std::uint8_t* data, std::size_t size) {
  using namespace le;
  if (size < static_cast<std::size_t>(kHeaderBytes)) return Refuse("файл короче заголовка ЗЕНТ-16");
  const std::uint8_t* h = data;
  const int active = h[kActiveChannel];
  if (active < 1 || active > kSlots) return Refuse("неверный номер активного канала");
  const int blocks = h[kBlockCount];
  if (blocks < 1) return Refuse("в файле нет каналов");
  const std::int32_t n = I32(h, kSamplesPerChannel);
  if (n < 1) return Refuse("неверное число отсчетов канала");

  // Timing: n samples over NumberRotorRecord revolutions at f revolutions a
  // second. A thinned record spreads its kMaxFrames frames over the same
  // time.
  const float f = F32(h, kRotationFrequency);
  const std::int16_t revolutions = I16(h, kNumberRotorRecord);
  if (!(f > 0) || !std::isfinite(f) || revolutions < 1) return Refuse("неверная длительность записи");
  const double duration = revolutions / static_cast<double>(f);
  const bool thinned = n > kMaxFrames;
  const double rate = (thinned ? kMaxFrames : n) / duration;
  if (!std::isfinite(rate) || CLng(rate) < 1 || rate >= 2147483647.0)
    return Refuse("неверная частота дискретизации");
  const std::int16_t poles = I16(h, kPolus);
  const std::int32_t polus = poles > 0 ? poles : CLng(100.0 / f);
  if (polus < 1) return Refuse("неверное число полюсов ротора");

  // Every block whole inside the file before anything is taken from it.
  const std::int64_t stride = static_cast<std::int64_t>(kBlockSamplesAt) + n + 1;
  for (int b = 0; b < blocks; ++b) {
    const std::int64_t at = kBlocksStart + b * stride;
    if (at + kBlockSamplesAt + n > static_cast<std::int64_t>(size)) return Refuse("файл обрезан");
    const int c = data[at + kBlockChannel];
    if (c < 1 || c > kSlots) return Refuse("неверный номер канала в блоке");
    if (data[at + kBlockType] > 16) return Refuse("неверный тип канала");
  }

  Record r;
  r.activeChannel = active;
  r.station = Text(h + kStation, std::min<std::size_t>(h[kStationLength], kStationWidth));
  r.mode = Text(h + kMode, std::min<std::size_t>(h[kModeLength], kModeWidth));
  r.agregat = I16(h, kAgregat);
  r.recordDate = F64(h, kRecordDate);
  for (int c = 0; c < kProbeChannels; ++c)
    for (int p = 0; p < kProbesPerChannel; ++p)
      r.probes[static_cast<std::size_t>(c)][static_cast<std::size_t>(p)] =
          F32(h, static_cast<std::size_t>(kProbeFreq + (c * kProbesPerChannel + p) * 4));
  r.remark0 = F32(h, kRemark0);
  r.remark2 = I32(h, kRemark2);
  r.remark24 = I16(h, kRemark24);
  r.remark7 = I16(h, kRemark7);
  r.remark10 = I16(h, kRemark10);
  r.remark8 = F32(h, kRemark8);
  r.remark12 = F32(h, kRemark12);
  r.remark3 = F32(h, kRemark3);
  r.remark1 = F32(h, kRemark1);

  r.samplesPerChannel = n;
  r.thinned = thinned;
  r.polus = polus;
  r.numberRotorRecord = revolutions;
  r.freqRotorN = F32(h, kFreqRotorN);
  r.freqDesc = CLng(rate);
  r.signalDataN = RecordLength(n);
  // The samples recorded, not the power of two that holds them.
  r.timeRecord = static_cast<double>(std::min(n, r.signalDataN)) / r.freqDesc;
  r.stepDesc = static_cast<double>(r.freqDesc) / r.signalDataN;
  const std::int32_t frames = r.signalDataN;
  r.frames.assign(static_cast<std::size_t>(frames) * kSlots, 0);
  auto code = [&](std::int32_t frame, int channel) -> std::int16_t& {
    return r.frames[static_cast<std::size_t>(frame - 1) * kSlots + static_cast<std::size_t>(channel - 1)];
  };

  // Phase marks into channel 32 (positions count half samples).
  for (int k = 0; k < kMarkEntries; ++k) {
    const std::int64_t m = CLng(I32(h, static_cast<std::size_t>(kMarks + 4 * k)) / 2.0);
    std::int64_t frame = 0;
    if (!thinned && m >= 1 && m <= kMaxFrames)
      frame = m;
    else if (thinned && m >= 1 && m <= n)
      frame = ThinnedFrame(m, n);
    if (frame < 1) continue;
    r.channel32Marks = true;
    if (frame <= frames) code(static_cast<std::int32_t>(frame), 32) = kPulse;
  }

  for (int b = 0; b < blocks; ++b) {
    const std::uint8_t* blk = data + kBlocksStart + b * stride;
    Channel ch;
    ch.number = blk[kBlockChannel];
    ch.name = Text(blk + kBlockName, std::min<std::size_t>(blk[kBlockNameLength], kBlockNameWidth));
    ch.type = blk[kBlockType];
    ch.ku = ch.type == 1 ? 1.0f : F32(blk, kBlockKu);
    const float scale = F32(blk, kBlockScale);
    std::array<std::int16_t, 256> lut;
    for (int v = 0; v < 256; ++v)
      lut[static_cast<std::size_t>(v)] = SampleCode(static_cast<std::uint8_t>(v), scale, ch.ku);
    const std::uint8_t* samples = blk + kBlockSamplesAt;
    if (!thinned) {
      for (std::int32_t j = 1; j <= n; ++j) code(j, ch.number) = lut[samples[j - 1]];
    } else {
      // Of the samples that land on a frame the last one stays: for frame
      // f that is the largest k = j - 1 with 1 + k x kMaxFrames / n rounding
      // to at most f.
      std::int64_t previous = -1;
      for (std::int32_t frame = 1; frame <= kMaxFrames; ++frame) {
        const std::int64_t num = (2 * static_cast<std::int64_t>(frame) - 1) * n;
        std::int64_t k = (num - 1) / (2 * kMaxFrames);
        if (num % (2 * kMaxFrames) == 0 && frame % 2 == 0) k = num / (2 * kMaxFrames);
        k = std::min<std::int64_t>(k, n - 1);
        if (k > previous) code(frame, ch.number) = lut[samples[k]];
        previous = k;
      }
    }
    r.channels.push_back(std::move(ch));
  }

  // Pulses at the start and at the end of the record.
  code(1, 32) = kPulse;
  code(thinned ? kMaxFrames : n, 32) = kPulse;
  return r;
}

}  // namespace kelvora::zen
