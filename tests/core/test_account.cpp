// Spectral line spacing and line count for a record length.
#include <gtest/gtest.h>

#include "core/modAccount.h"
#include "core/modGlobal.h"

TEST(AccountStepDesc, RateOverTheShorterOfBlockAndRecord) {
  const struct {
    std::int32_t block, frames;
    double step;
    std::int32_t lines;
  } cases[] = {
      {4096, 4096, 1000.0 / 4096, 2048},  // block = record
      {8192, 5, 200.0, 2},                // record shorter: 5 / 2 = 2.5 -> 2
      {8192, 7, 1000.0 / 7, 4},           // 3.5 -> 4
      {1024, 1048576, 1000.0 / 1024, 512},
      {0, 4096, -1.0, -1},  // no block size: unchanged
      {4096, 0, -1.0, -1},  // no frames: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.block << " / " << c.frames);
    FreqDesc = 1000;
    BlockSizeFFT = c.block;
    StepDesc = -1.0;
    SpectrLinesN = -1;
    AccountStepDesc(c.frames);
    EXPECT_DOUBLE_EQ(StepDesc, c.step);
    EXPECT_EQ(SpectrLinesN, c.lines);
  }
}
