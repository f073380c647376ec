// The general parameters dialog's rows: which control shows which global and which key of section
// Parameters or Color stores it, in the order Apply writes them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "model/modGlobal.h"

namespace setupparameters {

// A switch: check box, key of section Parameters, global.
struct SwitchRow {
  const char* control;
  const char* key;
  bool* var;
};

// Tab "Общие", written first.
inline constexpr SwitchRow kGeneralSwitches[] = {
    {"chkVisibleChannels", "VisibleChannels", &VisibleChannels}, {"chkColorType", "ColorType", &ColorType},
    {"chkFileLastLoad", "FileLastLoad", &FileLastLoad},          {"chkAutoY0", "AutoY0", &AutoY0},
    {"chkViewRealTime", "ViewRealTime", &ViewRealTime},
};
// Tab "Обработка", above the two numbers.
inline constexpr SwitchRow kFilterSwitches[] = {
    {"chkAccountOffset", "AccountOffset", &AccountOffset},
    {"chkStatusFilterConst", "StatusFilterConst", &StatusFilterConst},
    {"chkStatusFilterBienie", "StatusFilterBienie", &StatusFilterBienie},
};
// Tab "Обработка", below the two numbers (chkClearData, an integer switch,
// stands between them).
inline constexpr SwitchRow kSignalParameterMaxSwitch = {"chkSignalParameterMax", "SignalParameterMax",
                                                        &SignalParameterMax};
inline constexpr SwitchRow kRecordAutoSwitch = {"chkRecordAuto", "RecordAuto", &RecordAuto};
// Tab "Напоминание".
inline constexpr SwitchRow kReminderSwitches[] = {
    {"chkReminderConvertFile", "ReminderConvertFile", &ReminderConvertFile},
    {"chkReminderOverload", "ReminderOverload", &ReminderOverload},
    {"chkReminderClearenceMin", "ReminderClearenceMin", &ReminderClearenceMin},
    {"chkReminderClearenceMax", "ReminderClearenceMax", &ReminderClearenceMax},
    {"chkReminderFileSave", "ReminderFileSave", &ReminderFileSave},
    {"chkReminderDetectADC", "ReminderDetectADC", &ReminderDetectADC},
    {"chkReminderChannelConnect", "ReminderChannelConnect", &ReminderChannelConnect},
};

// Calls fn for every Boolean switch (17), in the order of writing.
template <class Fn>
void ForEachSwitch(Fn fn) {
  for (const SwitchRow& r : kGeneralSwitches) fn(r);
  for (const SwitchRow& r : kFilterSwitches) fn(r);
  fn(kSignalParameterMaxSwitch);
  fn(kRecordAutoSwitch);
  for (const SwitchRow& r : kReminderSwitches) fn(r);
}

// Colour row i: caption Label1(i), key of section Color, global.
struct ColorRow {
  const char* caption;
  const char* key;
  std::int32_t* var;
};
inline constexpr ColorRow kColorRows[] = {
    {"Горизонтальные линии срабатывания отметчика", "ColorLineOtmetchick", &ColorLineOtmetchick},
    {"Вертикальная линия порога срабатывания отметчика", "ColorLinePorogOtmetchick",
     &ColorLinePorogOtmetchick},
    {"Вертикальная линия центра сигнала", "ColorLineCenterSignal", &ColorLineCenterSignal},
    {"Горизонтальная линия нуля сигнала", "ColorLineY0Signal", &ColorLineY0Signal},
    {"Сетка", "ColorGrid", &ColorGrid},
    {"Горизонтальная линия порога срабатывания синхронизации", "ColorLineSynchro", &ColorLineSynchro},
    {"Корсет каскада спектров", "ColorCarsetSpectrum", &ColorCarsetSpectrum},
    {"Шрифт", "ColorText", &ColorText},
    {"Горизонтальная линия начальной точки положения вала", "ColorBeginPoint", &ColorBeginPoint},
    {"Вертикальные линии ориентриры - Гармоники", "ColorLinesGarmonic", &ColorLinesGarmonic},
    {"Вертикальные линии ориентриры - Проверочные частоты", "ColorLinesProbeFreq", &ColorLinesProbeFreq},
    {"Вертикальная линия позиции записи данных при сборе", "ColorCursorRecordPosition",
     &ColorCursorRecordPosition},
    {"Горизонтальная линия уровня звуковой сигнализации", "ColorLevelAlarmSound", &ColorLevelAlarmSound},
};
// The rows top to bottom, by index.
inline constexpr int kColorRowOrder[] = {0, 1, 2, 3, 8, 4, 5, 6, 7, 9, 10, 11, 12};

}  // namespace setupparameters
