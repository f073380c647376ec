#include "core/modResponsive.h"

#include "core/modDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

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
  return SequenceUnderWay() || stopPending || notice || ReportActive || WaitLoaded || dialogs::QuestionUp();
}

bool MeasurementOrWorkUnderWay() { return MeasurementMarked() || RecordingActive != 0 || ProgramBusy(); }

void TurnEventLoop() {
  const BusySequence busy;
  QCoreApplication::processEvents();
}

void TurnEventLoopUntil(const std::function<bool()>& done, EventTurn turn,
                        const std::function<bool()>& help) {
  const BusySequence busy;
  WaitInEventLoop(done, turn == EventTurn::WithUserInput, help);
}

void TurnEventLoopUntilWoken(const std::function<bool()>& done) {
  TurnEventLoopUntil(done, EventTurn::WithUserInput);
}

std::function<void()> EventLoopWaker() {
  PrepareInterfaceWake();
  return [] { WakeInterfaceLoop(); };
}
