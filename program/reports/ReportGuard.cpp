#include "reports/ReportGuard.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

#include "core/frmWait.h"
#include "core/modCommands.h"
#include "core/modHost.h"
#include "datafiles/modFileCommands.h"
#include "model/RecordWritePath.h"
#include "model/modGlobal.h"

namespace {

// Eats menu shortcuts and drops while a report runs.
class ReportEventFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Shortcut:
        return qobject_cast<QAction*>(watched) != nullptr || qobject_cast<QShortcut*>(watched) != nullptr;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

ReportGuard::ReportGuard() : hold_(QStringLiteral("Отчет")) {
  if (!hold_.Taken()) return;
  identity_ = RecordIdentity();
  pathFileData_ = PathFileData;
  rotationText_ = RotationText;
  numberRotor_ = NumberRotor;
  ReportActive = true;
  // The program's menus, wherever they pop up (the tray icon's File menu,
  // the views' pop-ups), as the menu bar.
  for (const CommandDef& d : CommandTable()) {
    if (d.kind != CommandKind::Menu || *d.parent) continue;
    QMenu* menu = Action(d.id)->menu<QMenu*>();
    if (!menu || !menu->isEnabled()) continue;
    menu->setEnabled(false);
    disabled_.emplace_back(menu);
  }
  if (QWidget* main = Host().Window()) {
    std::vector<QWidget*> parts;
    for (QMenuBar* w : main->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly)) parts.push_back(w);
    for (QToolBar* w : main->findChildren<QToolBar*>()) parts.push_back(w);
    for (QMdiArea* w : main->findChildren<QMdiArea*>()) parts.push_back(w);
    for (QStatusBar* w : main->findChildren<QStatusBar*>(Qt::FindDirectChildrenOnly)) parts.push_back(w);
    for (QWidget* w : parts) {
      if (!w->isEnabled()) continue;
      w->setEnabled(false);
      disabled_.emplace_back(w);
    }
    if (main->acceptDrops()) {
      main->setAcceptDrops(false);
      dropTarget_ = main;
    }
  }
  filter_ = std::make_unique<ReportEventFilter>();
  if (qApp) qApp->installEventFilter(filter_.get());
}

ReportGuard::~ReportGuard() {
  if (!hold_.Taken()) return;
  GiveRecordBack();
  if (qApp) qApp->removeEventFilter(filter_.get());
  for (const QPointer<QWidget>& w : disabled_)
    if (w) w->setEnabled(true);
  if (dropTarget_) dropTarget_->setAcceptDrops(true);
  if (WaitLoaded) frmWait::Unload();
  ReportActive = false;
}

void ReportGuard::GiveRecordBack() {
  if (RecordIdentity() == identity_) {
    // The engineer's record: what a report wrote over it (a file it could
    // not read named, the count set for the next file) is put back.
    if (PathFileData != pathFileData_) {
      PathFileData = pathFileData_;
      Host().RefreshStatusBar();
    }
    RotationText = rotationText_;
    NumberRotor = numberRotor_;
    return;
  }
  // A file of the report's folder is the record now: wholly that file's.
  if (!RecordOpenedWhole()) ShowRecordOfItsFile();
}
