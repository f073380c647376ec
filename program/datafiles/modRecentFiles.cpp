#include "datafiles/modRecentFiles.h"

#include <QFileInfo>
#include <deque>

#include "core/FormHost.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modResponsive.h"
#include "core/modStart.h"
#include "datafiles/modFileCommands.h"
#include "model/SharedNames.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"

namespace {

const QString kPathFileToOpen = QStringLiteral("PathFileToOpen");

// The windows closed before a handed-over file is opened, in this order.
const bool* const kClosedBeforeHandOver[] = {
    &ViewFilePropertyLoaded, &SetupChannelsLoaded,         &SetupObjectLoaded,
    &SetupRecLoaded,         &SetupSpectrumAnalyserLoaded, &SetupOtmetchickLoaded,
    &ConfigLoaded,           &SetupParametersLoaded,       &PlayerSoundLoaded,
};

}  // namespace

void mnuFileRecentFile_Click(int index) {
  if (!ContinueWithoutSaving()) return;
  const QString path = RecentFilePath(index);
  // Present: an existing regular file that is not hidden.
  const QFileInfo file(path);
  if (path.isEmpty() || !file.exists() || !file.isFile() || file.isHidden()) {
    MsgBox(MessageText(12), vbCritical, MessageText(17));
    return;
  }
  PathFileData = path;
  OpenFile(EventTurn::WithoutUserInput, OpenEnd::InTurns);
}

QString HandedOverPathProblem(const QString& path) {
  const QFileInfo file(path);
  if (!file.isAbsolute()) return QStringLiteral("not an absolute path");
  if (!file.exists()) return QStringLiteral("no such file");
  if (!file.isFile()) return QStringLiteral("not a regular file");
  if (!IsDataFileKind(FileKind(path))) return QStringLiteral("not a data file");
  return QString();
}

namespace {

// Paths handed over and not opened yet, oldest first. A path is taken out
// of the store at the first tick that sees it, busy or not, so that a later
// hand-over cannot write over it; it is opened when the program is idle.
std::deque<QString>& HandedOverPaths() {
  static std::deque<QString> paths;
  return paths;
}

// Takes a path handed over since the last look into the queue.
void TakeHandedOverPath() {
  const QString p = GetSetting(kConfig, kPathFileToOpen, QString());
  if (p.isEmpty()) return;
  SaveSetting(kConfig, kPathFileToOpen, QString());
  HandedOverPaths().push_back(p);
}

// A measurement holds the record from its start to the end of its stop: a
// handed-over file waits for it.
bool MeasurementHoldsRecord() { return MeasurementUnderWay(); }

}  // namespace

void TimerFileOpen_Timer() {
  // A tick while a handed-over file is being opened, or while another
  // command waits for the library, reads, reports or asks, only takes the
  // path into the queue; the first idle tick opens the queue in order.
  static bool running = false;
  TakeHandedOverPath();
  if (running || MeasurementHoldsRecord()) return;
  running = true;
  const auto openNext = [] {
    const QString p = HandedOverPaths().front();
    HandedOverPaths().pop_front();
    const QString problem = HandedOverPathProblem(p);
    if (!problem.isEmpty()) {
      LogHandedOverPathDropped(problem, p);
    } else if (!ContinueWithoutSaving()) {
      // The engineer keeps the work in memory, and the windows over it.
      LogHandedOverPathDropped(QStringLiteral("the unsaved record in memory kept"), p);
    } else {
      for (const bool* flag : kClosedBeforeHandOver) formhost::UnloadByFlag(flag);
      PathFileData = p;
      OpenFile();
    }
    // One handed over while that file was being opened.
    TakeHandedOverPath();
  };
  while (!HandedOverPaths().empty() && !MeasurementHoldsRecord() &&
         RunCommand(CommandRoute::Timer, openNext)) {
  }
  running = false;
}

void DropHandedOverPaths() {
  TakeHandedOverPath();
  for (const QString& dropped : HandedOverPaths())
    LogHandedOverPathDropped(QStringLiteral("the program closed"), dropped);
  HandedOverPaths().clear();
}
