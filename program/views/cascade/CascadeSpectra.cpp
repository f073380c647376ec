#include "views/cascade/CascadeSpectra.h"

#include <algorithm>

#include "Kelvora.h"
#include "core/modAccount.h"
#include "core/modGlobal.h"
#include "core/modLibrary.h"
#include "views/cascade/CascadeState.h"

bool ComputeCascadeSpectra(CascadeSpectra& out, std::int32_t channel, std::int32_t blockLength,
                           std::int32_t n) {
  out.blocks = 0;
  out.maximum = 0;
  const std::int32_t P = cascade::BlockPoints(blockLength, BlockSizeFFT);
  if (channel < 1 || channel > kChannelCount || n < 1 || P < 2) return false;
  auto* copyData = KelvoraExport<decltype(CopyData)>("CopyData");
  auto* fft = KelvoraExport<decltype(FFT)>("FFT");
  auto* accountSpectr = KelvoraExport<decltype(AccountSpectr)>("AccountSpectr");
  if (!copyData || !fft || !accountSpectr) return false;

  const StepDescRule spacing = StepDescOf(P, BlockSizeFFT, FreqDesc);
  out.points = P;
  out.stepDesc = spacing.stepDesc;
  out.lines = P / 2;
  out.stride = static_cast<std::size_t>(out.lines - 1);
  out.amplitude.assign(out.stride * static_cast<std::size_t>(n) + 1, 0.0);
  out.re.resize(static_cast<std::size_t>(P));
  out.im.resize(static_cast<std::size_t>(P));
  for (std::int32_t j = 0; j < n; ++j) {
    const std::int32_t first = j * blockLength + 1;
    copyData(out.re.data(), SignalData.data(), first, first + P - 1, channel);
    std::fill(out.im.begin(), out.im.end(), 0.0);
    fft(out.re.data(), out.im.data(), P, 1, P);
    std::int32_t blockMax = 0;
    accountSpectr(out.re.data(), out.im.data(),
                  out.amplitude.data() + static_cast<std::size_t>(j) * out.stride, P, ChannelKu(channel),
                  ChannelType(channel), &blockMax, P);
    out.maximum = std::max(out.maximum, blockMax);
  }
  out.blocks = n;
  return true;
}
