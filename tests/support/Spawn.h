// Runs another program from a test and reads what it writes.
//
// Started with posix_spawn, never by forking the test process: a process
// with threads of its own (the kept workers, the settings store's worker,
// Qt's) forked by Qt's process class runs the child's first steps on a
// copy of their state, which the thread sanitizer cannot follow.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

namespace testsupport {

struct ProgramRun {
  bool started = false;   // false: the program could not be started
  bool timedOut = false;  // ended by the test at the run's bound
  int exitCode = -1;      // -1 when it did not end by exiting
  QByteArray out, err;
};

// A run's bound before the run's scale (WaitBound, TestWaits.h).
constexpr std::chrono::minutes kRunBound{5};

// Runs `program` (a path) with `args` in the test's environment until it
// ends, its standard output and error read; a program still running at
// WaitBound(kRunBound) is killed (timedOut, exitCode -1).
ProgramRun RunProgram(const QString& program, const QStringList& args);

}  // namespace testsupport
