// The opening of a data file dropped onto the main window or a view.
// User-interface thread only.
#include "core/DroppedFiles.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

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

namespace {

// Marks a modal window that takes drops only to refuse them.
constexpr const char* kRefusesDrops = "kelvoraRefusesDrops";

bool RefusesDrops(QObject* o) {
  return o->isWidgetType() && o->property(kRefusesDrops).toBool() && static_cast<QWidget*>(o)->isModal();
}

class ModalDropRefusal : public QObject {
 public:
  explicit ModalDropRefusal(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show: {
        // A window shown modally that takes no drops of its own.
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w->isModal() && !w->acceptDrops()) {
          w->setAcceptDrops(true);
          w->setProperty(kRefusesDrops, true);
        }
        return false;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!RefusesDrops(watched) || !e->mimeData() || !e->mimeData()->hasUrls()) return false;
        e->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!RefusesDrops(watched) || !e->mimeData() || !e->mimeData()->hasUrls()) return false;
        e->acceptProposedAction();
        OpenDroppedFile(e->mimeData());
        return true;
      }
      default:
        return false;
    }
  }
};

}  // namespace

void RefuseDropsOnModalWindows() {
  static QPointer<ModalDropRefusal> installed;
  if (installed || !qApp) return;
  installed = new ModalDropRefusal(qApp);
}
