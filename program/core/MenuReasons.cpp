// A greyed command says why where the engineer points at it in a menu.
//
// Qt shows a menu item's tool tip only where the menu is told to, and it
// neither shows a status tip for a greyed item (the style keeps the item
// from becoming the current one) nor a tool tip for a greyed title of the
// menu bar. One filter per window does both for every menu under it; it
// sees the program's events (a type test first), so that menus Qt makes
// later are covered without a list.
#include "core/MenuReasons.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QToolTip>
#include <QWidget>

namespace {

constexpr const char* kWatched = "kelvoraMenuReasons";

// The greyed action under a point of a menu or menu bar that has a reason
// to give, else nullptr.
QAction* GreyedWithReason(QWidget* menu, const QPoint& at) {
  QAction* a = nullptr;
  if (auto* m = qobject_cast<QMenu*>(menu))
    a = m->actionAt(at);
  else if (auto* bar = qobject_cast<QMenuBar*>(menu))
    a = bar->actionAt(at);
  if (!a || a->isSeparator() || a->isEnabled() || a->statusTip().isEmpty()) return nullptr;
  return a;
}

QRect ActionRect(QWidget* menu, QAction* a) {
  if (auto* m = qobject_cast<QMenu*>(menu)) return m->actionGeometry(a);
  if (auto* bar = qobject_cast<QMenuBar*>(menu)) return bar->actionGeometry(a);
  return {};
}

// Whether a widget lies under the window, however deep (a menu is a window
// of its own: its parent chain is followed, not its window()).
bool Under(const QWidget* w, const QWidget* window) {
  for (; w; w = w->parentWidget())
    if (w == window) return true;
  return false;
}

class MenuReasonFilter : public QObject {
 public:
  // Watches the events of the whole program for the menus under `window`:
  // Qt makes some menus only when first needed (the menu bar's overflow
  // menu, a sub-window's system menu), deep under the window.
  explicit MenuReasonFilter(QWidget* window) : QObject(window), window_(window) {
    for (QMenu* menu : window->findChildren<QMenu*>()) menu->setToolTipsVisible(true);
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::MouseMove && type != QEvent::ToolTip &&
        type != QEvent::Leave && type != QEvent::Hide && type != QEvent::Enter)
      return false;
    if (auto* button = qobject_cast<QToolButton*>(watched)) {
      // A toolbar button says its status tip as the pointer enters it; the
      // reason then follows its command while the pointer rests there.
      if (!Under(button, window_)) return false;
      if (type == QEvent::Enter && button->defaultAction()) {
        Follow(button->defaultAction(), false);
        said_ = !button->statusTip().isEmpty();  // the button says it itself
      } else if ((type == QEvent::Leave || type == QEvent::Hide) && followed_ == button->defaultAction()) {
        Follow(nullptr, false);
        said_ = false;  // the button clears it itself
      }
      return false;
    }
    auto* menu = qobject_cast<QMenu*>(watched);
    auto* bar = menu ? nullptr : qobject_cast<QMenuBar*>(watched);
    if ((!menu && !bar) || !Under(static_cast<QWidget*>(watched), window_)) return false;
    QWidget* const widget = static_cast<QWidget*>(watched);
    switch (type) {
      case QEvent::Polish:
        // A menu made later shows its items' tips too.
        if (menu) menu->setToolTipsVisible(true);
        return false;
      case QEvent::MouseMove: {
        // The menu moves its own highlight first (and may clear the status
        // line as it leaves an item); the reason comes after.
        static_cast<QObject*>(widget)->event(event);
        const QAction* a = GreyedWithReason(widget, static_cast<QMouseEvent*>(event)->position().toPoint());
        if (a)
          Say(a);
        else
          Clear();
        return true;  // delivered above
      }
      case QEvent::ToolTip: {
        // A menu shows its items' tips itself; a greyed title of the bar
        // shows its reason here.
        if (!bar) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QAction* a = GreyedWithReason(bar, help->pos());
        if (!a) return false;
        QToolTip::showText(help->globalPos(), a->toolTip(), bar, ActionRect(bar, a));
        return true;
      }
      case QEvent::Enter:
        return false;
      default:  // Leave, Hide
        Clear();
        return false;
    }
  }

 private:
  void Say(const QAction* a) {
    Follow(a, true);
    Send(a->statusTip());
  }

  void Clear() {
    Follow(nullptr, false);
    if (!said_) return;
    said_ = false;
    Send(QString());
  }

  void Send(const QString& tip) {
    if (!window_) return;
    said_ = !tip.isEmpty();
    QStatusTipEvent e(tip);
    QCoreApplication::sendEvent(window_, &e);
  }

  // The command whose status tip stands on the status line (`greyedOnly`:
  // a menu's item, said only while greyed; else a toolbar button, which
  // says its tip enabled or not). When the command changes meanwhile (the
  // scan has moved the active channel on, a hold began or ended), the line
  // says its new tip.
  void Follow(const QAction* a, bool greyedOnly) {
    if (a == followed_) {
      greyedOnly_ = greyedOnly;
      return;
    }
    QObject::disconnect(followedChange_);
    followed_ = a;
    greyedOnly_ = greyedOnly;
    if (!a) return;
    followedChange_ = QObject::connect(a, &QAction::changed, this, [this] {
      const QAction* now = followed_;
      if (!now) return;
      const QString tip = greyedOnly_ && now->isEnabled() ? QString() : now->statusTip();
      if (tip.isEmpty() && !said_) return;
      Send(tip);
    });
  }

  QPointer<QWidget> window_;
  bool said_ = false;  // a reason stands on the status line
  QPointer<const QAction> followed_;
  bool greyedOnly_ = false;
  QMetaObject::Connection followedChange_;
};

}  // namespace

void ShowReasonsInMenus(QWidget* window) {
  if (!window || window->property(kWatched).toBool()) return;
  window->setProperty(kWatched, true);
  new MenuReasonFilter(window);
}

void ShowReasonsInSystemMenu(QMdiSubWindow* sub) {
  QMenu* menu = sub ? sub->systemMenu() : nullptr;
  if (!menu) return;
  // Qt's items in their order: restore, move, size, minimise, maximise
  // (then "stay on top" and close, never greyed).
  static const char16_t* const kWhy[] = {u"Окно уже в обычном размере", u"Развернутое окно не перемещается",
                                         u"Размер меняется только у окна в обычном размере",
                                         u"Окно уже свернуто", u"Окно уже развернуто"};
  std::size_t k = 0;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (k == std::size(kWhy)) break;
    const QString why = QString::fromUtf16(kWhy[k++]);
    auto follow = [a, why] {
      a->setStatusTip(a->isEnabled() ? QString() : why);
      a->setToolTip(a->isEnabled() ? QString() : why);
    };
    follow();
    QObject::connect(a, &QAction::enabledChanged, a, follow);
  }
}
