// The arithmetic of the small service tools without widgets: evaluation limits, ruler angle, sound
// alarm level check, sound player rates and cursor.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace evaluation {

// The kinds of structure, by option index.
enum Structure : int { kSupports = 0, kStatorSteel = 1, kWindingEnds = 2 };

// The five limit texts for a structure and a frequency f in Hz: element g
// (1..5) is the label lblEvaluation(g), 5 "Отлично" down to 1
// "Недопустимо"; element 0 is unused. All empty for f <= 0.
std::array<QString, 6> Limits(int structure, float f);

}  // namespace evaluation

namespace ruler {

// Pixels of the ruler's frame and title bar.
inline constexpr int kBorder = 4;
inline constexpr int kTitleBar = 20;
// The inside as designed, in twips.
inline constexpr int kInsideWidthTwips = 5880;
inline constexpr int kInsideHeightTwips = 750;
inline const QString kCaption = QStringLiteral("Линейка");

// The caption for a cursor x pixels right of the inner left edge, the
// inside being insideTwips wide: the whole part of x / width x 361 and "°"
// while 0 <= x < width, otherwise "Линейка".
QString AngleCaption(float x, double insideTwips);

// Whether a stored outer rectangle (twips) is put back: on the screen
// (sums strictly below its size), not above or left of it, higher than 405
// and at least 1,681 wide.
bool StoredRectFits(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    double screenWidthTwips, double screenHeightTwips);

}  // namespace ruler

namespace soundalarm {

inline constexpr int kToneHz = 3000;
inline constexpr int kToneMs = 100;

// Whether a code of a channel reaches the level (tenths of a volt): the
// physical value ((code - zeroCode) x 1.25 / 4^volume - zero) / ku, in
// single precision, divided by 1,000 is at least the level / 10. Never for
// ku = 0.
bool Reaches(std::int16_t code, std::int32_t zeroCode, std::int32_t volume, float zero, float ku,
             std::int16_t level);

// "1,5 В": the level in volts in the locale of the number texts.
QString LevelText(std::int16_t level);

}  // namespace soundalarm

namespace player {

struct Rate {
  std::int32_t hz;
  const char16_t* text;
};
inline constexpr int kRateCount = 9;
// The playback rates in list order, with their entries exactly as shown.
extern const std::array<Rate, kRateCount> kRates;
// The index a stored FreqDescWaveN opens with: outside 0..8 it is 7.
std::int32_t OpeningRateIndex(std::int32_t stored);

// Where the play cursor stands elapsedMs after the start of a sound of
// `frames` samples at `rate` per second on a picture `width` pixels wide:
// the nearest pixel of elapsed / duration x width, or -1 once the sound has
// ended (duration <= elapsed, compared in single precision).
std::int32_t CursorX(std::int64_t elapsedMs, std::int32_t frames, std::int32_t rate, std::int32_t width);

}  // namespace player
