// The main window: the multi-document frame that holds every view of the
// program. The views are child windows of its MDI area; its menus carry the
// commands and, as check marks, the display options the views read.
#pragma once

#include <QMainWindow>
#include <QString>

class QMdiArea;

class frmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  // Brings the window to the front: restored when minimised, raised and
  // activated (a second start of the program asks for this).
  void BringToFront();

  QMdiArea* mdiArea = nullptr;

  // ---- Menus, toolbars, status bar, enabling, layouts ----------------------

  // ---- Life cycle: load, close, unload, resize, drop, tray ------------------

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();

  // ---- (private) Menus, toolbars, status bar, enabling, layouts ------------

  // ---- (private) Life cycle -------------------------------------------------
};

// The main window once it exists, else nullptr.
frmMain* MainForm();

// Creates and shows the main window (its load step runs now); returns it.
// Calling it again returns the existing window.
frmMain* LoadMainForm();

// Installs the main window as the program's host (modHost.h): from now on
// core's requests for the main window create it, find it and ask it. Called
// once by the program's entry point before start-up.
void InstallMainWindowHost();

// The main window's caption, also the program's name in the start-up
// window: "Kelvora v1.20.673 (Турбинный виброрегистратор ТВР-12)".
QString BuildMainCaption();

// Program commands this window serves itself.
void mnuFileExit_Click();
