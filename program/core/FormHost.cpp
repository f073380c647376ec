#include "core/FormHost.h"

#include <QDialog>
#include <QEvent>
#include <QMdiSubWindow>
#include <QScreen>
#include <algorithm>
#include <map>

#include "core/modViewHooks.h"

namespace formhost {

namespace {

std::map<const bool*, std::function<void()>>& Unloaders() {
  static std::map<const bool*, std::function<void()>> m;
  return m;
}

// Places its window centred over the owner when it is first shown without
// having been placed, then goes.
class CentreOnFirstShow : public QObject {
 public:
  CentreOnFirstShow(QWidget* window, QWidget* owner) : QObject(window), window_(window), owner_(owner) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::Show) return false;
    if (!window_->testAttribute(Qt::WA_Moved) && owner_) {
      const QWidget* top = owner_->window();
      const QScreen* screen = top->screen();
      const QRect free = screen ? screen->availableGeometry() : QRect();
      window_->move(CentredPlace(top->isVisible() ? top->frameGeometry() : QRect(),
                                 window_->frameGeometry().size(), free));
    }
    window_->removeEventFilter(this);
    deleteLater();
    return false;
  }

 private:
  QWidget* window_;
  QPointer<QWidget> owner_;
};

}  // namespace

void OwnWindow(QWidget* w, QWidget* owner) {
  if (!w || !owner || !w->isWindow() || w->testAttribute(Qt::WA_DontShowOnScreen)) return;
  Qt::WindowFlags flags = w->windowFlags();
  if (w->windowType() == Qt::Window) flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
  if (!w->parentWidget())
    w->setParent(owner, flags);
  else if (flags != w->windowFlags())
    w->setWindowFlags(flags);
  if (!qobject_cast<QDialog*>(w)) new CentreOnFirstShow(w, owner);
}

QPoint CentredPlace(const QRect& ownerFrame, const QSize& frameSize, const QRect& screen) {
  const QRect over = ownerFrame.isEmpty() ? screen : ownerFrame;
  QPoint at = over.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2);
  if (!screen.isEmpty()) {
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - frameSize.width())));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - frameSize.height())));
  }
  return at;
}

void RegisterUnloader(const bool* flag, std::function<void()> unload) {
  Unloaders()[flag] = std::move(unload);
}

bool UnloadByFlag(const bool* flag) {
  if (!flag || !*flag) return false;
  const auto it = Unloaders().find(flag);
  if (it == Unloaders().end()) return false;
  it->second();
  return true;
}

void Dispose(QWidget* w) {
  if (!w) return;
  // An unloaded window's rebuild procedures are never called again.
  UnregisterViewHooksOf(w);
  // Hidden at once, so the window is gone for the user and for every check
  // of visible windows; the object itself goes when control is back in the
  // event loop, which is safe whoever called (one of its own slots too).
  // A view inside the main window's multi-document area goes with its frame.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
    frame->hide();
    frame->deleteLater();
    return;
  }
  w->hide();
  w->deleteLater();
}

}  // namespace formhost
