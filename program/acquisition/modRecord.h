// The run control of a measurement: File > "Пуск измерений" (F9, the main
// toolbar's Record button, the automatic start), the pump that carries the
// frames the library acquires into the signal buffer, the stop sequence,
// and the planned end of a recording to a file.
//
// The check mark of mnuFileRecord is the run flag. A start request (mark
// cleared) does all the starting work; an end request (mark set) only greys
// the command and clears the mark, and the next tick of the pump finds the
// cleared mark and runs the stop sequence, which enables the command again.
//
// The library's threads fill their own buffers; the pump reads them only
// through the library's copy calls, which copy under the library's lock.
// Each tick first asks for the counters alone and copies and refreshes only
// when a block has arrived, but looks for the end of the acquisition on
// every tick.
//
// Everything here runs on the user-interface thread. One start or stop runs
// at a time: a call that arrives meanwhile (a timer ticking inside a message
// box) is ignored.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "acquisition/RecordSpace.h"

class QTimer;

// ---- Commands and timers --------------------------------------------------------

// File > "Пуск измерений": starts a measurement when the mark is cleared,
// asks for the end when it is set.
void mnuFileRecord_Click();
// One tick of the pump (TimerRecord, 1 ms while acquisition runs): copies
// new frames, checks them, asks for the refresh step (it runs at the next
// turn of the event loop); runs the stop sequence once the mark is cleared.
void TimerRecord_Timer();

// An open recording setup hands in what it does around a start of
// acquisition (its changes not applied dropped before, the settings in
// force shown after), `around(start)` running the start. Without one the
// start runs alone. (A recording to a file that starts shows its status
// window, frmStatusFileRecord.h.)
void SetAcquisitionStartAround(void (*around)(const std::function<void()>& start));

// The pump's timer (precise, 1 ms while acquisition runs, else stopped);
// created on first use, it lives as long as the application. (A recording
// to a file with a planned duration ends by itself with the planned frames:
// no clock ends it.)
QTimer* RecordTimer();

// True while a start or a stop is under way.
bool RecordCommandBusy();

// ---- Pieces of the start, for the start and the tests ---------------------------

// The folder of a recording and the room left there: RecordSpace.h.
// Block length of a recording to a file, in 16-bit words: the smallest power
// of two above the total conversion rate (Hz).
std::int32_t RecordBlockWords(std::int32_t freqADC);
// 16-bit words of the planned duration of a recording to a file
// (RecTimeHour:RecTimeMin:RecTimeSec of frames at the per-channel rate
// CLng(FreqADC / ChannelsOnCount), ChannelsOnCount words each); 0 when
// 00:00:00 plans none.
std::int64_t PlannedRecordWords();
// Frames per block of a measurement in memory: BlockSizeRealTime kept within
// 1..SignalDataN.
std::int32_t MonitorBlockFrames();
