// The refresh step: after anything the views show has changed, runs the
// library computations the open windows need and has every open window that
// shows data rebuild itself (refresh hooks, modViewHooks.h; a window not
// there is skipped), in a fixed order. Interface thread only.
//
// What it computes follows only the window-open flags, the marks of "Пуск
// измерений", "Сканирование каналов" and the two parameter bars, and the
// active channel's type and argument. A step over another picture, record
// revision (RecordRevision) or active channel first runs the views' forget
// hooks (their cross-hair read-outs leave). The step never runs inside
// itself: a refresh asked for meanwhile runs once, right after it. A
// requested step runs in pieces, one a turn of the event loop, and all its
// computations see one copy of the record (RefreshComputing); why:
// docs/design/core.md.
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

// Asks for a step from its first piece: a requested step under way stops
// where it is and its request joins this one (after the record is replaced).
void RestartRefresh(std::int32_t RefreshMode);

// True while a full refresh step (RefreshMode 1) has been asked for and has
// not begun.
bool FullRefreshWaiting();

// While one lives and a full step waits (FullRefreshWaiting), the views
// leave their pictures and the active channel's analyses to that step (an
// open lays its views out in the turns just before its step).
class ViewsWaitForTheStep {
 public:
  ViewsWaitForTheStep();
  ~ViewsWaitForTheStep();
  ViewsWaitForTheStep(const ViewsWaitForTheStep&) = delete;
  ViewsWaitForTheStep& operator=(const ViewsWaitForTheStep&) = delete;
  // True while one lives and a full step waits.
  static bool Now();
};

// Runs a waiting request, and the requested step under way, now (nothing
// when none waits or the step runs).
void FlushRefresh();

// True while the refresh step runs, a requested step between its pieces
// included.
bool RefreshRunning();

// True between the computation pieces of a requested step (unless a
// RefreshHold holds it) and while a worker computes the step's spectrum and
// the passes after it: a measurement's pump then copies no new frames into
// the record. Never longer than the turns the pieces take.
bool RefreshComputing();

// Waits until no computation of a requested step reads the record on a
// worker any more (at most one spectrum's time): for a sequence that is
// about to write the record while a measurement runs (its stop).
void SettleRefreshComputations();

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
