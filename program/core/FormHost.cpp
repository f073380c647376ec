#include "core/FormHost.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <map>
#include <vector>

#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modViewHooks.h"

namespace formhost {

namespace {

std::map<const bool*, std::function<void()>>& Unloaders() {
  static std::map<const bool*, std::function<void()>> m;
  return m;
}

// Lays out a window that is being shown with what its controls asked for
// while they were shown (a text box that takes the height of its text once
// it has its width, a label given its text at the showing): the layout
// requests they left for the event loop are handled now, so that the window
// has its final size before the window manager first sees it, and does not
// grow after it has been placed on the screen.
void SettleLayout(QWidget* window) {
  for (int round = 0; round < 8; ++round) {
    const QSize before = window->size();
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // Children before their parents: a child's request reaches its parent.
    std::reverse(widgets.begin(), widgets.end());
    widgets.push_back(window);
    for (QWidget* w : widgets)
      if (w == window || !w->isWindow()) QCoreApplication::sendPostedEvents(w, QEvent::LayoutRequest);
    if (window->layout()) window->layout()->activate();
    if (window->size() == before) break;
  }
}

QMargins& StoodInFrame() {
  static QMargins frame;
  return frame;
}

// Whether a window has its window manager's frame (or, shown, the one a
// test stands in for it).
bool Framed(const QWidget* window) {
  return window->frameGeometry() != window->geometry() || (window->isVisible() && !StoodInFrame().isNull());
}

// Places its window centred over the owner when it is first shown without
// having been placed. Either way the window first takes the size its
// controls ask for (SettleLayout), and once the window manager has framed
// it, the real frame is fitted into the free area (the frame guessed before
// may be smaller than the one it got); then it goes.
class CentreOnFirstShow : public QObject {
 public:
  CentreOnFirstShow(QWidget* window, QWidget* owner) : QObject(window), window_(window), owner_(owner) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && !shown_) {
      shown_ = true;
      SettleLayout(window_);
      if (!window_->testAttribute(Qt::WA_Moved) && owner_) {
        const QWidget* top = owner_->window();
        const QRect free = ScreenArea(top);
        const QSize frame = window_->windowFlags().testFlag(Qt::FramelessWindowHint)
                                ? window_->size()
                                : window_->size().grownBy(FrameOf(window_));
        window_->move(CentredPlace(top->isVisible() ? top->frameGeometry() : QRect(), frame, free));
      }
      FitOnceFramed();
    } else if (shown_ && (type == QEvent::Move || type == QEvent::Resize)) {
      FitOnceFramed();
    }
    return false;
  }

 private:
  // The window manager frames a window after its first showing: then its
  // frame is fitted into the free area, once.
  void FitOnceFramed() {
    if (!Framed(window_)) return;
    window_->removeEventFilter(this);
    FitToScreen(window_);
    deleteLater();
  }

 private:
  QWidget* window_;
  QPointer<QWidget> owner_;
  bool shown_ = false;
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
  // Dialogs too: the toolkit's own placement guesses the frame and follows
  // the window it takes for the parent at that moment.
  new CentreOnFirstShow(w, owner);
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

QRect FittedFrame(const QRect& frame, const QRect& screen) {
  if (screen.isEmpty()) return frame;
  QRect r(frame.topLeft(),
          QSize(std::min(frame.width(), screen.width()), std::min(frame.height(), screen.height())));
  r.moveLeft(std::max(screen.left(), std::min(r.left(), screen.right() + 1 - r.width())));
  r.moveTop(std::max(screen.top(), std::min(r.top(), screen.bottom() + 1 - r.height())));
  return r;
}

QRect& StoodInArea() {
  static QRect area;
  return area;
}

QRect ScreenArea(const QWidget* window) {
  if (!StoodInArea().isEmpty()) return StoodInArea();
  const QScreen* screen = window ? window->screen() : nullptr;
  return screen ? screen->availableGeometry() : QRect();
}

void StandInScreenArea(const QRect& area) { StoodInArea() = area; }

void StandInWindowFrame(const QMargins& frame) { StoodInFrame() = frame; }

QMargins FrameOf(const QWidget* window) {
  const QRect inner = window->geometry(), outer = window->frameGeometry();
  if (outer != inner)
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
  // A window the window manager does not frame.
  const Qt::WindowType type = window->windowType();
  if (window->windowFlags().testFlag(Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip ||
      type == Qt::SplashScreen)
    return QMargins();
  if (Framed(window)) return StoodInFrame();
  // Not framed yet: a border and a title bar, or the owner's frame where a
  // side of it is larger (a window manager frames its windows alike).
  const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
  const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  QMargins m(border, border + title, border, border);
  const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  if (owner && owner != window && Framed(owner)) {
    const QMargins o = FrameOf(owner);
    m = QMargins(std::max(m.left(), o.left()), std::max(m.top(), o.top()), std::max(m.right(), o.right()),
                 std::max(m.bottom(), o.bottom()));
  }
  return m;
}

QSize ClientRoomOnScreen(const QWidget* window) {
  if (!window) return {};
  const QWidget* top = window->window();
  const QRect area = ScreenArea(top);
  if (area.isEmpty()) return {};
  const QMargins frame = FrameOf(top);
  return area.size().shrunkBy(frame).expandedTo(QSize(1, 1));
}

void FitToScreen(QWidget* window) {
  if (!window || !window->isWindow()) return;
  const QRect area = ScreenArea(window);
  if (area.isEmpty()) return;
  // The frame stands where the window's place is (move() places the frame;
  // a window not framed yet gets its frame there).
  const QMargins frame = FrameOf(window);
  const QRect outer(window->pos(), window->size().grownBy(frame));
  const QRect fitted = FittedFrame(outer, area);
  if (fitted.size() != outer.size()) window->resize(fitted.marginsRemoved(frame).size());
  // A window not shown yet is placed when it is shown.
  if (window->isVisible() && fitted.topLeft() != outer.topLeft()) window->move(fitted.topLeft());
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

namespace {

struct RecordFollower {
  QPointer<QWidget> window;
  std::function<void()> follow;
};

std::vector<RecordFollower>& RecordFollowers() {
  static std::vector<RecordFollower> followers;
  return followers;
}

bool Follows(const QWidget* window) {
  const std::vector<RecordFollower>& all = RecordFollowers();
  return std::any_of(all.begin(), all.end(),
                     [window](const RecordFollower& r) { return r.window == window; });
}

// The windows loaded now, in the order they registered, each once (a
// window loaded anew by its own follow-up registers the new window, which
// the same replacement does not call again).
void FollowReplacedRecord(const void* writer) {
  const std::vector<RecordFollower> now = RecordFollowers();
  for (const RecordFollower& r : now)
    if (r.window && static_cast<const void*>(r.window.data()) != writer && Follows(r.window))
      r.follow();  // not one closed by an earlier follow-up
}

void ForgetFollower(const QWidget* window) {
  std::vector<RecordFollower>& all = RecordFollowers();
  all.erase(std::remove_if(all.begin(), all.end(),
                           [window](const RecordFollower& r) { return !r.window || r.window == window; }),
            all.end());
}

}  // namespace

void Dispose(QWidget* w) {
  if (!w) return;
  // An unloaded window's rebuild procedures are never called again, nor
  // does it follow the record any more.
  UnregisterViewHooksOf(w);
  ForgetFollower(w);
  // Hidden at once, so the window is gone for the user and for every check
  // of visible windows; the object itself goes when control is back in the
  // event loop, which is safe whoever called (one of its own slots too).
  // A view inside the main window's multi-document area goes with its frame.
  QWidget* gone = w;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget())) gone = frame;
  gone->hide();
  // While any question is pending, the code of some window may wait in it
  // for the answer: the window the box belongs to, or one whose handler asked
  // while another window was active (a button pressed, then the main window
  // clicked; a box of the main window asked for a window's handler). Which
  // window's code waits cannot be told from the boxes, so no window is
  // deleted until the last question has ended: a deletion asked for inside
  // the question's event loop would be carried out there, under that code.
  // Once the questions have ended, the window goes when control is back in
  // the outer event loop.
  const QPointer<QWidget> later = gone;
  dialogs::AfterQuestions([later] {
    if (later) later->deleteLater();
  });
}

void FollowRecord(QWidget* window, std::function<void()> follow) {
  static const bool installed = [] {
    SetRecordReplacedHandler(&FollowReplacedRecord);
    return true;
  }();
  (void)installed;
  ForgetFollower(window);
  RecordFollowers().push_back({window, std::move(follow)});
}

// ---- Loaded fields ----------------------------------------------------------------

namespace {

const char* const kLoaded = "kelvoraLoadedValue";
const char* const kTypedOver = "kelvoraTypedOver";

// The fields of a window: its named input widgets (not the parts Qt builds
// inside its own widgets).
std::vector<QWidget*> FieldsOf(const QWidget* window) {
  std::vector<QWidget*> fields;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
    if (FieldValue(w).isValid()) fields.push_back(w);
  }
  return fields;
}

QWidget* FieldNamed(const QWidget* window, const QString& name) {
  for (QWidget* w : FieldsOf(window))
    if (w->objectName() == name) return w;
  return nullptr;
}

}  // namespace

QVariant FieldValue(const QWidget* field) {
  if (const auto* e = qobject_cast<const QLineEdit*>(field)) return e->text();
  if (const auto* t = qobject_cast<const QPlainTextEdit*>(field)) return t->toPlainText();
  if (const auto* t = qobject_cast<const QTextEdit*>(field)) return t->toPlainText();
  if (const auto* c = qobject_cast<const QComboBox*>(field)) return c->currentText();
  if (const auto* b = qobject_cast<const QAbstractButton*>(field))
    return b->isCheckable() ? QVariant(b->isChecked()) : QVariant();
  if (const auto* d = qobject_cast<const QDoubleSpinBox*>(field)) return d->value();
  if (const auto* s = qobject_cast<const QSpinBox*>(field)) return s->value();
  if (const auto* s = qobject_cast<const QAbstractSlider*>(field)) return s->value();
  return {};
}

void SetFieldValue(QWidget* field, const QVariant& value) {
  if (auto* e = qobject_cast<QLineEdit*>(field)) {
    e->setText(value.toString());
  } else if (auto* t = qobject_cast<QPlainTextEdit*>(field)) {
    t->setPlainText(value.toString());
  } else if (auto* t = qobject_cast<QTextEdit*>(field)) {
    t->setPlainText(value.toString());
  } else if (auto* c = qobject_cast<QComboBox*>(field)) {
    if (c->isEditable())
      c->setEditText(value.toString());
    else
      c->setCurrentIndex(c->findText(value.toString()));
  } else if (auto* b = qobject_cast<QAbstractButton*>(field)) {
    b->setChecked(value.toBool());
  } else if (auto* d = qobject_cast<QDoubleSpinBox*>(field)) {
    d->setValue(value.toDouble());
  } else if (auto* s = qobject_cast<QSpinBox*>(field)) {
    s->setValue(value.toInt());
  } else if (auto* s = qobject_cast<QAbstractSlider*>(field)) {
    s->setValue(value.toInt());
  }
}

void TakeLoaded(QWidget* window) {
  for (QWidget* w : FieldsOf(window)) {
    w->setProperty(kLoaded, FieldValue(w));
    w->setProperty(kTypedOver, false);
  }
}

bool Changed(const QWidget* field) {
  const QVariant loaded = field->property(kLoaded);
  return loaded.isValid() && FieldValue(field) != loaded;
}

void CarryTyped(const QWidget* before, QWidget* fresh) {
  for (QWidget* old : FieldsOf(before)) {
    if (!Changed(old)) continue;
    QWidget* now = FieldNamed(fresh, old->objectName());
    if (!now || !now->property(kLoaded).isValid()) continue;
    const bool recordChanged =
        now->property(kLoaded) != old->property(kLoaded) || old->property(kTypedOver).toBool();
    SetFieldValue(now, FieldValue(old));
    now->setProperty(kTypedOver, recordChanged && Changed(now));
  }
}

bool ConfirmTypedOver(QWidget* window, const QString& title) {
  std::vector<QWidget*> over;
  for (QWidget* w : FieldsOf(window))
    if (w->property(kTypedOver).toBool() && Changed(w)) over.push_back(w);
  if (over.empty()) return true;
  const int reply =
      AskToDiscard(QStringLiteral("Пока окно было открыто, запись изменилась и в полях, которые изменены в "
                                  "окне (%1). Взять значения записи вместо введённых?")
                       .arg(over.size()),
                   title, vbYesNoCancel);
  if (reply == vbCancel) return false;
  for (QWidget* w : over) {
    if (reply == vbYes) SetFieldValue(w, w->property(kLoaded));
    w->setProperty(kTypedOver, false);
  }
  return true;
}

void FollowAfterStore(QWidget* writer) { FollowRecordFields(static_cast<const void*>(writer)); }

}  // namespace formhost

bool RecordOrigin::CheckBeforeStore(const QString& title, HeldBy by) const {
  if (RefuseWhileHeld(title, by)) return false;
  if (Current()) return true;
  MsgBox(QStringLiteral("Запись в памяти сменилась после того, как окно было открыто: его значения "
                        "относятся к прежней записи и не применены. Откройте окно заново."),
         vbExclamation, title);
  return false;
}
