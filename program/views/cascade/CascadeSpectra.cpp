/*
 * Cuts one channel of the record into n blocks of equal length, has the library's
 * AccountSpectrReal transform the first P frames of each, and lays the amplitudes end to end in
 * one buffer while tracking the largest.
 */
#include "views/cascade/CascadeSpectra.h"

#include <algorithm>

#include "Kelvora.h"
#include "compute/modAccount.h"
#include "compute/modLibrary.h"
#include "model/modGlobal.h"
#include "views/cascade/CascadeState.h"

bool ComputeCascadeSpectra(CascadeSpectra& out, std::int32_t channel, std::int32_t blockLength,
                           std::int32_t n) {
  // Zeroed before the checks, so an early return leaves Empty() true although the buffers keep
  // their former contents.
  out.blocks = 0;
  out.maximum = 0;
  const std::int32_t P = cascade::BlockPoints(blockLength, BlockSizeFFT);
  if (channel < 1 || channel > kChannelCount || n < 1 || P < 2) return false;
  auto* accountSpectr = KelvoraExport<decltype(AccountSpectrReal)>("AccountSpectrReal");
  if (!accountSpectr) return false;

  const StepDescRule spacing = StepDescOf(P, BlockSizeFFT, FreqDesc);
  out.points = P;
  out.stepDesc = spacing.stepDesc;
  out.lines = P / 2;
  out.stride = static_cast<std::size_t>(out.lines - 1);
  // Every line of every block is written below: the buffer is only sized.
  out.amplitude.resize(out.stride * static_cast<std::size_t>(n) + 1);
  out.re.resize(static_cast<std::size_t>(P / 2));
  out.im.resize(static_cast<std::size_t>(P / 2));
  for (std::int32_t j = 0; j < n; ++j) {
    // Frames count from 1: with blockLength 1000 and BlockSizeFFT 512, block j = 2 starts at frame
    // 2001 and P is 512, so 2001 to 2512 are transformed.
    const std::int32_t first = j * blockLength + 1;
    std::int32_t blockMax = 0;
    accountSpectr(SignalData.data(), first, P, channel, ChannelKu(channel), ChannelType(channel),
                  out.re.data(), out.im.data(),
                  out.amplitude.data() + static_cast<std::size_t>(j) * out.stride, &blockMax);
    out.maximum = std::max(out.maximum, blockMax);
  }
  out.blocks = n;
  return true;
}
