#include "datafiles/modFileCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <utility>

#include "compute/ChannelStep.h"
#include "compute/ParameterSnapshot.h"
#include "core/DataFolder.h"
#include "core/PictureBox.h"
#include "core/RecordHold.h"
#include "core/WaitCursor.h"
#include "core/frmCopy.h"
#include "core/frmWarning.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "core/modServices.h"
#include "core/modViewHooks.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileAccess.h"
#include "datafiles/modFileDOR.h"
#include "datafiles/modFileIdentity.h"
#include "datafiles/modFileWave.h"
#include "datafiles/modFileZEN.h"
#include "datafiles/modRecentList.h"
#include "model/RecordWritePath.h"
#include "model/SharedNames.h"
#include "model/base/KeptWorkers.h"
#include "model/base/WorkerWake.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modLog.h"
#include "model/modLogRecord.h"
#include "model/modRegistry.h"

namespace {

// What the file list hands in (SetFileListFollow).
void (*gFileListFollow)() = nullptr;
// The record the last whole open left in memory (RecordIdentity), 0 before any.
std::uint64_t g_wholeIdentity = 0;

const QString kOpenFilter = QStringLiteral(
    "Все поддерживаемые типы (*.dor *.zen *.klv *.wav);;Kelvora (*.klv);;ЗЕНТ-16 (*.zen);;"
    "ДОРВИ-8 (*.dor);;WAVE файлы (*.wav);;Все файлы (*)");
const QString kSaveFilter = QStringLiteral("Файлы данных (*.klv);;Все файлы (*)");
const QString kExportFilter = QStringLiteral("WAVE (*.wav);;Все файлы (*)");

}  // namespace

void SayEditStaysInMemory(const QString& title) {
  if (ModeRec != 0 || RecordFilePath.isEmpty()) return;
  MsgBox(QStringLiteral("Изменение не может быть сохранено в файл непрерывной записи %1: "
                        "оно останется только в памяти и пропадет при чтении другого блока или файла.")
             .arg(RecordFilePath),
         vbExclamation, title);
}

namespace {

// The target of Save and Export: the dialog, the command's extension, the
// folder remembered, and the question before an existing file is replaced
// (Cancel shows the dialog again). Empty when nothing was chosen.
QString AskTargetFile(const QString& title, const QString& filter, const QString& kind,
                      const QString& question) {
  for (;;) {
    const QString chosen = GetSaveFileName(title, FileDialogStart(kind), filter);
    if (chosen.isEmpty()) return QString();
    const QString path = WithKind(chosen, kind);
    InitDirOpen = path;
    SaveSetting(kConfig, QStringLiteral("InitDirOpen"), InitDirOpen);
    // A file the engineer may not write is refused before the question.
    const QString refusal = WriteRefusal(path, FileWrite::Replace);
    if (!refusal.isEmpty()) {
      MsgBox(QStringLiteral("Не удалось сохранить файл %1: %2.").arg(path, refusal), vbCritical, question);
      return QString();
    }
    if (!QFileInfo::exists(path)) return path;
    if (AskToDiscard(MessageText(3), question, vbOKCancel) == vbOK) return path;
  }
}

void OutPathFileData() {
  if (ServicesFromAbove().OutPathFileDataToStatusBar) ServicesFromAbove().OutPathFileDataToStatusBar();
}

void SayWhatStaysInMemory(const QString& path, const HeaderRewriteKept& kept);

// File > Save of a continuous recording: its header rewritten in place, so
// that edited settings, remarks and markers reach the file. Only the file
// that holds the record is written, and only with a header that opens and
// that still says what the samples on disk are. A rewrite that took every
// edit of the record to the file marks it saved; what stays in memory only
// is said in one box, and the record stays unsaved.
void RewriteRecordHeader() {
  const QString path = RecordFilePath;
  if (path.isEmpty()) return;
  // Only into the recording the record was read from.
  if (!modfile_detail::RecordFileAsRead(path, MessageText(11), QStringLiteral("Заголовок в файл не записан")))
    return;
  HeaderRewriteKept kept;
  QString unread;
  // A file that does not read as a recording of the current version gets
  // the header that the writer then refuses with its own reason.
  if (!BuildRewriteHeader(path, kept, unread)) BuildFileHeader();
  Headline.SignalDuration = DurationToRewrite(path, Headline.SignalDuration);
  const QString invalid = CheckHeaderToWrite(QFileInfo(path).size());
  if (!invalid.isEmpty()) {
    MsgBox(QStringLiteral("Заголовок файла %1 не записан: %2.").arg(path, invalid), vbCritical,
           MessageText(11));
    return;
  }
  if (!RewriteFileHeader(path)) return;
  // Said as any save says it: the log's line and the status bar's message.
  LogSaveFile(path);
  Host().StatusText(QStringLiteral("Заголовок файла непрерывной записи %1 записан.").arg(path));
  SayWhatStaysInMemory(path, kept);
}

// File > Save of a continuous recording whose file has a header of an
// earlier version: that shorter header cannot be rewritten in place (the
// longer one would cover samples), so the recording is written anew in the
// current version, all of it, into a file the engineer chooses (its own
// name too), once the box has said so.
void SaveOlderRecordingAnew(int version) {
  const QString source = RecordFilePath;
  if (MsgBox(QStringLiteral("Файл непрерывной записи %1 записан в формате версии %2.%3: его заголовок короче "
                            "текущего, и изменения записи не могут быть записаны в него на месте.\r\n"
                            "Записать запись заново в текущей версии в файл, который Вы выберете? "
                            "Запишутся все блоки записи, отсчеты без изменений.")
                 .arg(source)
                 .arg(FileVersionMajor)
                 .arg(version),
             vbOKCancel + vbQuestion, MessageText(11)) != vbOK)
    return;
  const QString path =
      AskTargetFile(QStringLiteral("Сохранение"), kSaveFilter, QStringLiteral("klv"), MessageText(11));
  if (path.isEmpty()) return;
  WaitCursor busy;
  HeaderRewriteKept kept;
  if (!SaveContinuousRecordingAnew(path, kept)) return;
  AddNewRecentFile();
  OutPathFileData();
  SayWhatStaysInMemory(path, kept);
}

}  // namespace

namespace {

// After a continuous recording's header reached `path`: the record is saved
// when every edit did; what stays in memory only is said in one box, and the
// record then keeps its saved flag.
void SayWhatStaysInMemory(const QString& path, const HeaderRewriteKept& kept) {
  const bool samplesKept = !SamplesAsReplaced();
  if (kept.Empty() && !samplesKept) {
    SetDataSave(true);
    return;
  }
  QStringList lines;
  lines << QStringLiteral(
               "Заголовок файла непрерывной записи %1 записан, но не все изменения записи "
               "могут быть сохранены в этот файл: отсчеты в файле остаются прежними.")
               .arg(path);
  if (!kept.rates.isEmpty())
    lines << QStringLiteral("Не записано в файл, с какой частотой взяты его отсчеты: %1.")
                 .arg(kept.rates.join(QStringLiteral("; ")));
  if (!kept.types.isEmpty())
    lines << QStringLiteral("Не записано в файл, что означают его отсчеты: %1.")
                 .arg(kept.types.join(QStringLiteral("; ")));
  if (!kept.channels.isEmpty())
    lines << QStringLiteral("Каналы с новыми отсчетами в памяти (%1) описаны в файле, как прежде.")
                 .arg(kept.channels.join(QStringLiteral(", ")));
  else if (samplesKept)
    lines << QStringLiteral("Измененные в памяти отсчеты в файл не записаны.");
  lines << QStringLiteral(
      "Эти изменения остаются только в памяти и пропадут при чтении другого блока "
      "или файла.");
  // The record keeps its saved flag: what stays in memory is not saved.
  MsgBox(lines.join(QStringLiteral("\r\n")), vbExclamation, MessageText(11));
}

}  // namespace

QString FileKind(const QString& path) { return path.right(3).toLower(); }

bool IsDataFileKind(const QString& kind) {
  return kind == QLatin1String("klv") || kind == QLatin1String("zen") || kind == QLatin1String("dor") ||
         kind == QLatin1String("wav");
}

QString WithKind(const QString& path, const QString& kind) {
  return FileKind(path) == kind ? path : path + QLatin1Char('.') + kind;
}

QString FileDialogStart(const QString& kind) {
  const QFileInfo init(InitDirOpen);
  if (InitDirOpen.isEmpty()) return QString();
  if (init.isDir()) return init.absoluteFilePath();
  const QString folder = init.absolutePath();
  if (!init.isFile()) return folder;
  if (kind.isEmpty()) return init.absoluteFilePath();
  return QDir(folder).filePath(init.completeBaseName() + QLatin1Char('.') + kind);
}

namespace {

// The pieces a File > Open leaves to the event loop after its command, one
// a turn: each view of the layout opened, then their arrangement; the
// signal view's parameter bar (its snapshot a part a turn, then the bar);
// the settings stored; then the refresh step (asked for with the command,
// held until then) in its own pieces. The main window paints nothing from
// the command to the step's end (a view laid out for the new record shows
// what the step computes for it), and is painted whole then. Input
// meanwhile acts on the new record and the views it has at that moment; a
// command, another open and the main window's close first run what is left
// (Finish).
class OpenTail : public QObject {
 public:
  explicit OpenTail(QWidget* window)
      : QObject(window), window_(window), updatesWere_(window->updatesEnabled()) {
    AskStep();
    // The pages of the spectrum arrays the step writes for the first time
    // are made writable on a worker meanwhile: their first touch would be
    // the step's, in one piece.
    pagesWanted_ = SpectrumPagesWanted();
    if (pagesWanted_ > 0)
      pages_ = OnKeptWorkerWaking([wanted = pagesWanted_] { MakeSpectrumPagesWritable(wanted); });
    window->setUpdatesEnabled(false);
    window->installEventFilter(this);
    Next([this] { LayoutPiece(); });
  }
  ~OpenTail() override {
    // The window goes with its children: the settings are stored all the
    // same.
    if (pending_ == this) {
      pending_ = nullptr;
      if (!configStored_) SaveConfigReg();
    }
  }
  OpenTail(const OpenTail&) = delete;
  OpenTail& operator=(const OpenTail&) = delete;

  // Hands the open's last parts to the event loop (runs them now without a
  // main window).
  static void Start() {
    QWidget* window = Host().Window();
    if (window == nullptr) {
      auto* tail = new OpenTail;
      tail->RunNow();
      delete tail;
      return;
    }
    pending_ = new OpenTail(window);
  }
  static void Finish() {
    if (pending_ != nullptr) pending_->RunNow();
  }
  static bool Pending() { return pending_ != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Close) RunNow();
    return false;
  }

 private:
  OpenTail() : updatesWere_(false) {
    pending_ = this;
    AskStep();
  }

  // The open's refresh step is asked for at once and held until the
  // settings are stored: the pictures and analyses the views ask for
  // meanwhile (a window moved by the layout) wait for it. Until the bars'
  // piece the signal view's parameter bar leaves its snapshot to it, the
  // view's layouts queued by its bars included.
  void AskStep() {
    stepHold_.emplace();
    viewsWait_.emplace();
    barsWait_.emplace();
    RestartRefresh(1);
  }

  // The next piece, a turn of the event loop later: on a timer, so that
  // what a piece posted (a view's picture) runs before it, in a turn of its
  // own, and the other timers due come between.
  void Next(auto piece) {
    QTimer::singleShot(1, Qt::PreciseTimer, this, [this, piece] {
      if (pending_ == this) piece();
    });
  }

  // A view of the layout opened, or the views arranged.
  static bool LayoutStep() { return Host().ViewStyleStep(); }
  void LayoutPiece() {
    if (LayoutStep()) {
      Next([this] { LayoutPiece(); });
      return;
    }
    Next([this] { BarsPiece(); });
  }
  // The parameter bar a view left: its snapshot computed for the window on
  // screen a part a turn (the phase marks of the window first, as the
  // view's own computation does), then the bar drawn, before the settings
  // are stored.
  void BarsPiece() {
    if (BarsLeft()) {
      if (!snapshotBegun_) {
        snapshotBegun_ = true;
        CallViewHook(ViewHook::SignalRefreshRotation);
      }
      if (!snapshot_.Next()) {
        Next([this] { BarsPiece(); });
        return;
      }
    }
    DrawBars();
    Next([this] { ConfigPiece(); });
  }
  bool BarsLeft() const { return barsWait_ && barsWait_->Left(); }
  // The bar drawn for the window on screen (computing what the parts did
  // not); the bar computes its own snapshots again from here on.
  void DrawBars() {
    const bool left = BarsLeft();
    barsWait_.reset();
    if (left) CallViewHook(ViewHook::SignalOutStatusBarParameter);
  }
  // The settings stored; the step from its first piece a turn later, so
  // that the settings' write and the step's first computation are not one
  // piece.
  void ConfigPiece() {
    if (!PagesMade(false)) {
      WhenWorkerEnded(
          this, [this] { return PagesReady(); },
          [this] {
            if (pending_ == this) ConfigPiece();
          });
      return;
    }
    StoreConfig();
    Next([this] {
      ReleaseStep();
      WatchStep();
    });
  }
  // Whether the spectrum's pages asked for ahead are writable (waiting for
  // them when `wait`).
  bool PagesReady() const {
    return !pages_.valid() || pages_.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
  }
  bool PagesMade(bool wait) {
    if (!pages_.valid()) return true;
    if (!wait && !PagesReady()) return false;
    pages_.get();
    SpectrumPagesMadeWritable(pagesWanted_);
    return true;
  }
  // The settings as the views' layout left them.
  void StoreConfig() {
    if (configStored_) return;
    configStored_ = true;
    SaveConfigReg();
  }
  // The refresh step from its first piece; the views' pictures and analyses
  // no longer wait.
  void ReleaseStep() {
    if (!stepHold_) return;
    passBefore_ = RefreshPasses();
    viewsWait_.reset();
    stepHold_.reset();
  }
  // The step that answers the open has run once a step began after its
  // request and none runs any more.
  void WatchStep() {
    if (RefreshPasses() > passBefore_ && !RefreshRunning()) {
      End();
      return;
    }
    QTimer::singleShot(1, Qt::PreciseTimer, this, [this] {
      if (pending_ == this) WatchStep();
    });
  }
  void RunNow() {
    if (pending_ != this) return;
    // No longer pending: a command that the step runs finds nothing to end.
    pending_ = nullptr;
    while (LayoutStep()) {
    }
    DrawBars();
    PagesMade(true);
    StoreConfig();
    ReleaseStep();
    FlushRefresh();
    End();
  }
  void End() {
    pending_ = nullptr;
    if (window_) {
      window_->removeEventFilter(this);
      window_->setUpdatesEnabled(updatesWere_);
      // An expose that came meanwhile was not painted: the update request
      // paints the window whole.
      if (updatesWere_)
        QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
      deleteLater();
    }
  }

  static inline OpenTail* pending_ = nullptr;
  QPointer<QWidget> window_;
  bool updatesWere_;
  bool configStored_ = false;
  // Until the bar is drawn, the signal view's parameter bar leaves its
  // snapshot to BarsPiece, which computes it in parts.
  std::optional<SnapshotLeftToTheStep> barsWait_;
  ParameterSnapshotParts snapshot_;
  bool snapshotBegun_ = false;
  // Until the settings are stored: the step waits, and the views' pictures
  // and analyses wait for it.
  std::optional<RefreshHold> stepHold_;
  std::optional<ViewsWaitForTheStep> viewsWait_;
  std::uint64_t passBefore_ = 0;
  std::int64_t pagesWanted_ = 0;
  std::future<void> pages_;
};

}  // namespace

namespace {

// The record a data file's reader has just put in memory, shown as the
// file's: RecordFilePath and PathFileData name it; then the phase marks, the
// whole record in view without a selection, the menus, toolbars, overlay
// mode and window layout of the file, the folder of the file dialogs, the
// configuration saved and the refresh step.
void ShowOpenedRecord(OpenEnd end) {
  RecordFilePath = PathFileData;

  // The signal view's scales fit the channel maxima: they are computed
  // over the view the open left (the whole record, as below) while the
  // phase marks are found and the toolbars and the views are laid out.
  AccountChannelMaximaAhead();
  AccountPhaseMarks();
  ViewBegin = 1;
  ViewEnd = RecordedFrameCount();
  if (ViewSignalLoaded) CallViewHook(ViewHook::SignalWholeRecord);
  SelectBegin = 0;
  SelectEnd = 0;
  AccountBlockSizeRealTime();
  Host().RefreshToolbarMainMenu();
  Host().RefreshToolbarChannels();
  Host().RefreshStatusBar();
  if (Checked(mnuViewImposition) != Imposition) {
    // The overlay command, run once as a click, inverts the mark and takes
    // Imposition from it; without it the mark and the key follow directly.
    const bool wanted = Imposition;
    Trigger(mnuViewImposition);
    if (Checked(mnuViewImposition) != wanted) {
      SetChecked(mnuViewImposition, wanted);
      SaveSetting(kConfig, QStringLiteral("Imposition"), BoolToText(wanted));
    }
    Imposition = wanted;
  }
  if (end == OpenEnd::InTurns) {
    // The previous record's views close with the swap; the file's open in
    // the turns that follow.
    Host().BeginViewStyle();
  } else {
    Host().SetViewStyle();
  }
  InitDirOpen = PathFileData;
  SettleChannelMaximaAhead();
  if (ViewFilesLoaded && gFileListFollow != nullptr) gFileListFollow();
  g_wholeIdentity = RecordIdentity();
  if (end == OpenEnd::InTurns) {
    OpenTail::Start();
    return;
  }
  SaveConfigReg();
  AccountAllAndRefresh(1);
}

}  // namespace

void FinishOpen() { OpenTail::Finish(); }

bool OpenPending() { return OpenTail::Pending(); }

bool OpenFile(EventTurn readTurn) { return OpenFile(readTurn, OpenEnd::Now); }

bool OpenFile(EventTurn readTurn, OpenEnd end) {
  // While a measurement or a report holds the record, no route puts a file
  // in its place (the report's own reads come with the holder's pass).
  if (RefuseRecordOpen(QStringLiteral("Открыть"))) {
    PathFileData = RecordFilePath;
    return false;
  }
  FinishOpen();
  WaitCursor busy;
  AddNewRecentFile();
  LogOpenFile();
  const QString kind = FileKind(PathFileData);
  bool loaded = false;
  if (kind == QLatin1String("zen"))
    loaded = ImportFileZen();
  else if (kind == QLatin1String("dor"))
    loaded = ImportFileDor();
  else if (kind == QLatin1String("wav"))
    loaded = ImportWave();
  else if (kind == QLatin1String("klv"))
    loaded = OpenDataFile(readTurn);
  else
    MsgBox(MessageText(42), vbExclamation, MessageText(5));
  if (!loaded) {
    // Nothing was read: the record, the views and the settings stay, and
    // the path names the record's own file again.
    PathFileData = RecordFilePath;
    if (WarningLoaded) frmWarning::Unload();
    return false;
  }
  RecordFilePath = PathFileData;
  ShowOpenedRecord(end);
  return true;
}

void ShowRecordOfItsFile() {
  FinishOpen();
  if (RecordFilePath.isEmpty()) return;
  PathFileData = RecordFilePath;
  ShowOpenedRecord(OpenEnd::Now);
}

bool RecordOpenedWhole() { return g_wholeIdentity != 0 && g_wholeIdentity == RecordIdentity(); }

void mnuFileOpen_Click() {
  if (!GiveUpRecordFor(QStringLiteral("Открыть"))) return;
  ResetDirSearch();
  const QString path = GetOpenFileName(QStringLiteral("Открыть"), FileDialogStart(), kOpenFilter);
  if (path.isEmpty()) return;
  PathFileData = path;
  OpenFile(EventTurn::WithoutUserInput, OpenEnd::InTurns);
}

void mnuFileSave_Click() {
  ResetDirSearch();
  if (RecordIsContinuousFileBlock()) {
    const int version = DataFileVersion(RecordFilePath);
    if (version >= 0 && version != kelvora::klv::kCurrentVersion)
      SaveOlderRecordingAnew(version);
    else
      RewriteRecordHeader();
    return;
  }
  const QString path =
      AskTargetFile(QStringLiteral("Сохранение"), kSaveFilter, QStringLiteral("klv"), MessageText(11));
  if (path.isEmpty()) return;
  WaitCursor busy;
  const QString previous = PathFileData;
  PathFileData = path;
  if (!SaveDataFile()) {
    PathFileData = previous;
    return;
  }
  AddNewRecentFile();
  OutPathFileData();
  SetDataSave(true);
}

void mnuFileExport_Click() {
  ResetDirSearch();
  const QString path =
      AskTargetFile(QStringLiteral("Экспорт"), kExportFilter, QStringLiteral("wav"), MessageText(7));
  if (path.isEmpty()) return;
  WaitCursor busy;
  // The exporter writes the file PathFileData names; the record stays that
  // of its own file.
  const QString record = PathFileData;
  PathFileData = path;
  ExportWave();
  PathFileData = record;
}

void mnuFileCopy_Click() {
  static const std::pair<const char*, ViewHook> kCopyHooks[] = {
      {"ViewSignal", ViewHook::SignalCopyPicture},
      {"ViewSpectr", ViewHook::SpectrCopyPicture},
      {"ViewSpectrum", ViewHook::SpectrumCopyPicture},
      {"ViewTraectoria", ViewHook::TraectoriaCopyPicture},
      {"ViewFormaRotor", ViewHook::FormaRotorCopyPicture},
      {"ViewFormaRotorDiagram", ViewHook::FormaRotorDiagramCopyPicture},
      {"ViewFormaRotorSpectr", ViewHook::FormaRotorSpectrCopyPicture},
  };
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  frmCopy* canvas = frmCopy::Load();
  const QString tag = Host().ActiveViewTag();
  bool drawn = false;
  for (const auto& [viewTag, hook] : kCopyHooks)
    if (tag == QLatin1String(viewTag)) drawn = CallViewHook(hook);
  if (!drawn) {
    // No view drew: a canvas just large enough for the stamp.
    const QFontMetrics fm(canvas->pctCopy->font());
    canvas->SetCanvasSize(fm.horizontalAdvance(frmCopy::ProductStamp()) + 4, fm.height());
  }
  canvas->OutNameProductOfCopy();
  clipboard->clear();
  clipboard->setImage(canvas->Picture());
  frmCopy::Unload();
}

void SetFileListFollow(void (*follow)()) { gFileListFollow = follow; }
