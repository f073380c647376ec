#include "support/EventLoopWaits.h"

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
