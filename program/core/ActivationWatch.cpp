// When the user comes back to a modeless window from another window of the
// program. User-interface thread only.
#include "core/ActivationWatch.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

bool ActivationWatch::CameBack(const QWidget* window) {
  if (window->isActiveWindow()) {
    const bool counts = !returning_;
    returning_ = false;
    return counts;
  }
  returning_ = QApplication::activeModalWidget() != nullptr || QApplication::activeWindow() == nullptr;
  return false;
}

namespace {

// Watches the owner for its first activation or the engineer's first input.
class FocusOverOwner : public QObject {
 public:
  FocusOverOwner(QWidget* window, QWidget* owner) : QObject(window), window_(window) {
    owner->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::NonClientAreaMouseButtonPress:
        // The engineer turned to the owner: it keeps the focus.
        Done(watched);
        break;
      case QEvent::WindowActivate:
        if (window_ && window_->isVisible()) {
          window_->raise();
          window_->activateWindow();
        }
        Done(watched);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Done(QObject* owner) {
    owner->removeEventFilter(this);
    deleteLater();
  }

  QPointer<QWidget> window_;
};

}  // namespace

void KeepFocusOverOwner(QWidget* window) {
  if (!window || !window->parentWidget()) return;
  new FocusOverOwner(window, window->parentWidget()->window());
}
