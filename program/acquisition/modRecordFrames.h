// Taking the frames of the library's monitoring stream into the signal
// buffer, and the runout filter over the buffer: shared by the pump of a
// measurement in memory and by the stationary mode.
#pragma once

#include <cstdint>

// The counters of the last copy from the monitoring stream.
struct MonitorFrames {
  bool fresh = true;            // no copy made yet
  std::int32_t fill = 0;        // frames of the history filled
  std::int32_t scrolled = 0;    // frames dropped off its front since the start
  std::int32_t threadCode = 0;  // the library's code once its thread died, else 0
};

// Asks the library for its counters alone; when a block has come since the
// last copy (or none was made yet), copies the whole history into
// SignalData and marks what changed. True when it copied. Sets threadCode
// once the monitoring thread has ended by a failure.
bool CopyNewMonitorFrames(MonitorFrames& frames);

// Ends the monitoring stream (StopPotok; the windows stay alive while the
// library waits for its thread) and returns its result. The frames
// in SignalData are those of the last copy, so SamplesDone takes that
// copy's scrolled count: the stream may have moved on by a block before it
// stopped, and the record's time must name the first frame in memory. The
// frames that copy had filled become the recorded frames, and TimeRecord
// their duration at FreqDescR.
std::int32_t StopMonitorStream(const MonitorFrames& frames);

// A measurement in memory (modes 1 and 2, the stationary mode) has started
// over the record in memory: the record is one held in memory from now on
// (a continuous recording's kind becomes cyclic) and names no file, so Save,
// the file properties and the status bar treat it as the new record it is.
void TakeRecordInMemory();

// Low-passes every switched-on runout channel of SignalData at 20 Hz
// (FilterSensorBienie over the recorded frames at FreqDesc; the frames
// behind them keep their codes). With `notice`
// the notice window says so meanwhile.
void FilterRunoutSignals(bool notice);
