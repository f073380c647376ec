// The run control of a measurement: File > "Пуск измерений", the pump carrying the library's frames
// into the signal buffer, the stop sequence and the planned end of a recording to a file.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "acquisition/RecordSpace.h"

class QTimer;

// All on the interface thread; one start or stop at a time (a call meanwhile is ignored). The
// check mark of mnuFileRecord is the run flag: an end request clears it and the next tick stops.
// ---- Commands and timers --------------------------------------------------------

// File > "Пуск измерений": starts a measurement when the mark is cleared,
// asks for the end when it is set.
void mnuFileRecord_Click();
// One tick of the pump (TimerRecord, 1 ms while acquisition runs): copies
// new frames, checks them, asks for the refresh step (it runs at the next
// turn of the event loop); runs the stop sequence once the mark is cleared.
void TimerRecord_Timer();

// An open recording setup hands in what it does around a start of acquisition, `around(start)`
// running the start (its unapplied changes dropped before, the settings shown after).
void SetAcquisitionStartAround(void (*around)(const std::function<void()>& start));

// The pump's timer (precise, 1 ms while acquisition runs, else stopped), created on first use and
// living as long as the application.
QTimer* RecordTimer();

// True while a start or a stop is under way.
bool RecordCommandBusy();

// ---- Pieces of the start, for the start and the tests ---------------------------

// The folder of a recording and the room left there: RecordSpace.h.
// Block length of a recording to a file, in 16-bit words: the smallest power
// of two above the total conversion rate (Hz).
std::int32_t RecordBlockWords(std::int32_t freqADC);
// 16-bit words of the planned duration of a recording to a file (the
// set-up's RecTimeHour:RecTimeMin:RecTimeSec of frames at the per-channel
// rate CLng(FreqADC / ChannelsOnCount) of the set-up's FreqADC,
// ChannelsOnCount words each); 0 when 00:00:00 plans none.
std::int64_t PlannedRecordWords();
// Frames per block of a measurement in memory: BlockSizeRealTime kept within
// 1..SignalDataN.
std::int32_t MonitorBlockFrames();
