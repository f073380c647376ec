// The amplitude-phase characteristic of one channel against another,
// without widgets: the analysed range (the selection, else the view) is
// cut into windows one period of 50 Hz long; in every window the first
// occurrence of each channel's largest positive code is found, and the
// window gets the phase shift of the measuring channel's peak against the
// reference channel's (whole degrees, within ±180 after one correction) and
// the ratio of the two peaks (whole percent).
//
// The two channels are the two shown ones (ChannelActive), the lower
// number the reference. Peaks are raw ADC codes: neither range, coefficient
// nor zero of a channel enters.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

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
