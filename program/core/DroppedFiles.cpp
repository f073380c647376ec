// The opening of a data file dropped onto the main window or a view.
// User-interface thread only.
#include "core/DroppedFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "core/RecordHold.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"

void OpenDroppedFile(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // While a measurement or a report holds the record, a drop puts nothing
  // in its place: refused as File > "Открыть" is, under its caption.
  if (RefuseRecordChange(QStringLiteral("Открыть"))) return;
  // Nor while a window waits for an answer.
  if (dialogs::RefuseWhileQuestionUp(QStringLiteral("Открыть"))) return;
  if (paths.size() >= 2) {
    MsgBox(MessageText(43), vbExclamation, QStringLiteral("DragDrop"));
    return;
  }
  // Only an existing regular file is opened, by its absolute path.
  const QFileInfo file(QDir::current(), paths.front());
  if (!file.exists() || !file.isFile()) return;
  if (!ContinueWithoutSaving()) return;
  PathFileData = file.absoluteFilePath();
  Host().OpenFileInTurns(PathFileData);
}

void OpenDroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return;
  QStringList files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  OpenDroppedFile(files);
}
