// The cascade window's own variables and its picture's rules as plain numbers (origin, block
// length, line spacing, each line's place on the frequency axis); nothing draws or reads a widget.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

struct CascadeState {
  std::int32_t SpectrumCount = 4;  // N: 2, 4, 8, 16 or 32 blocks
  std::int32_t PictureWidth = 0;   // W, pixels
  std::int32_t PictureHeight = 0;  // H, pixels
  // The top-right corner of the front panel, pixels.
  std::int32_t OriginX = 0;
  std::int32_t OriginY = 0;
  // Frames per block (SignalDataN / N rounded) and the largest line
  // amplitude over the blocks (truncated, before the division by the gain),
  // as last computed.
  std::int32_t BlockLength = 0;
  std::int32_t CascadeMax = 0;
  // The spectra the last build drew (fewer than N where the record holds
  // fewer measured blocks).
  std::int32_t SpectraDrawn = 0;
};

namespace cascade {

// The margin around the cascade, pixels.
inline constexpr std::int32_t kMargin = 30;
inline constexpr std::int32_t kFewestSpectra = 2;
inline constexpr std::int32_t kMostSpectra = 32;
// The origin ratios W / OriginX and H / OriginY when none is stored.
inline constexpr double kDefaultXc = 1.4;
inline constexpr double kDefaultYc = 1.9;

// "Каскад спектров (Спектров: 4)", n the spectra drawn; when fewer blocks
// than the `laidOut` ones hold measured frames only, it says that only
// those are drawn: "Каскад спектров (Спектров: 3 из 4: только целые
// измеренные блоки)".
QString CaptionText(std::int32_t n, std::int32_t laidOut = 0);

// A stored origin ratio: the number the text holds when it is a number
// above 1 (an origin inside the picture), otherwise the default.
double OriginRatio(const QString& text, double defaultValue);
// OriginX = W / xc and OriginY = H / yc, rounded.
void PlaceOrigin(CascadeState& s, double xc, double yc);
// The point where a press or drag of the left button may put the origin:
// 30 < x < W − 30 and 30 < y < H − 30.
bool InOriginArea(const CascadeState& s, double x, double y);

// Frames per block: frames / n rounded (0 for n < 1).
std::int32_t BlockLengthOf(std::int32_t frames, std::int32_t n);
// How many of the n blocks of blockLength frames (from frame 1) are drawn: the first ones whose
// transform of `points` frames takes only the first `recorded` frames (0..n).
std::int32_t RecordedBlocksOf(std::int32_t recorded, std::int32_t blockLength, std::int32_t points,
                              std::int32_t n);
// The points of each block's transform: the largest power of two not above the block length or
// the FFT block, 0 when that is below 2; its line spacing follows (StepDescOf, modAccount.h).
std::int32_t BlockPoints(std::int32_t blockLength, std::int32_t blockSizeFFT);

// Where the lines of a block stand on its panel's frequency axis: 10 cells
// of 0..10 Hz, 9 of 10..100 Hz and 9 of 100..1000 Hz, each segment mapping
// its lines linearly onto its cells. offset[k − 1] is the distance of line
// k from the panel's left edge in pixels (a real number), for lines
// 1..offset.size(). A segment without lines draws nothing and the next one
// starts at its own first cell; lines past 1000 Hz or the last line are not
// listed. (The tick labels and the full scale are the spectrum view's:
// spectr::FrequencyLabels, spectr::ScaleAbove.)
struct LineOffsets {
  std::int32_t a = 0, b = 0, d = 0;  // segment bounds: lines 1..a−1, a..b−1, then up to d
  std::vector<double> offset;
};
LineOffsets LineOffsetsOf(double stepDesc, std::int32_t lines, double cell);

}  // namespace cascade
