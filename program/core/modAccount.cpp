#include "core/modAccount.h"

#include "common/rounding.h"
#include "core/modGlobal.h"

void AccountStepDesc(std::int32_t n) {
  if (n < 1) return;
  if (BlockSizeFFT >= n) {
    StepDesc = static_cast<double>(FreqDesc) / n;
    SpectrLinesN = kelvora::CLng(n / 2.0);
  } else if (BlockSizeFFT != 0) {
    StepDesc = static_cast<double>(FreqDesc) / BlockSizeFFT;
    SpectrLinesN = kelvora::CLng(BlockSizeFFT / 2.0);
  }
}
