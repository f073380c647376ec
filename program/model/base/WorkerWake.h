// The one way the interface thread waits for a worker: the worker's end
// writes a descriptor the interface thread's event loop watches, and the
// loop then checks what it waits for. Qt Core only.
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

// Calls `look` from the interface thread's event loop at every wake, and
// once at the next turn, for as long as `context` lives: a worker that must
// tell the interface thread something without touching a Qt object wakes
// the loop (WakeInterfaceLoop), and `look` finds out what. False, and
// nothing ever called, where the loop has no watch (no application object,
// no descriptor). Called on that thread.
bool AtEveryInterfaceWake(QObject* context, std::function<void()> look);

// On the interface thread: turns the event loop until `done` holds,
// sleeping between turns until an event (input only when `input`), a
// worker's wake or the beat (40 ms). `help`, when given, is the waiter's
// own work for a turn (true when it did some; the loop then does not sleep).
void WaitInEventLoop(const std::function<bool()>& done, bool input, const std::function<bool()>& help = {});

// Test seams. How many times the interface thread's watch took wakes (any
// thread); whether a wake was written that the watch has not taken yet;
// the waits' beat in milliseconds (0: none, the waits then end by events
// and wakes alone; 40 by default), set on the interface thread between
// waits.
std::uint64_t InterfaceWakesTaken();
bool InterfaceWakePending();
void SetWaitBeat(int milliseconds);
