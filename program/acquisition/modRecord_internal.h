// What the start command and the pump share (not for other files).
#pragma once

#include <QString>
#include <cstdint>

#include "acquisition/RecordingFile.h"
#include "acquisition/modRecordFrames.h"
#include "model/modGlobalCore.h"
#include "model/SetupModeRec.h"

namespace record_detail {

// Frames of the library's display ring in a recording to a file.
inline constexpr std::int32_t kDisplayFrames = DataNGlobal;

struct RunState {
  bool busy = false;      // a start or a stop is under way
  bool inTick = false;    // a pump tick is under way
  std::int32_t mode = 0;  // ModeRec of the running measurement
  // Recording to a file: the counters of the last copy of the display ring
  // (`fresh` until the first copy).
  bool fresh = true;
  std::int32_t wrap = 0, sweep = 0;
  // Recording to a file with a planned duration: its 16-bit words, else 0.
  std::int64_t plannedWords = 0;
  // Recording to a file: the file its start wrote the header of, that
  // header's length and the channels in each frame. The stop works on that
  // file, whatever the record in memory names by then.
  QString file;
  std::int32_t fileHeader = 0;
  std::int32_t frameChannels = 0;
  // That file as the start found it, held open to the stop (its name may
  // come to stand for another file meanwhile).
  RecordingFile kept;
  // The sweep position is one of the ring's current lap (a block that wraps
  // the ring leaves the last lap's in place until the next block).
  bool sweepInLap = false;
  // The last copy's warnings are still to be checked (at the next tick).
  bool checkPending = false;
  // A measurement in memory: the counters of the last copy of the history.
  MonitorFrames monitor;
};

RunState& Run();

// The stop sequence (the pump runs it once the mark is cleared).
void StopSequence();

// The view range back to the whole record when it does not lie within it.
void KeepViewRangeInRecord();

// The main toolbar drawn again (its buttons follow the run).
void UpdateMainToolbar();

}  // namespace record_detail
