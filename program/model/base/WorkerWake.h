// The one way the interface thread waits for a worker: the worker wakes
// the interface thread's event loop as its job ends, and the loop then
// checks what it waits for (the job's future, or a state the worker
// changed). No waiter looks at the work on a clock of its own: a busy
// machine's other programs keep the cores the work runs on, and the wait
// ends the moment the work does.
//
// The wake is a write to a descriptor the interface thread's event loop
// watches, which any thread may make at any time without touching a Qt
// object. The interface thread is the one that asks for wakes
// (OnKeptWorkerWaking, WhenWorkerEnded, WaitInEventLoop).
//
// Qt Core only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "model/base/KeptWorkers.h"

class QObject;

// Makes the interface thread's wake, once (called on that thread; the
// functions below call it).
void PrepareInterfaceWake();

// Wakes the interface thread's event loop; from any thread, at any time
// (nothing before PrepareInterfaceWake).
void WakeInterfaceLoop();

// Runs `work` on a kept worker whose end wakes the interface thread's
// event loop (once the future holds the result); called on that thread.
template <class Work>
auto OnKeptWorkerWaking(Work&& work) {
  PrepareInterfaceWake();
  return OnKeptWorker(std::forward<Work>(work), &WakeInterfaceLoop);
}

// Calls `then` from the interface thread's event loop once `ended` holds:
// checked now (then called at the next turn) and at every wake; never once
// `context` is gone. Called on that thread.
void WhenWorkerEnded(QObject* context, std::function<bool()> ended, std::function<void()> then);

// Turns the event loop until `done` holds, sleeping in it between turns:
// it wakes for an event (a repaint, a timer, input when `input` lets it
// through) or a worker's wake, and at least every 40 ms all the same.
// `help`, when given, is work of the waiter's own for a turn (true when it
// did some; the loop then does not sleep).
void WaitInEventLoop(const std::function<bool()>& done, bool input, const std::function<bool()>& help = {});

// Test seams. How many times the interface thread's watch took wakes (any
// thread); whether a wake was written that the watch has not taken yet;
// the waits' beat in milliseconds (0: none, the waits then end by events
// and wakes alone; 40 by default), set on the interface thread between
// waits.
std::uint64_t InterfaceWakesTaken();
bool InterfaceWakePending();
void SetWaitBeat(int milliseconds);
