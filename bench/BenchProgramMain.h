// The main of a benchmark that runs the program's own code, after its
// BenchSandbox is made: an offscreen application (unless a platform is
// named), the library found beside the benchmark, the dialog script on so
// that no message box waits for a click, the program's commands, tables
// and texts, then the benchmarks the command line chose.
//
//   int main(int argc, char** argv) {
//     BenchSandbox sandbox;
//     return RunProgramBenchmarks(argc, argv);
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>

#include "model/base/QtPoolThreads.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "model/modLanguage.h"
#include "model/modTables.h"
#include "model/base/PageBlock.h"

inline int RunProgramBenchmarks(int argc, char** argv) {
  SetUpProcessAllocator();  // as the program does
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  KeepQtPoolToOneThread();  // as the program does
  // Another build's library where a benchmark is asked to compare with it.
  const QByteArray other = qgetenv("KELVORA_BENCH_LIB_DIR");
  qputenv("KELVORA_LIB_DIR", other.isEmpty() ? QCoreApplication::applicationDirPath().toLocal8Bit() : other);
  dialogs::Script::Enable();
  CreateCommands();
  InitTables();
  LoadLanguage();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
