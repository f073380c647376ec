// Blocking work that keeps the windows alive: the work runs on a thread of
// its own while the calling (interface) thread turns its event loop; user
// input waits unless the caller lets it through. For work that touches
// nothing the event loop's handlers use. Also the busy marks: ProgramBusy()
// is the one answer to "is the program busy" (the command gate reads it).
// Why: docs/design/core.md.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <utility>

#include "model/base/KeptWorkers.h"
#include "model/base/WorkerWake.h"

// Marks a sequence that turns the event loop, for as long as it lives
// (sequences nest).
class BusySequence {
 public:
  BusySequence();
  ~BusySequence();
  BusySequence(const BusySequence&) = delete;
  BusySequence& operator=(const BusySequence&) = delete;
};

// True while a BusySequence lives.
bool SequenceUnderWay();
// Whether a measurement runs: the check mark of "Пуск измерений". The
// command registry (modCommands.h), which stands above this file, notes
// each change of the mark here; until it has made its commands, no
// measurement runs.
void NoteMeasurementMark(bool set);
// True from a measurement's start until its stop sequence has begun: the
// mark is set, or the run control has not yet let the run go.
bool MeasurementUnderWay();
// True while a sequence is under way or an acquisition's stop is asked for,
// a report is produced, the wait window or a modal window is open, or the
// notice window outside a measurement (see the definition for why a
// measurement's notice does not count).
bool ProgramBusy();
// True while a measurement runs, is being started or stopped, or the
// program is busy: the main window refuses to close meanwhile.
bool MeasurementOrWorkUnderWay();

// One turn of the event loop (every event) as part of a sequence.
void TurnEventLoop();

// What the event loop delivers while a sequence waits for its work.
enum class EventTurn {
  WithoutUserInput,  // keys and mouse clicks wait until the work is done
  WithUserInput,     // everything, the events waiting at least once: a report's
                     // wait (its guard keeps commands out)
};
// Turns the event loop until `done` holds, sleeping in it between turns
// until an event or a worker's wake comes (WaitInEventLoop, WorkerWake.h:
// the one way the interface thread waits for a worker). `help`, when
// given, is work of the waiter's own for a turn (true when it did some).
void TurnEventLoopUntil(const std::function<bool()>& done, EventTurn turn = EventTurn::WithoutUserInput,
                        const std::function<bool()>& help = {});

// The same with user input let through: a wait whose work calls the waker
// (EventLoopWaker) after it changed what `done` reads.
void TurnEventLoopUntilWoken(const std::function<bool()>& done);
// What wakes the calling (interface) thread's event loop from any thread.
std::function<void()> EventLoopWaker();

// Runs `work` on a thread of its own (a kept worker thread: another one
// when a wait begins while an earlier wait's work runs) while the event
// loop turns as `turn` says, and gives its result.
template <class Work>
auto WhileResponsive(Work&& work, EventTurn turn = EventTurn::WithoutUserInput) -> decltype(work()) {
  auto result = OnKeptWorkerWaking(std::forward<Work>(work));
  TurnEventLoopUntil(
      [&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, turn);
  return result.get();
}
