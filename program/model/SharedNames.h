// Names that files of several layers use alike: settings sections and keys,
// the line break of the program's texts, pi as the views take it, the two
// plain colours, the channel checks and gains, and twips to pixels.
#pragma once

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/modGlobalCore.h"
#include "model/twips.h"

// The section of the program's general settings.
inline const QString kConfig = QStringLiteral("Config");

// The section of the channel table's settings.
inline const QString kChannel = QStringLiteral("Channel");

// A numbered key: the name followed by the number without leading zeros.
inline QString NumberedKey(const char* name, std::int32_t n) {
  return QString::fromLatin1(name) + QString::number(n);
}

// The line break of the program's texts (message boxes, copied tables,
// files written for other programs).
inline const QString kCrLf = QStringLiteral("\r\n");

// Pi and two pi as the views' angle conversions take them.
inline constexpr double kPi = 3.14159265358;
inline constexpr double kTwoPi = 6.28318530716;

// The two plain colours of the data model (red in the low byte).
inline constexpr std::int32_t kBlack = 0;
inline constexpr std::int32_t kWhite = 0xFFFFFF;

// True for a channel number of the table (1..32).
inline bool IsChannel(std::int32_t n) { return n >= 1 && n <= kChannelCount; }

// True when ActiveChannel names a channel of the table (1..32).
inline bool ActiveIsChannel() { return ActiveChannel >= 1 && ActiveChannel <= kChannelCount; }

// The gain of the channel's input range: 4^ChannelVolume, the range taken
// as 0..3.
inline double ChannelGain(std::int32_t channel) {
  return std::pow(4.0, std::clamp(ChannelVolume(channel), 0, 3));
}

// The gain of the active channel; 1 when ActiveChannel names no channel.
inline double ActiveChannelGain() { return ActiveIsChannel() ? ChannelGain(ActiveChannel) : 1.0; }

// Twips to whole pixels (the layouts written in twips).
inline int Px(int twips) { return TwipsToPixelsLng(twips); }
