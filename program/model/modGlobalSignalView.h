// Variables of the signal view in the data model: its read-outs, remarks,
// time markers, parameter channels and per-channel texts.
#pragma once

#include "model/modGlobalCore.h"

// Time markers (at most 100)
inline constexpr int kMarkerRemarkLength = 50;
extern std::int32_t MarkerN;
extern VbArray<double, 1, 100> MarkerDate;  // Date
extern VbArray<FixedString<kMarkerRemarkLength>, 1, 100> MarkerRemark;
extern VbArray<std::int32_t, 1, 100> MarkerColor;
extern VbArray<std::int32_t, 1, 100> MarkerOn;
extern VbArray<std::int32_t, 1, 100> MarkerShift;

// Signal view
extern float SignalValueMax, SignalValueMin;
extern double SignalValueMean, SignalValueRms;
extern VbArray<std::int32_t, 1, 32> RemarkCount;  // at most 100 per channel
extern VbArray2<std::int32_t, 1, 32, 0, 100>
    RemarkKind;  // (n, r): 0 level, 1 time; unused when both frames are equal (a point)
extern VbArray3<std::int32_t, 1, 2, 1, 32, 0, 100> RemarkSample;  // (1 begin / 2 end, n, r)
extern VbArray3<std::int32_t, 1, 2, 1, 32, 0, 100> RemarkOffset;  // (1 dx / 2 dy, n, r), px
extern std::int32_t MouseX, MouseY;

// Parameter channels and per-channel state of the signal view
extern VbArray<QString, 0, 32> ParameterDimension;
extern VbArray<std::int32_t, 0, 32> ParameterDivider;
extern VbArray<std::int32_t, 1, 32> ChannelLineWidthSignal;
extern VbArray<QString, 1, 32> ChannelValueText;
extern VbArray<std::int32_t, 1, 32> ChannelDisconnect;
