// What the cascade does where its stored ratios, its record or its axes
// leave no sensible picture: ratios that are no number above 1, axes of
// no length, blocks too short to transform, a record of another length,
// blocks whose length is no power of two.
#include "cascade_fixture.h"
#include "views/cascade/CascadeState.h"

namespace {

using namespace cascadetest;

constexpr int W = 700, H = 380;

class CascadeFaults : public CascadeFixture {};

// A stored ratio of 1 or below (an origin at or beyond the picture's far
// edge) or a text that is no number reads as the default.
TEST_F(CascadeFaults, StoredRatiosThatAreNoNumberAboveOneGiveTheDefaultOrigin) {
  WriteBlocks(4096, 4096, {{5, 800}, {5, 800}, {5, 800}, {5, 800}});
  const struct {
    const char* xc;
    const char* yc;
  } cases[] = {{"0,5", "1"}, {"abc", "-2"}, {"", "0"}, {"1", "1,9x"}};
  for (const auto& c : cases) {
    SaveSetting(QStringLiteral("Traectoria"), QStringLiteral("Xc"), QString::fromUtf8(c.xc));
    SaveSetting(QStringLiteral("Traectoria"), QStringLiteral("Yc"), QString::fromUtf8(c.yc));
    frmViewSpectrum* w = Open(W, H);
    EXPECT_EQ(w->State.OriginX, 500) << c.xc;
    EXPECT_EQ(w->State.OriginY, 200) << c.yc;
    frmViewSpectrum::Unload();
  }
}

// The frame alone: axes of no length (an origin within 30 pixels of the
// left edge or of the bottom), no FFT block, blocks of one frame.
TEST_F(CascadeFaults, AxesOfNoLengthOrBlocksTooShortLeaveTheFrameAlone) {
  const struct {
    const char* what;
    const char* xc;
    const char* yc;
    std::int32_t fft;
    std::int32_t frames;
  } cases[] = {
      {"frequency axis", "25", "1,9", 1048576, 16384},    // OriginX 28
      {"amplitude axis", "1,4", "1,05", 1048576, 16384},  // OriginY 362
      {"no FFT block", "1,4", "1,9", 0, 16384},
      {"one frame a block", "1,4", "1,9", 1048576, 4},
  };
  for (const auto& c : cases) {
    WriteBlocks(4096, 4096, {{5, 800}, {5, 800}, {5, 800}, {5, 800}});
    SignalDataN = c.frames;
    BlockSizeFFT = c.fft;
    SaveSetting(QStringLiteral("Traectoria"), QStringLiteral("Xc"), QString::fromUtf8(c.xc));
    SaveSetting(QStringLiteral("Traectoria"), QStringLiteral("Yc"), QString::fromUtf8(c.yc));
    frmViewSpectrum* w = Open(W, H);
    const QImage& img = Picture(w);
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(drawing::RowRun(img, 0, 0, W - 1, Rgb(kGrid)));
    EXPECT_TRUE(drawing::ColumnRun(img, 0, 0, H - 1, Rgb(kGrid)));
    EXPECT_EQ(drawing::CountColor(img, img.rect(), Rgb(kCarcass)), 0);
    EXPECT_EQ(drawing::CountColor(img, img.rect(), Rgb(kTrace)), 0);
    frmViewSpectrum::Unload();
  }
}

// The refresh step brings a record of another length: the next build
// counts the block length and the common maximum again.
TEST_F(CascadeFaults, ARecordOfAnotherLengthRenewsTheBlockLengthAndTheMaximum) {
  WriteBlocks(4096, 4096, {{5, 800}, {5, 800}, {5, 800}, {5, 800}});
  frmViewSpectrum* w = Open(W, H);
  ASSERT_EQ(w->State.BlockLength, 4096);
  ASSERT_NEAR(w->State.CascadeMax, 1000, 1);
  // Four blocks of 2048 frames at 2048 Hz, still 1 Hz a line, 4500 mV.
  WriteBlocks(2048, 2048, {{5, 3600}, {5, 3600}, {5, 3600}, {5, 3600}});
  w->BuildCascadeSpectrum();
  EXPECT_EQ(w->State.BlockLength, 2048);
  EXPECT_NEAR(w->State.CascadeMax, 4500, 1);
  // The 5 Hz bar of the front panel reaches 4500 · 150 / 5000 = 135 pixels
  // above its baseline (349): the scale follows the new maximum.
  const int x = kelvora::CLng(30 + 5 * 470.0 / 28);
  EXPECT_TRUE(drawing::ColumnRun(Picture(w), x, 215, 349, Rgb(kTrace)));
  EXPECT_FALSE(drawing::ColorAt(Picture(w), x, 214, Rgb(kTrace)));
  // The same length again: nothing is counted anew.
  w->State.CascadeMax = 1234;
  w->BuildCascadeSpectrum();
  EXPECT_EQ(w->State.CascadeMax, 1234);
}

// Blocks of 5000 frames at 4096 Hz: each transform takes the first 4096
// frames, so the lines are 1 Hz apart and a 50 Hz sine of 720 codes stands
// at 50 Hz with its 900 mV.
TEST_F(CascadeFaults, BlocksOfNoPowerOfTwoAreTransformedOnTheirFirstPowerOfTwoFrames) {
  WriteBlocks(5000, 4096, {{50, 720}, {50, 720}, {50, 720}, {50, 720}});
  frmViewSpectrum* w = Open(W, H);
  EXPECT_EQ(w->State.BlockLength, 5000);
  EXPECT_EQ(w->Spectra().points, 4096);
  EXPECT_DOUBLE_EQ(w->Spectra().stepDesc, 1.0);
  EXPECT_NEAR(w->State.CascadeMax, 900, 1);
  // Front panel: x0 30, baseline 349; 50 Hz at 10c + 40 · 9c / 89; 900 of
  // a full scale 1000 is 135 pixels.
  const double c = 470.0 / 28;
  const int x = kelvora::CLng(30 + 10 * c + 40 * 9 * c / 89);
  EXPECT_TRUE(drawing::ColumnRun(Picture(w), x, 215, 349, Rgb(kTrace)));
  EXPECT_FALSE(drawing::ColorAt(Picture(w), x, 214, Rgb(kTrace)));
}

}  // namespace
