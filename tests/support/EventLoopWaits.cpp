/*
 * Waits for a condition by turning the event loop while a single-shot timer bounds the wait.
 * StartBound arms the timer; its timeout both sets the flag and wakes the loop.
 */
#include "support/EventLoopWaits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// The bound of a wait: `expired` set once the wait's bound for `base` has
// passed on `bound`.
void StartBound(QTimer& bound, bool& expired, std::chrono::milliseconds base) {
  bound.setSingleShot(true);
  bound.setTimerType(Qt::CoarseTimer);
  QObject::connect(&bound, &QTimer::timeout, [&expired] { expired = true; });
  bound.start(WaitBound(base));
}

}  // namespace

bool TurnEventLoopUntilWithin(const std::function<bool()>& done, std::chrono::milliseconds base,
                              EventTurn turn) {
  bool expired = false;
  QTimer bound;
  StartBound(bound, expired, base);
  TurnEventLoopUntil([&] { return expired || done(); }, turn);
  // Asked afresh, so a condition that came true as the bound passed still counts as met.
  return done();
}

bool ProcessEventsUntilWithin(const std::function<bool()>& done, std::chrono::milliseconds base) {
  bool expired = false;
  QTimer bound;
  StartBound(bound, expired, base);
  while (!done() && !expired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}
