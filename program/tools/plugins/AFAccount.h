// The amplitude-phase characteristic of one channel against another without widgets: per 50-Hz
// period window of the analysed range, the peaks' phase shift (whole degrees) and ratio (percent).
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The two shown channels, the lower number the reference; peaks are the first largest positive
// raw codes of each window (no range, coefficient or zero); the shift within ±180 after one fix.
namespace af {

// The messages drawn instead of the diagram.
inline const QString kFewChannels = QStringLiteral("Число анализируемых каналов меньше двух!");
inline const QString kManyChannels = QStringLiteral("Число анализируемых каналов больше двух!");
inline const QString kNoData = QStringLiteral("Нет данных!");

// The window's state: the picture size and the results of the last
// successful computation (a failed one keeps them).
struct AFState {
  std::int32_t AFWidth = 0, AFHeight = 0;
  double AFStepX = 0;
  std::int32_t AFCount = 0;
  std::int32_t AFChannelRef = 0, AFChannelMeas = 0;
  // Row 0: the ratio in percent; row 1: the measuring peak code. Index =
  // window 0..AFCount - 1.
  std::vector<std::int32_t> AFAmplitude[2];
  std::vector<std::int32_t> AFPhase;  // degrees
};

// Runs the computation on the record in memory and fills the state: the
// empty text on success, otherwise the message to show. A sampling rate
// below 50 Hz (a window shorter than one frame) gives kNoData.
QString AccountAF(AFState& s);

}  // namespace af
