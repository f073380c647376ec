// Display and behaviour settings and colours of the data model, loaded from
// the configuration store at start-up.
#pragma once

#include "model/modGlobalCore.h"

// Display and behaviour settings
extern bool VisibleChannels;
extern bool AutoY0;
extern bool StatusFilterConst;
extern bool AccountOffset;
extern bool SignalParameterMax;
extern bool ReminderConvertFile;
extern bool ReminderFileSave;
extern bool ReminderDetectADC;
extern bool SaveProbe;
extern bool SaveFilter;
extern bool ColorType;
extern bool FileLastLoad;
extern bool ViewRealTime;
extern bool RecordAuto;
extern bool ReminderOverload;
extern bool ReminderClearenceMin;
extern bool ReminderClearenceMax;
extern bool ReminderChannelConnect;
extern std::int32_t FreqDescGoodBienie, FreqDescGoodVibro, FreqDescGoodVitok;  // Hz
extern std::int32_t ColorBackKitSel;                                           // 0..5

// Colours (R + 256 G + 65536 B)
extern std::int32_t ColorLineOtmetchick;
extern std::int32_t ColorLinePorogOtmetchick;
extern std::int32_t ColorLineCenterSignal;
extern std::int32_t ColorBeginPoint;
extern std::int32_t ColorLineY0Signal;
extern std::int32_t ColorGrid;
extern std::int32_t ColorLineSynchro;
extern std::int32_t ColorCarsetSpectrum;
extern std::int32_t ColorText;
extern std::int32_t ColorLinesGarmonic;
extern std::int32_t ColorLinesProbeFreq;
extern std::int32_t ColorCursorRecordPosition;
extern std::int32_t ColorLevelAlarmSound;
extern VbArray<std::int32_t, 0, 16> ColorTypeKit;  // palette index 1..64 per type
