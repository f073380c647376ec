// The refresh step: after anything that the views show has changed (a file
// was opened, a block read, new frames arrived, a setting applied, the
// signal edited, the active channel or the view range changed), it runs the
// library computations that the open windows need and has every open window
// that shows data rebuild itself, in a fixed order.
//
// What it computes depends only on the window-open flags, the check marks of
// "Пуск измерений", "Сканирование каналов" and the two parameter bars, the
// type of the active channel and its argument. Windows are rebuilt through
// the refresh hooks (modViewHooks.h); a window that is not there is skipped.
//
// The step never runs inside itself: a refresh asked for while it runs (by
// a window it rebuilds, say) runs once, right after it. Callers that fire
// many requests in a row (scrolling, zooming, dragging, acquisition ticks)
// use RequestRefresh: the requests of one turn of the event loop run the
// step once. A requested step runs in pieces, one a turn of the event loop
// (the computations together, then each window in the fixed order), so
// that no window's rebuild holds the loop for the others' and every window
// shows results of one copy of the record; the requests that come
// meanwhile run one step after it.
#pragma once

#include <cstdint>

// The refresh step, now. RefreshMode 1 (exactly 1) is a full refresh: the
// wait notice is shown (outside acquisition and channel scanning) and the
// signal view recomputes its zero lines; any other value skips both.
// An error raised inside a computation or a window procedure ends the step
// and goes to the caller; the wait notice is closed on the way out.
void AccountAllAndRefresh(std::int32_t RefreshMode);

// Asks for the refresh step at the next turn of the event loop. Requests
// that wait together run the step once, as a full refresh when any of them
// asked for one. A step that runs in the meantime answers the requests it
// covers; one run now (AccountAllAndRefresh) takes over a requested step
// under way.
void RequestRefresh(std::int32_t RefreshMode);

// The lighter refresh after the view range, the cursor type or the active
// channel changed: the active channel's spectrum and parameters, then the
// open windows that show them (no phase marks, no maxima, no signal redraw).
// Does nothing at all for a phase-marker channel.
void AccountActiveChannel();

// Runs a waiting request, and the requested step under way, now (nothing
// when none waits or the step runs).
void FlushRefresh();

// True while the refresh step runs, a requested step between its pieces
// included.
bool RefreshRunning();

// Runs of the refresh step since the program started.
std::uint64_t RefreshPasses();

// Holds the refresh step while it lives: a step asked for meanwhile (now or
// by a request) waits, joined with the others, and runs at the next turn of
// the event loop after the last hold ends, unless a step run right after
// answers it. For a sequence of changes that ends with a step of its own.
class RefreshHold {
 public:
  RefreshHold();
  ~RefreshHold();
  RefreshHold(const RefreshHold&) = delete;
  RefreshHold& operator=(const RefreshHold&) = delete;
};
