// The main window: the multi-document frame that holds every view of the
// program. The views are child windows of its MDI area; its menus carry the
// commands and, as check marks, the display options the views read.
#pragma once

#include <QMainWindow>
#include <QString>

class QMdiArea;
class QTimer;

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

  // The load step: from the end of the start-up window to an idle main
  // window (LoadMainForm runs it once). commandLine is the program's
  // command line (a data file to open).
  void MDIForm_Load(const QString& commandLine);
  // The close request: false (refused) while acquisition runs, or when the
  // user keeps unsaved data; true removes the tray icon, and the window may
  // close.
  bool MDIForm_QueryUnload();
  // The unload step: the clean-exit flag, the screen ruler, the log line "Off".
  void MDIForm_Unload();
  // After a change of size or of the minimised state.
  void MDIForm_Resize();
  // The settings load with the clean-exit check: the safe-mode countdown
  // after a run that did not end through the unload step, then LoadConfigReg.
  void LoadConfig();

  // Timers of the main window. A timer runs exactly while it is active.
  QTimer* TimerRecord = MakeTimer("TimerRecord");                // acquisition pump
  QTimer* TimerFileOpen = MakeTimer("TimerFileOpen");            // hand-over poll, 1 s
  QTimer* TimerRunAutoRecord = MakeTimer("TimerRunAutoRecord");  // automatic start, 1 s
  QTimer* TimerIcon = MakeTimer("TimerIcon");                    // tray animation, 100 ms
  void TimerIcon_Timer();
  void TimerRunAutoRecord_Timer();
  // A click on the tray icon: the left button shows the about box, the right
  // one the File menu at the mouse.
  void TrayIcon_Click(Qt::MouseButton button);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();

  // ---- (private) Menus, toolbars, status bar, enabling, layouts ------------

  // ---- (private) Life cycle -------------------------------------------------
  QTimer* MakeTimer(const char* name);
  void OpenStartFile(const QString& commandLine);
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

// ---- Life cycle ---------------------------------------------------------------

// The application's icon becomes the main window's icon, so the taskbar
// entry and every owned window show it.
void SetTaskbarIcon();

// The tray icon: added at the end of the load step with the resting image
// and the tip "Kelvora v<version>", animated while a measurement runs
// (TimerIcon), back to the resting image after it, removed when a close
// request is accepted. Without a notification area nothing shows and
// nothing is reported.
void TrayIconAdd();
void TrayIconRestore();
void TrayIconDelete();
// The image the tray icon shows (1..15), 0 when there is no icon.
int TrayIconImageShown();
// The tip of the tray icon.
QString TrayIconTip();
