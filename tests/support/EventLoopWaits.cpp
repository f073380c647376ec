#include "support/EventLoopWaits.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

bool TurnEventLoopUntilWithin(const std::function<bool()>& done, std::chrono::milliseconds base,
                              EventTurn turn) {
  bool expired = false;
  QTimer bound;
  bound.setSingleShot(true);
  bound.setTimerType(Qt::CoarseTimer);
  QObject::connect(&bound, &QTimer::timeout, [&expired] { expired = true; });
  bound.start(WaitBound(base));
  TurnEventLoopUntil([&] { return expired || done(); }, turn);
  return done();
}

bool ProcessEventsUntilWithin(const std::function<bool()>& done, std::chrono::milliseconds base) {
  bool expired = false;
  QTimer bound;
  bound.setSingleShot(true);
  bound.setTimerType(Qt::CoarseTimer);
  QObject::connect(&bound, &QTimer::timeout, [&expired] { expired = true; });
  bound.start(WaitBound(base));
  while (!done() && !expired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return done();
}
