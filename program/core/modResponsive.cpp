#include "core/modResponsive.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <thread>

#include "model/modGlobal.h"

namespace {
int& SequenceDepth() {
  static int depth = 0;
  return depth;
}

bool gMeasurementMarked = false;

bool MeasurementMarked() { return gMeasurementMarked; }
}  // namespace

void NoteMeasurementMark(bool set) { gMeasurementMarked = set; }

bool MeasurementUnderWay() { return MeasurementMarked() || RecordingActive != 0; }

BusySequence::BusySequence() { ++SequenceDepth(); }
BusySequence::~BusySequence() { --SequenceDepth(); }

bool SequenceUnderWay() { return SequenceDepth() > 0; }

bool ProgramBusy() {
  const bool measuring = MeasurementMarked();
  // A stop asked for is run by the acquisition's next tick.
  const bool stopPending = RecordingActive != 0 && !measuring;
  // Outside a measurement the notice window stands for work still under way
  // (a read, the refresh step between two of its pieces). During one it
  // carries the sensor warnings, which stay up as long as they hold and
  // keep no command waiting: the channel scan goes on under them.
  const bool notice = WarningLoaded && !measuring;
  return SequenceUnderWay() || stopPending || notice || ReportActive || WaitLoaded ||
         QApplication::activeModalWidget() != nullptr;
}

bool MeasurementOrWorkUnderWay() { return MeasurementMarked() || RecordingActive != 0 || ProgramBusy(); }

void TurnEventLoop() {
  const BusySequence busy;
  QCoreApplication::processEvents();
}

void TurnEventLoopUntil(const std::function<bool()>& done, EventTurn turn) {
  TurnEventLoopUntil(done, turn, [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
}

void TurnEventLoopUntil(const std::function<bool()>& done, EventTurn turn,
                        const std::function<void(std::chrono::milliseconds)>& rest) {
  const BusySequence busy;
  const bool input = turn == EventTurn::WithUserInput;
  // A report's wait looks at its work a little more often: the wait window's
  // progress and Cancel follow it. It lets the events already waiting run
  // first, however soon its work ends: a Cancel pressed as a computation
  // starts is answered before the computation's values land.
  const auto pause = std::chrono::milliseconds(input ? 1 : 2);
  if (input) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  while (!done()) {
    QCoreApplication::processEvents(input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 5);
    if (!done()) rest(pause);
  }
}

void TurnEventLoopUntilWoken(const std::function<bool()>& done) {
  const BusySequence busy;
  // The events already waiting run first, however soon the work ends.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (done()) return;
  // A turn at least this often, should a wake go amiss.
  QTimer beat;
  beat.start(40);
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

std::function<void()> EventLoopWaker() {
  QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr) return [] {};
  // The dispatcher lives as long as its thread, which outlives the waits.
  return [dispatcher] { dispatcher->wakeUp(); };
}
