#include "datafiles/modFileCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <utility>

#include "core/PictureBox.h"
#include "core/WaitCursor.h"
#include "core/frmCopy.h"
#include "core/frmWarning.h"
#include "core/modAccount.h"
#include "core/modCommands.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "core/modServices.h"
#include "core/modViewHooks.h"
#include "core/modWindowHelpers.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileDOR.h"
#include "datafiles/modFileWave.h"
#include "datafiles/modFileZEN.h"
#include "datafiles/modRecentList.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modLog.h"
#include "model/modRegistry.h"

namespace {

// What the file list hands in (SetFileListFollow).
void (*gFileListFollow)() = nullptr;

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
    if (!QFileInfo::exists(path)) return path;
    if (AskToDiscard(MessageText(3), question, vbOKCancel) == vbOK) return path;
  }
}

void OutPathFileData() {
  if (Upper().OutPathFileDataToStatusBar) Upper().OutPathFileDataToStatusBar();
}

// File > Save of a continuous recording: its header rewritten in place, so
// that edited settings, remarks and markers reach the file. Only the file
// that holds the record is written, and only with a header that opens.
void RewriteRecordHeader() {
  const QString path = RecordFilePath;
  if (path.isEmpty()) return;
  BuildFileHeader();
  Headline.SignalDuration = DurationToRewrite(path, Headline.SignalDuration);
  const QString invalid = CheckHeaderToWrite(QFileInfo(path).size());
  if (!invalid.isEmpty()) {
    MsgBox(QStringLiteral("Заголовок файла %1 не записан: %2.").arg(path, invalid), vbCritical,
           MessageText(11));
    return;
  }
  WriteFileHeader(path);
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

bool OpenFile(EventTurn readTurn) {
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
  Host().SetViewStyle();
  InitDirOpen = PathFileData;
  SettleChannelMaximaAhead();
  if (ViewFilesLoaded && gFileListFollow != nullptr) gFileListFollow();
  SaveConfigReg();
  AccountAllAndRefresh(1);
  return true;
}

void mnuFileOpen_Click() {
  if (!ContinueWithoutSaving()) return;
  ResetDirSearch();
  const QString path = GetOpenFileName(QStringLiteral("Открыть"), FileDialogStart(), kOpenFilter);
  if (path.isEmpty()) return;
  PathFileData = path;
  OpenFile();
}

void mnuFileSave_Click() {
  ResetDirSearch();
  if (ModeRec == 0) {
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
  DataSave = true;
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
