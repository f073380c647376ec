// The main window of a test that runs the program as a user does, with the
// dialog script answering: its start (every subsystem installed, shown) and
// its tear-down (the script's modal dialogs driven off, every other window
// closed, the view forms unloaded). User-interface thread. Header only: it
// reaches the whole program, which only the program's tests link.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <functional>

#include "InstallAllSubsystems.h"
#include "core/UnloadViewForms.h"
#include "core/modDialogs.h"
#include "mainwindow/frmMain.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"

namespace scriptedmain {

// The events posted so far handled, deferred deletions included.
inline void Flush() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Every subsystem installed, the language loaded, `main` shown (at its
// first size when `firstSize`), the script's answers and shown list cleared.
inline void Start(frmMain* main, bool firstSize) {
  InstallAllSubsystems();
  LoadLanguage();
  if (firstSize) main->resize(frmMain::kFirstSize);
  main->show();
  Flush();
  dialogs::Script::Clear();
  dialogs::Script::ClearShown();
}

// The settings a scripted run opens with: file dialogs in `folder`, no
// reminder to convert a file, the reminder to save on.
inline void ScriptedSettings(const QString& folder) {
  InitDirOpen = folder;
  ReminderConvertFile = false;
  ReminderFileSave = true;
}

// The modal dialogs the script still holds, driven off unanswered.
inline void DrainModals() {
  std::function<void(QDialog*)> drive;
  while (dialogs::Script::NextModal(drive)) {
  }
}

// Every visible top-level window but `main` and the menus closed.
inline void CloseOtherWindows(const QWidget* main) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != main && w->isVisible() && !qobject_cast<QMenu*>(w)) w->close();
}

// The end of a test's windows: the other windows closed, the view forms
// unloaded, their deletions handled.
inline void CloseAndUnload(const QWidget* main) {
  CloseOtherWindows(main);
  UnloadViewForms();
  Flush();
}

}  // namespace scriptedmain
