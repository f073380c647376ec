// The library's monitoring frames taken into the signal buffer, and the runout filter over it
// (for the pump of a measurement in memory and for the stationary mode).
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
// SignalData and marks what changed; its filled frames are the measured
// ones (SetMeasuredFrames). True when it copied. Sets threadCode
// once the monitoring thread has ended by a failure.
bool CopyNewMonitorFrames(MonitorFrames& frames);

// Ends the monitoring stream (StopPotok; windows stay alive while the library waits for its thread)
// and returns its result. SamplesDone takes the last copy's scrolled count, its filled frames
// become the recorded ones and TimeRecord their duration at FreqDescR; the
// measured-frames limit ends.
std::int32_t StopMonitorStream(const MonitorFrames& frames);

// A measurement in memory (modes 1 and 2, the stationary mode) has started: the record is held in
// memory from now on (a continuous kind becomes cyclic) and names no file.
void TakeRecordInMemory();

// Low-passes every switched-on runout channel's recorded frames of SignalData at 20 Hz
// (FilterSensorBienie at FreqDesc); with `notice` the notice window says so meanwhile.
void FilterRunoutSignals(bool notice);
