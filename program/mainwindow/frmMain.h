// The main window: the multi-document frame that holds every view of the
// program. The views are child windows of its MDI area; its menus carry the
// commands and, as check marks, the display options the views read.
#pragma once

#include <QMainWindow>
#include <QString>

class QAction;
class QMdiArea;
class QMenu;

class frmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  // Brings the window to the front: restored when minimised, raised and
  // activated (a second start of the program asks for this).
  void BringToFront();

  QMdiArea* mdiArea = nullptr;
  QMenu* mnuFile = nullptr;
  QAction* mnuFileExit = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void mnuFileExit_Click();
};

// The main window once it exists, else nullptr.
frmMain* MainForm();

// Creates and shows the main window (its load step runs now); returns it.
// Calling it again returns the existing window.
frmMain* LoadMainForm();

// The main window's caption, also the program's name in the start-up
// window: "Kelvora v1.20.673 (Турбинный виброрегистратор ТВР-12)".
QString BuildMainCaption();

// The program's version as major.minor.revision ("1.20.673").
QString ProgramVersionText();
