#include "core/modResponsive.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <thread>

void TurnEventLoopUntil(const std::function<bool()>& done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
