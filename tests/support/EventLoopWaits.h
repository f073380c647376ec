// The tests' waits on the interface thread's event loop, each within a
// bound (TestWaits.h) that fails the test rather than hang it.
#pragma once

#include <chrono>
#include <functional>

#include "core/modResponsive.h"
#include "support/TestWaits.h"

// Turns the event loop as TurnEventLoopUntil does until `done` holds,
// within WaitBound(base): false when the bound passed first (a timer wakes
// the loop then, whatever the waits' beat).
[[nodiscard]] bool TurnEventLoopUntilWithin(const std::function<bool()>& done,
                                            std::chrono::milliseconds base = std::chrono::minutes(1),
                                            EventTurn turn = EventTurn::WithoutUserInput);

// Delivers the events as they come (QCoreApplication::processEvents,
// sleeping until the next one), outside any sequence, until `done` holds,
// within WaitBound(base): false when the bound passed first.
[[nodiscard]] bool ProcessEventsUntilWithin(const std::function<bool()>& done,
                                            std::chrono::milliseconds base = std::chrono::minutes(1));
