// The main window: the multi-document frame that holds every view of the
// program. The views are child windows of its MDI area; its menus carry the
// commands and, as check marks, the display options the views read.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class KeyedStatusBar;
class QAction;
class QIcon;
class QLineEdit;
class QMdiArea;
class QStyle;
class QMdiSubWindow;
class QTimer;
class QToolBar;

class frmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  // The window's size at a first start (then fitted into the screen's free
  // area): wide enough that each half of the side-by-side layouts holds the
  // parameter table's values at an 11 pt interface font.
  static constexpr QSize kFirstSize{1280, 800};

  // Brings the window to the front: restored when minimised, raised and
  // activated (a second start of the program asks for this).
  void BringToFront();

  QMdiArea* mdiArea = nullptr;
  // The style of the view windows' frames (their captions at the left).
  QStyle* viewFrameStyle = nullptr;

  // ---- Menus, toolbars, status bar, enabling, layouts ----------------------

  // The main toolbar (object name "ToolbarMain"), the channel toolbar
  // ("ToolbarChannels") and the status bar ("StatusBar"); each is shown
  // while its View menu switch carries its check mark.
  QToolBar* ToolbarMain = nullptr;
  QToolBar* ToolbarChannels = nullptr;
  KeyedStatusBar* StatusBar = nullptr;
  // The block indicators on the main toolbar: position and decimation.
  QLineEdit* txtBlock = nullptr;
  QLineEdit* txtSolidBlockM = nullptr;
  // Their places on the toolbar (shown and hidden with the block group).
  QAction* txtBlockAction = nullptr;
  QAction* txtSolidBlockMAction = nullptr;
  // Channel scanning: each tick makes the next switched-on channel active.
  QTimer* TimerScan = nullptr;

  // The sub-window that holds a view window, nullptr when it is not there.
  QMdiSubWindow* SubWindowOf(const QWidget* view) const;

  // ---- Life cycle: load, close, unload, resize, drop, tray ------------------

  // The load step: from the end of the start-up window to an idle main
  // window (LoadMainForm runs it once). commandLine is the program's
  // command line (a data file to open).
  void MDIForm_Load(const QString& commandLine);
  // The close request: false (refused) while acquisition runs or is being
  // started or stopped (RecordingActive), or when the user keeps unsaved
  // data; true removes the tray icon, and the window may close.
  bool MDIForm_QueryUnload();
  // The unload step: the clean-exit flag, the screen ruler, the log line "Off".
  void MDIForm_Unload();
  // After a change of size or of the minimised state.
  void MDIForm_Resize();
  // The settings load with the clean-exit check: the safe-mode countdown
  // after a run that did not end through the unload step, then LoadConfigReg.
  void LoadConfig();

  // Timers of the main window. A timer runs exactly while it is active.
  // (The acquisition pump's timer belongs to the run control.)
  QTimer* TimerFileOpen = MakeTimer("TimerFileOpen");            // hand-over poll, 1 s
  QTimer* TimerRunAutoRecord = MakeTimer("TimerRunAutoRecord");  // automatic start, 1 s
  QTimer* TimerIcon = MakeTimer("TimerIcon");                    // tray animation, 100 ms
  void TimerIcon_Timer();
  void TimerRunAutoRecord_Timer();
  // A click on the tray icon: the left button shows the about box, the right
  // one the File menu at the mouse.
  void TrayIcon_Click(Qt::MouseButton button);

  // No pop-up menu of Qt's own over the toolbars: a right click on the
  // channel toolbar steps the active channel, and the toolbars are shown and
  // hidden through the View menu only.
  QMenu* createPopupMenu() override { return nullptr; }

 protected:
  // A status tip (a toolbar button's or a greyed menu item's reason, sent as
  // the pointer rests on it) stands on the status bar over its panels.
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();

  // ---- (private) Menus, toolbars, status bar, enabling, layouts ------------
  void BuildToolbars();
  void BuildStatusBar();
  void BuildWindowMenu();
  bool eventFilter(QObject* watched, QEvent* event) override;

  // ---- (private) Life cycle -------------------------------------------------
  QTimer* MakeTimer(const char* name);
  // True when a file was opened (its open laid the views out).
  bool OpenStartFile(const QString& commandLine);
};

// The main window once it exists, else nullptr.
frmMain* MainForm();

// Creates and shows the main window (its load step runs now); returns it.
// Calling it again returns the existing window. The command line is the
// program's own, or the one given (a data file to open).
frmMain* LoadMainForm();
frmMain* LoadMainForm(const QString& commandLine);
// True from the load step until the start's refresh step has run (once the views' first pictures
// are on screen, or before an earlier first key, click, wheel turn, drop or close).
bool StartStepWaiting();
// Runs that step now when it still waits.
void FinishStartStep();
// Starts reading the file the start will open (the one named on the command
// line, else the last file when that option is on) while the main window
// is built; see ReadStartFileAhead.
void ReadStartFileAheadOf(const QString& commandLine);
// Takes whether the run before ended badly, then sets the clean-exit flag to 0 on a worker while
// the main window is built; the settings load waits until it is on the disk.
void MarkRunUnderWay();

// Installs the main window as the program's host (modHost.h): from now on
// core's requests for the main window create it, find it and ask it. Called
// once by the program's entry point before start-up.
void InstallMainWindowHost();

// The main window's caption, also the program's name in the start-up
// window: "Kelvora v1.20.674 (Турбинный виброрегистратор ТВР-12)".
QString BuildMainCaption();

// Program commands this window serves itself.
void mnuFileExit_Click();

// ---- Menus, toolbars, status bar, enabling, layouts --------------------------
// The main window's public procedures. Each works on the command registry
// and, where it needs them, on the toolbars and status bar of the main
// window; without a main window those parts are skipped.

// Connects every command the main window serves (menus, pop-up options,
// toolbar buttons) and installs SelectActiveChannel for core. Called once at
// start, after InstallMainWindowHost (tests call it too).
void InstallMainWindowCommands();

// Enabling by the active channel's type and by the acquisition state
// (frmMain_enabling.cpp).
void RefreshToolbarMainMenu();
void RefreshToolbarMainMenuSolidBlock();
// File > Save, its toolbar button, Ctrl+S and the status bar's "FileData"
// panel: enabled for a record made in memory, a continuous recording's
// block in no file, and a block in its file with unsaved edits (DataSave
// False), never while a measurement runs; greyed with the reason otherwise.
// The one owner of Save's enabling: the menu refresh runs it, and so does
// every write of the saved flag (SetDataSave), whatever the route.
void RefreshSaveCommand();

// Toolbars (frmMain_toolbars.cpp).
void ToolbarMain_ButtonClick(const QString& key);
// A channel-toolbar button by its key, or a channel button by its position
// 4..35 (key "Ch<n>" works too).
void ToolbarChannels_ButtonClick(const QString& key);
// A mouse button released over the channel toolbar: button 2 (right) steps
// the active channel, forwards with shift 0, backwards with any modifier.
void ToolbarChannels_MouseUp(int button, int shift, int x, int y);
// Idle look (true: "Пуск измерений", Record released) or running look.
void ActivateElements(bool flag);
// Picture number of channel i's button: (ColorTypeKit(type) - 1) * 32 + 2 + i,
// 0 when the type or its colour index is outside its table.
int ChannelImageIndex(std::int32_t channel);
// A picture of the channel toolbar's image list by number: 3..2050 the
// numbered channel icons (64 colour sets of 32), 2058 "Setup", 2059
// "Imposition", 2060 "Scan"; a null icon for any other number.
QIcon ImageList2Icon(int index);
// The toolbars' pictures as the main window's build sets them: the main
// toolbar's by button name (a null image for a button without one), the
// image list's 2058..2060, the 32 channel circles in channelColor.
struct ToolbarPictureOrder {
  QStringList mainButtons;
  QColor channelColor;
};
struct ToolbarPictures {
  QHash<QString, QImage> main;
  QHash<int, QImage> list;
  QColor channelColor;
  std::vector<QImage> channels;
};
// What the build will draw, asked on the interface thread (the colour is
// the first colour set's).
ToolbarPictureOrder ToolbarPicturesWanted();
// Draws them; any thread.
ToolbarPictures DrawToolbarPictures(const ToolbarPictureOrder& order);
// Starts drawing them on a kept worker; the next main window's build takes
// them (once).
void DrawToolbarPicturesAhead();

// Active channel (frmMain_channels.cpp).
void RefreshToolbarChannels();
void SelectActiveChannel(std::int32_t ch);
void mnuViewChannel_Click(int index);
void TimerScan_Timer();

// Status bar (frmMain_statusbar.cpp).
void RefreshStatusBar();
void OutPathFileDataToStatusBar();
void StatusBar_PanelClick(const QString& key);

// View-mode switches shared by pop-up menus and the views' status bars
// (frmMain_viewoptions.cpp).
void SetTypeCursorViewSignal(int index);
void SetTypeCursorViewSpectr(int index);
void SignalLineCenter();
void SignalBeginPoint();
void SpectrViewTypeChange(int index);
void SpectrumViewTypeChange(int index);
void TraectoriaCursorChange();
void TraectoriaBeginPointView();

// Layouts and the Window menu (frmMain_layouts.cpp).
void SetViewStyle();
// SetViewStyle in steps: the radio mark and every view closed, then one
// view opened a step, then the arrangement (and a third window placed) and
// the layout stored. ViewStyleStep is false when no step was left; a
// SetViewStyle or BeginViewStyle meanwhile ends the steps under way.
void BeginViewStyle();
bool ViewStyleStep();
// A view window a layout step opens (added, not shown yet) put where the arrangement will put it;
// nothing outside a step or when other windows share the area.
void PlaceNewView(QMdiSubWindow* sub);
void mnuViewStyle_Click(int index);
void mnuWindowArrange_Click(int index);
void mnuWindowClose_Click();
// Arranges the open child windows: 0 cascade, 1 tile horizontally (one
// above the other), 2 tile vertically (side by side).
void ArrangeChildWindows(int how);

// View menu (frmMain_viewmenu.cpp). Each inverts its own check mark.
void mnuViewToolbarMain_Click();
void mnuViewToolbarChannels_Click();
void mnuViewStatusBar_Click();
void mnuViewImposition_Click();
void mnuViewScan_Click();
void mnuViewFormaRotor_Click();
void mnuViewFormaRotorDiagram_Click();
void mnuViewFormaRotorSpectr_Click();

// Background presets (frmMain_backgrounds.cpp).
void mnuViewColorBack_Click(int index);

// ---- Life cycle ---------------------------------------------------------------

// The application's icon becomes the main window's icon, so the taskbar
// entry and every owned window show it.
void SetTaskbarIcon();

// The tray icon (tip "Kelvora v<version>"): added at the end of the load step, animated while a
// measurement runs (TimerIcon), removed when a close is accepted; silent without a tray.
void TrayIconAdd();
void TrayIconRestore();
void TrayIconDelete();
// The image the tray icon shows (1..15), 0 when there is no icon.
int TrayIconImageShown();
// The tip of the tray icon.
QString TrayIconTip();
