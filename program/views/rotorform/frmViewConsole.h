// "Консоль": a child window showing one report's text read-only (white on black, fixed pitch, not
// wrapped) with its title; OutTextToConsole drives it, each report replacing the last.
#pragma once

#include <QString>
#include <QWidget>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class KeyedStatusBar;
class QPlainTextEdit;

class frmViewConsole : public QWidget, public SingleForm<frmViewConsole, &ViewConsoleLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewConsole, &ViewConsoleLoaded>;

 public:
  QPlainTextEdit* txtConsole = nullptr;
  KeyedStatusBar* StatusBar = nullptr;

  // The text box and the status bar follow the window's size.
  void FormResize();
  // The size the window opens with.
  QSize sizeHint() const override { return QSize(720, 420); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  explicit frmViewConsole(QWidget* owner);
};

// Opens the console (or brings the open one to the front), replaces its
// whole text with `text` (lines ending CR LF or LF) and shows `title` in
// its status bar.
void OutTextToConsole(const QString& title, const QString& text);
