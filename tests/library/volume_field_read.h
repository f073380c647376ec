// The band values of a channel (of 32; channel 1 unless told) as the program reads them: the
// spectrum over the mark window, then the volume field (displacement, one
// unit a code unless `unitsPerCode` is told), over frame positions viewBegin..viewEnd (counted from 1).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Kelvora.h"

namespace volumeread {

struct Field {
  std::array<std::int32_t, 4> maxV{}, meanV{};  // bands 1..3
  double step = 0.0;                            // the spectrum's step (0: no spectrum)
  std::int32_t revolutions = -1;                // the spectrum's whole revolutions (-1: not over marks)
};

// `codes`: n frames of 32 channels at `rate`; `block`: the FFT block the spectrum may take.
inline Field Read(const std::int16_t* codes, std::int32_t n, std::int32_t rate,
                  const std::vector<std::int32_t>& markList, std::int32_t viewBegin, std::int32_t viewEnd,
                  std::int32_t block, std::int32_t channel = 1, float unitsPerCode = 1.0f) {
  const std::size_t room = static_cast<std::size_t>(std::max(n, 1 << 16));
  std::vector<double> re(room), im(room), reCopy(room), imCopy(room), workRe(room), workIm(room),
      amplitude(room / 2);
  std::array<float, 32> ku{};
  ku.fill(1.25f / unitsPerCode);
  std::array<std::int32_t, 32> gain{}, types{}, zero{};
  types[static_cast<std::size_t>(channel - 1)] = 1;
  Field out;
  std::int32_t lines = 0, maximum = 0;
  const auto count = static_cast<std::int32_t>(markList.size());
  const std::int32_t* marks = markList.empty() ? nullptr : markList.data();
  AccountSpectrFull(re.data(), im.data(), reCopy.data(), imCopy.data(), amplitude.data(), 0, 0, viewBegin,
                    viewEnd, 1 << 20, n, codes, channel, zero.data(), types.data(), 1, block, &out.step, rate,
                    &lines, &maximum, ku.data(), count, marks, 1, &out.revolutions);
  std::array<double, 1002> list{};
  double sko = 0.0;
  AccountVolumeField(channel, ku.data(), gain.data(), types.data(), viewBegin, viewEnd, 0, 0, codes,
                     out.maxV.data(), out.meanV.data(), &sko, n, workRe.data(), workIm.data(), reCopy.data(),
                     imCopy.data(), out.step, lines, 0.0, block, count, marks, list.data());
  return out;
}

}  // namespace volumeread
