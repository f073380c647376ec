// The refresh step's state (modRefresh.h), kept below the step, whose
// pieces change it, and below the computations the step runs, which read
// the pass under way (RefreshPassUnderWay).
#pragma once

#include <cstddef>
#include <cstdint>

struct RefreshState {
  bool running = false;  // a step, or a piece of one, runs now
  bool waiting = false;  // a request waits to be run
  std::int32_t waitingMode = 0;
  bool posted = false;  // a turn of the requested steps is on its way through the event loop
  std::uint64_t passes = 0;
  int holds = 0;  // RefreshHold objects alive
  // A requested step runs one piece a turn of the event loop: the mode it
  // runs for and its next piece (while `inPieces`).
  bool inPieces = false;
  std::int32_t pieceMode = 0;
  std::size_t nextPiece = 0;
  std::uint64_t piecePass = 0;  // the pass of the requested step under way
};

// The step's one state; only the step (modRefresh.cpp) changes it.
RefreshState& RefreshStatus();

// The pass of the refresh step under way (RefreshPasses, modRefresh.h), 0
// outside the step.
std::uint64_t RefreshPassUnderWay();
