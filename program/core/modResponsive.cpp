#include "core/modResponsive.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <thread>

#include "core/modCommands.h"
#include "core/modGlobal.h"

namespace {
int& SequenceDepth() {
  static int depth = 0;
  return depth;
}
}  // namespace

BusySequence::BusySequence() { ++SequenceDepth(); }
BusySequence::~BusySequence() { --SequenceDepth(); }

bool SequenceUnderWay() { return SequenceDepth() > 0; }

bool ProgramBusy() {
  // A stop asked for is run by the acquisition's next tick.
  const bool stopPending = RecordingActive != 0 && !Checked(mnuFileRecord);
  return SequenceUnderWay() || stopPending || ReportActive || WaitLoaded ||
         QApplication::activeModalWidget() != nullptr;
}

void TurnEventLoop() {
  const BusySequence busy;
  QCoreApplication::processEvents();
}

void TurnEventLoopUntil(const std::function<bool()>& done) {
  const BusySequence busy;
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
