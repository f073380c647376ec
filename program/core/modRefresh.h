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
// A step (and AccountActiveChannel) over another picture than the one
// before, another record revision (RecordRevision: another record, a
// converted or relabelled channel) or another active channel, first has the
// views' cross-hair read-outs leave (their forget hooks).
//
// The step never runs inside itself: a refresh asked for while it runs (by
// a window it rebuilds, say) runs once, right after it. Callers that fire
// many requests in a row (scrolling, zooming, dragging, acquisition ticks)
// use RequestRefresh: the requests of one turn of the event loop run the
// step once. A requested step runs in pieces, one a turn of the event loop
// (the computations in three, then each window in the fixed order), so
// that no piece holds the loop for long; the computations of a step all
// see one copy of the record (a measurement's pump copies nothing between
// them: RefreshComputing); the requests that come meanwhile run one step
// after it.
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
// where it is (its request joins this one), so that no step goes on with
// pieces computed over a record that has been replaced since.
void RestartRefresh(std::int32_t RefreshMode);

// True while a full refresh step (RefreshMode 1) has been asked for and has
// not begun.
bool FullRefreshWaiting();

// While one lives and a full step waits (FullRefreshWaiting), the views
// leave the pictures and the active channel's analyses they were asked for
// (or compute as they open) to that step, which draws and computes them
// all: an open lays its views out in the turns just before its step.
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

// True between the computation pieces of a requested step (the active
// channel's spectrum computed, its parameters, the maxima or the parameter
// bar still to come), unless a RefreshHold holds the step, and while a
// worker computes the step's spectrum and the passes over the record that
// follow it (the maxima, the bar's band values and statistics: a requested
// step computes them so while a measurement runs, and its pieces put what
// the worker computed): a measurement's pump then copies no new frames into
// the record, so that every computation of the step sees the copy the
// first one saw. Never for more than the turns of the event loop the pieces
// take.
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
