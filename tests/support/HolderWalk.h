// What a holder of the record (a report, a measurement, the stationary
// mode) must give back, taken part by part, and the walk over a command's
// steps that cancels each of them in turn. User-interface thread only.
//
//   const holderwalk::State before = holderwalk::Take(main);
//   holderwalk::StepWalk walk;
//   for (int k = 0;; ++k) {
//     const holderwalk::StepWalk::Run run = walk.RunCancellingAt(k, [] { Trigger(mnuReportMaster); });
//     ... compare holderwalk::Take(main) with `before` ...
//     if (!run.cancelled) break;  // every step has been cancelled once
//   }
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "core/modDialogs.h"

class QDialog;
class QWidget;

namespace holderwalk {

// One part of the state, by name, as text.
using State = std::vector<std::pair<QString, QString>>;

// The record in memory as the engineer and the screen know it: its
// samples (a digest of the frames of the channels that are on), its labels
// (rates, length, the channel table, the object, remarks, markers, kind),
// its saved flag, the file it names (PathFileData, RecordFilePath), the
// name a save proposes (InitDirOpen) and every panel of the main window's
// status bar, its text, tip and greying (`main`; none when null).
State RecordState(QWidget* main);
// The set-up: the channel table and synchronisation ("Настройка каналов",
// F2) and the recording settings ("Настройка измерений", F4, with the
// recording kind, rates and length it shows and "Пуск измерений" starts,
// which a record a holder left in memory need not share).
State SetupState();
// The settings store, every key (a key in `skip`, "Section/Key", left out).
State StoreState(const QStringList& skip = {});

// The parts of `after` that differ from `before` ("" when none), each
// "name: before -> after".
QString Differences(const State& before, const State& after);
// Only the part named `name` ("" when there is none).
QString Part(const State& s, const QString& name);

// Runs a command answering its message boxes, file dialogs and modal
// dialogs as they come (the dialog seam's script, which must be on): each
// one taken forward, except the `cancelAt`-th step that can be cancelled
// (0-based), which is cancelled. A message box with one button is no step.
class StepWalk {
 public:
  // Before a modal dialog is taken forward (a step window given its
  // folder). Optional.
  std::function<void(QDialog*)> prepare;
  // The forward answer of a file or input dialog; empty (the default)
  // answers with the dialog's own start (its default text).
  std::function<QString(const dialogs::Shown&)> textAnswer;

  struct Run {
    int steps = 0;           // steps that could be cancelled, met in this run
    bool cancelled = false;  // the `cancelAt`-th was met and cancelled
    QStringList route;       // what was met, in order, with the answer given
  };
  Run RunCancellingAt(int cancelAt, const std::function<void()>& command);

  // The same, with the wait window ("frmWait") cancelled instead: once it
  // is up and the record in memory has been replaced `replacements` times
  // since it came up (0: at once). `cancelled` tells whether it was.
  Run RunCancellingWaitAfter(int replacements, const std::function<void()>& command);

 private:
  bool Answer(const dialogs::Shown& shown, dialogs::Answer& answer, QDialog* dialog, int cancelAt, Run& run);
};

}  // namespace holderwalk
