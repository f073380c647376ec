// The main window's life cycle: load, close request, unload, resize, drops, taskbar and tray icons,
// and the timers it starts.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "compute/ChannelStep.h"
#include "core/DroppedFiles.h"
#include "core/FormHost.h"
#include "compute/ParameterSnapshot.h"
#include "core/ProgramIcons.h"
#include "core/frmStart.h"
#include "core/frmWaitLoadConfig.h"
#include "core/modAssociation.h"
#include "core/modCommands.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "core/modResponsive.h"
#include "core/modServices.h"
#include "core/modStart.h"
#include "core/modWindows.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/modSmallWindowsCommands.h"
#include "model/SharedNames.h"
#include "model/base/KeptWorkers.h"
#include "model/base/WorkerWake.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modLog.h"
#include "model/modRegistry.h"
#include "model/modVersion.h"

namespace {

// The start's refresh step, waiting for the first pictures: runs once, at
// its turn or before the first input the engineer gives (a key, a click,
// a wheel turn, a drop, the main window's close), so that no command sees
// the start without it.
class StartStepGate : public QObject {
 public:
  // dropped runs instead of step when the window goes before the step ran.
  StartStepGate(QObject* parent, std::function<void()> step, std::function<void()> dropped)
      : QObject(parent), step_(std::move(step)), dropped_(std::move(dropped)) {
    qApp->installEventFilter(this);
    current = this;
  }
  ~StartStepGate() override {
    if (current == this) current = nullptr;
    if (step_ && dropped_) dropped_();
  }
  StartStepGate(const StartStepGate&) = delete;
  StartStepGate& operator=(const StartStepGate&) = delete;
  // The spectrum arrays the step writes are made writable on a worker
  // meanwhile (their first touch is dear); the step waits for them.
  void MakeStepPagesWritable() {
    pagesWanted_ = SpectrumPagesWanted();
    if (pagesWanted_ > 0)
      pages_ = OnKeptWorkerWaking([elements = pagesWanted_] { MakeSpectrumPagesWritable(elements); });
  }
  // Runs the step once those pages are writable (the event loop turns).
  void RunOncePagesWritable() {
    if (!step_) return;
    WhenWorkerEnded(
        this,
        [this] {
          return !pages_.valid() || pages_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        },
        [this] {
          if (step_) Run();
        });
  }
  // Whatever runs the step (its turn, an input, a command), it runs once
  // the pages made ready for it are.
  void Run() {
    qApp->removeEventFilter(this);
    if (current == this) current = nullptr;
    if (pages_.valid()) {
      pages_.get();
      SpectrumPagesMadeWritable(pagesWanted_);
    }
    if (auto step = std::exchange(step_, nullptr)) step();
    deleteLater();
  }
  // The gate whose step still waits, if any.
  static inline StartStepGate* current = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::Drop:
        Run();
        break;
      case QEvent::Close:
        // The main window's close, not a window closed as it goes.
        if (watched == parent()) Run();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  std::function<void()> step_;
  std::function<void()> dropped_;
  std::int64_t pagesWanted_ = 0;
  std::future<void> pages_;
};

// What the start holds back until its step: the step itself, the parameter
// bars' computation and the settings the open stores.
struct StartWaits {
  std::optional<RefreshHold> oneStep{std::in_place};
  std::optional<SnapshotLeftToTheStep> barsWait{std::in_place};
  std::optional<ConfigSaveHeld> configWait{std::in_place};
  // Stores the settings when the open asked for them (once).
  void StoreConfig() {
    if (!configWait) return;
    const bool asked = configWait->Asked();
    configWait.reset();
    if (asked) SaveConfigReg();
  }
};

// The pop-up menus of the views: hidden from the start, the views open them
// at the mouse.
constexpr CommandId kPopupMenus[] = {mnuSignal,
                                     mnuSpectr,
                                     mnuSpectrum,
                                     mnuTraectoria,
                                     mnuFormaRotorS,
                                     mnuFormaRotorDiagrams,
                                     mnuFormaRotorSpectrs,
                                     mnuParameters,
                                     mnuTable};

// Commands of the signal view that wait for something to act on.
constexpr CommandId kSignalEditCommands[] = {mnuSignalDelete, mnuSignalSmoothly, mnuSignalZero,
                                             mnuSignalMemory, mnuSignalPaste};

// The tray icon and the image it shows.
struct Tray {
  QPointer<QSystemTrayIcon> icon;
  int shown = 0;
};

Tray& TrayState() {
  static Tray t;
  return t;
}

void ShowTrayImage(int image) {
  Tray& t = TrayState();
  if (!t.icon) return;
  t.shown = image;
  t.icon->setIcon(QIcon(QPixmap::fromImage(TrayIconImage(image))));
}

// The path of an existing regular file, made absolute; empty otherwise.
QString ExistingFile(const QString& path) {
  if (path.isEmpty()) return QString();
  const QFileInfo fi(QDir::current(), path);
  return fi.exists() && fi.isFile() ? fi.absoluteFilePath() : QString();
}

// Whether the run before ended without its unload step: the store holds
// the clean-exit flag at 0. A store without the flag has seen no run that
// got this far (the very first start): nothing was closed incorrectly.
bool LastRunEndedBadly() {
  const QString kNoFlag = QStringLiteral("\u0001");
  const bool firstStart = GetSetting(kConfig, QStringLiteral("GoodRun"), kNoFlag) == kNoFlag;
  return GetSettingLong(kConfig, QStringLiteral("GoodRun"), 0) == 0 && !firstStart;
}

// The clean-exit flag set to 0 for this run, on its way to the disk: what
// it read before, and the store's mark of the change.
struct RunUnderWay {
  bool marked = false;
  bool countdown = false;
  SettingsMark written;
};

RunUnderWay& RunMark() {
  static RunUnderWay run;
  return run;
}

// Holds a window's paints back while it lives; the window is painted whole
// at the next turn after it (when its updates were on).
class WindowPaintsHeld {
 public:
  explicit WindowPaintsHeld(QWidget* window) : window_(window), was_(window->updatesEnabled()) {
    window_->setUpdatesEnabled(false);
  }
  ~WindowPaintsHeld() {
    if (!window_) return;
    window_->setUpdatesEnabled(was_);
    // An expose that came meanwhile was not painted, and the parts it left
    // to paint ask for no paint of their own: the update request asks.
    if (was_) QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
  }
  WindowPaintsHeld(const WindowPaintsHeld&) = delete;
  WindowPaintsHeld& operator=(const WindowPaintsHeld&) = delete;

 private:
  QPointer<QWidget> window_;
  bool was_;
};

// The channel legend window, a top-level window of the signal view.
QWidget* LegendWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("frmViewColorProperty")) return w;
  return nullptr;
}

}  // namespace

QTimer* frmMain::MakeTimer(const char* name) {
  auto* t = new QTimer(this);
  t->setObjectName(QLatin1String(name));
  return t;
}

// ---- Load step -------------------------------------------------------------------

void frmMain::MDIForm_Load(const QString& commandLine) {
  RegisterFileType();
  DeleteChannelParameterKeys();
  TrayIconFrame = 2;

  SetEnabled(mnuViewStatusFile, false);
  for (CommandId id : kPopupMenus) Action(id)->setVisible(false);

  connect(TimerIcon, &QTimer::timeout, this, &frmMain::TimerIcon_Timer);
  connect(TimerRunAutoRecord, &QTimer::timeout, this, &frmMain::TimerRunAutoRecord_Timer);
  // Queued, so that the next ticks still come while a handed-over file opens (a continuous
  // file's block read turns the event loop) and take the paths handed over meanwhile.
  connect(
      TimerFileOpen, &QTimer::timeout, this,
      [] {
        if (ServicesFromAbove().TimerFileOpen_Timer) ServicesFromAbove().TimerFileOpen_Timer();
      },
      Qt::QueuedConnection);
  setAcceptDrops(true);
  // A file dropped while a question or a modal window is up lands on that
  // window, the only one that takes drops then: refused with the box.
  RefuseDropsOnModalWindows();
  // F1, as the tip of the day lists the keys: the program's help.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          [] { ShowProgramHelp(); });
  setWindowIcon(ProgramIcon());

  // The first size, and any the window was given before, on the screen.
  formhost::FitToScreen(this);
  show();
  formhost::FitToScreen(this);
  setWindowTitle(BuildMainCaption());

  SaveSettingLong(kConfig, QStringLiteral("VersionMajor"), ProgramVersionMajor());
  SaveSettingLong(kConfig, QStringLiteral("VersionMinor"), ProgramVersionMinor());
  SaveSettingLong(kConfig, QStringLiteral("VersionRevision"), ProgramVersionRevision());

  LoadConfig();

  for (CommandId id : kSignalEditCommands)
    SetEnabledWhy(id, false, QStringLiteral("Нет выделенного участка сигнала"));
  SetEnabledWhy(mnuSignalRemarkAdd, false,
                QStringLiteral("Выноска ставится у привязанного к сигналу курсора"));
  SetEnabledWhy(mnuSignalRemarkClear, false, QStringLiteral("У активного канала нет выносок"));
  // Open only while their owner has something to show; the reason stays with
  // them through their owners' later greying.
  SetEnabledWhy(mnuViewStatusFile, false,
                QStringLiteral("Информация файла данных показывается во время записи в файл"));
  SetEnabledWhy(mnuTableView, false,
                QStringLiteral("Таблица не построена: нет каналов, параметры которых она показывает"));

  if (ServicesFromAbove().ReadRecentFile) ServicesFromAbove().ReadRecentFile();
  Host().RefreshToolbarChannels();
  Host().RefreshStatusBar();

  if (StartLoaded) frmStart::Unload();

  // The start file's open and the views' layout end with one refresh step, run once the signal
  // view's first picture is on screen or at the first input; the views' parameter bars wait for
  // it. The settings the open stores are stored just before it, or when the window goes first.
  auto waits = std::make_shared<StartWaits>();
  // A file opened has laid the views out for the layout in force already;
  // without one the layout is laid out here.
  if (!OpenStartFile(commandLine)) {
    Host().RefreshToolbarMainMenu();
    Host().SetViewStyle();
  }
  DropStartFileReadAhead();
  // What follows the step in the load step's order, the taskbar and tray
  // icons and the tip of the day, comes with it; before a countdown to an
  // automatic start, which waits for the engineer, it comes now.
  const auto afterStep = [] {
    SetTaskbarIcon();
    TrayIconAdd();
    if (Advice && ServicesFromAbove().ShowAdvice) ServicesFromAbove().ShowAdvice();
  };
  const bool withStep = !RecordAuto;
  auto* gate = new StartStepGate(
      this,
      [waits, afterStep, withStep] {
        const bool barsWaited = waits->barsWait->Left();
        waits->barsWait.reset();
        waits->StoreConfig();
        waits->oneStep.reset();
        AccountAllAndRefresh(1);
        // The open stored the settings before a bar's spectrum was computed:
        // its line step is stored as that computation would have left it.
        if (barsWaited) SaveSpectrumLineStep();
        if (withStep) afterStep();
      },
      [waits] { waits->StoreConfig(); });
  // Two turns of the event loop (draw the pictures, show them), then the step, once the spectrum
  // arrays it writes are writable: a worker faults them in from then on.
  QMetaObject::invokeMethod(
      gate,
      [gate] {
        QMetaObject::invokeMethod(
            gate,
            [gate] {
              gate->MakeStepPagesWritable();
              gate->RunOncePagesWritable();
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  if (!withStep) afterStep();

  TimerFileOpen->start(1000);

  if (RecordAuto) {
    if (ServicesFromAbove().ShowWaitAutoRecord) ServicesFromAbove().ShowWaitAutoRecord();
    AutoRecordTicks = 0;
    TimerRunAutoRecord->start(1000);
  }
}

bool StartStepWaiting() { return StartStepGate::current != nullptr; }

void FinishStartStep() {
  if (StartStepGate* gate = StartStepGate::current) gate->Run();
}

void ReadStartFileAheadOf(const QString& commandLine) {
  // After a run that ended badly the countdown comes first: the file that
  // may have ended it is not touched before the engineer had that choice.
  if (LastRunEndedBadly()) return;
  QString path = ExistingFile(CommandLineFilePath(commandLine));
  if (path.isEmpty() && StoredFileLastLoad())
    path = ExistingFile(GetSetting(kConfig, QStringLiteral("PathFileData"), QString()));
  if (FileKind(path) == QLatin1String("klv")) ReadStartFileAhead(path);
}

bool frmMain::OpenStartFile(const QString& commandLine) {
  // The file named on the command line, when it exists.
  const QString named = ExistingFile(CommandLineFilePath(commandLine));
  if (!named.isEmpty()) {
    PathFileData = named;
    return Host().OpenFile(PathFileData);
  }
  // Otherwise the last file, when that option is on and the file is still there.
  if (!FileLastLoad) return false;
  const QString last = ExistingFile(GetSetting(kConfig, QStringLiteral("PathFileData"), QString()));
  bool opened = false;
  if (!last.isEmpty()) {
    PathFileData = last;
    {
      // The turn lets the events waiting run, but the window, still without
      // the views the open lays out, is not painted in it: its first
      // picture is drawn once, with them.
      const WindowPaintsHeld held(this);
      TurnEventLoop();
    }
    opened = Host().OpenFile(PathFileData);
  }
  if (ServicesFromAbove().OutPathFileDataToStatusBar) ServicesFromAbove().OutPathFileDataToStatusBar();
  return opened;
}

void MarkRunUnderWay() {
  RunUnderWay& run = RunMark();
  run.countdown = LastRunEndedBadly();
  SaveSetting(kConfig, QStringLiteral("GoodRun"), QStringLiteral("0"));
  run.written = SettingsWriteMark();
  run.marked = true;
}

void frmMain::LoadConfig() {
  // The flag reads 0 from here until the unload step (any other end leads to the countdown at
  // the next start); it is on the disk before the stored settings are loaded.
  if (!RunMark().marked) MarkRunUnderWay();
  const RunUnderWay run = std::exchange(RunMark(), RunUnderWay{});
  WaitForSettingsWritten(run.written);
  if (run.countdown) {
    ShowModal(frmWaitLoadConfig::Load(this));
    frmWaitLoadConfig::Unload();
  }
  LoadConfigReg();
}

// ---- Close request and unload ---------------------------------------------------------

bool frmMain::MDIForm_QueryUnload() {
  // Acquisition must be stopped first, and whatever keeps the program busy
  // (a report, whose loop still lets events through) must end; no message.
  if (MeasurementOrWorkUnderWay()) return false;
  if (!ContinueWithoutSaving(QString(), 2)) return false;
  TrayIconDelete();
  return true;
}

void frmMain::MDIForm_Unload() {
  // A file handed over from now on is no longer opened.
  TimerFileOpen->stop();
  if (ServicesFromAbove().DropHandedOverPaths) ServicesFromAbove().DropHandedOverPaths();
  SaveSetting(kConfig, QStringLiteral("GoodRun"), QStringLiteral("1"));
  QString error;
  if (!FlushSettingsChecked(&error))
    MsgBox(QStringLiteral("Изменения настроек не сохранены: ") + error, vbCritical, QStringLiteral("Ошибка"));
  if (ServiceLinekaLoaded) formhost::UnloadByFlag(&ServiceLinekaLoaded);
  LogProgramOff();
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (!MDIForm_QueryUnload()) {
    event->ignore();
    return;
  }
  MDIForm_Unload();
  event->accept();
  // The program ends with its main window (nothing happens when no event
  // loop runs, as in tests).
  QCoreApplication::quit();
}

// ---- Resize and drops ----------------------------------------------------------------------

void frmMain::MDIForm_Resize() {
  if (ServicesFromAbove().OutPathFileDataToStatusBar) ServicesFromAbove().OutPathFileDataToStatusBar();
  if (ViewColorPropertyLoaded)
    if (QWidget* legend = LegendWindow()) SetWindowTransparency(legend, isMinimized() ? 0 : 128);
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  MDIForm_Resize();
}

void frmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) MDIForm_Resize();
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void frmMain::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  OpenDroppedFile(event->mimeData());
}

// ---- Timers ------------------------------------------------------------------------------

void frmMain::TimerRunAutoRecord_Timer() {
  // A tick that the gate would hold back does not count: it is tried again.
  if (!RouteOpen(CommandRoute::Timer)) return;
  ++AutoRecordTicks;
  if (AutoRecordGo) {
    TurnEventLoop();
    Trigger(mnuFileRecord, -1, CommandRoute::Timer);
  }
  if (AutoRecordTicks >= 10) TimerRunAutoRecord->stop();
}

void frmMain::TimerIcon_Timer() {
  if (!TimerIcon->isActive()) return;
  ShowTrayImage(TrayIconFrame);
  ++TrayIconFrame;
  if (TrayIconFrame >= kTrayIconImages + 1) TrayIconFrame = 2;
}

// ---- Taskbar and tray ---------------------------------------------------------------------

void SetTaskbarIcon() {
  QWidget* main = Host().Window();
  if (!main) return;
  QApplication::setWindowIcon(main->windowIcon());
}

QString TrayIconTip() { return QStringLiteral("Kelvora v") + ProgramVersionText(); }

void TrayIconAdd() {
  Tray& t = TrayState();
  frmMain* main = MainForm();
  if (!t.icon) {
    t.icon = new QSystemTrayIcon(main);
    t.icon->setObjectName(QStringLiteral("TrayIcon"));
    QObject::connect(t.icon, &QSystemTrayIcon::activated, t.icon,
                     [](QSystemTrayIcon::ActivationReason reason) {
                       frmMain* m = MainForm();
                       if (!m) return;
                       if (reason == QSystemTrayIcon::Trigger) m->TrayIcon_Click(Qt::LeftButton);
                       if (reason == QSystemTrayIcon::Context) m->TrayIcon_Click(Qt::RightButton);
                     });
  }
  t.icon->setToolTip(TrayIconTip());
  ShowTrayImage(1);
  if (QSystemTrayIcon::isSystemTrayAvailable()) t.icon->show();
}

void TrayIconRestore() { ShowTrayImage(1); }

void TrayIconDelete() {
  Tray& t = TrayState();
  if (!t.icon) return;
  t.icon->hide();
  t.icon->deleteLater();
  t.icon = nullptr;
  t.shown = 0;
}

int TrayIconImageShown() { return TrayState().icon ? TrayState().shown : 0; }

void frmMain::TrayIcon_Click(Qt::MouseButton button) {
  if (button == Qt::LeftButton) {
    if (ServicesFromAbove().ShowAbout) ServicesFromAbove().ShowAbout();
  } else if (button == Qt::RightButton) {
    // The File menu, as the menu bar has it: a report's guard disables it
    // wherever it pops up; its commands meet the command gate.
    if (auto* file = Action(mnuFile)->menu<QMenu*>(); file && file->isEnabled()) file->popup(QCursor::pos());
  }
}
