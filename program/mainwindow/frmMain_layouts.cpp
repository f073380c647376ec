// Window layouts (View > "Стиль") and the Window menu: arrangements of the
// open child windows, closing them all, and the list of open windows.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

#include "core/FormHost.h"
#include "core/UnloadViewForms.h"
#include "core/modCommands.h"
#include "core/modViewHooks.h"
#include "mainwindow/WindowArrange.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMain_internal.h"
#include "mainwindow/modLaunchers.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"

namespace {

enum class Arrange { None, Maximise, Horizontal, Vertical, Third };

struct LayoutDef {
  std::vector<ChildView> open;  // in this order
  Arrange arrange;
  ChildView third;  // opened after the tiling and placed by ThirdWindowRect (Arrange::Third)
};

const LayoutDef& Layout(int style) {
  static const std::vector<LayoutDef> layouts = {
      {{ChildView::Signal}, Arrange::Maximise, ChildView::Count},
      {{ChildView::Spectr, ChildView::Signal}, Arrange::Horizontal, ChildView::Count},
      {{ChildView::Spectr, ChildView::Signal}, Arrange::Third, ChildView::Spectrum},
      {{ChildView::Spectr, ChildView::Signal}, Arrange::Third, ChildView::Traectoria},
      {{ChildView::FormaRotor}, Arrange::Maximise, ChildView::Count},
      {{ChildView::FormaRotorDiagram, ChildView::FormaRotor}, Arrange::Vertical, ChildView::Count},
      {{ChildView::Signal, ChildView::FormaRotor}, Arrange::Vertical, ChildView::Count},
      {{ChildView::Parameters}, Arrange::Maximise, ChildView::Count},
      {{ChildView::Signal, ChildView::Parameters}, Arrange::Vertical, ChildView::Count},
      {{ChildView::Signal, ChildView::Table}, Arrange::Vertical, ChildView::Count},
      {{ChildView::PluginAF, ChildView::Signal}, Arrange::Horizontal, ChildView::Count},
  };
  return layouts[static_cast<std::size_t>(style)];
}

// The child windows to arrange: shown and not minimised, the front one first.
std::vector<QMdiSubWindow*> ArrangeableWindows(QMdiArea* area) {
  std::vector<QMdiSubWindow*> v;
  const QList<QMdiSubWindow*> list = area->subWindowList(QMdiArea::StackingOrder);
  for (auto it = list.crbegin(); it != list.crend(); ++it)
    if (!(*it)->isHidden() && !(*it)->isMinimized()) v.push_back(*it);
  return v;
}

// Watches the area's size for KeepChildWindowsInside. Each child window
// remembers where it was placed and the area's size then; it is placed anew
// (moved or resized by the user, arranged) when its geometry is no longer
// the one given here.
class ChildWindowKeeper : public QObject {
 public:
  explicit ChildWindowKeeper(QMdiArea* area) : QObject(area), area_(area) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == area_->viewport()) {
      const auto* e = static_cast<QResizeEvent*>(event);
      if (e->oldSize().isValid() && !e->oldSize().isEmpty()) Refit(e->oldSize(), e->size());
    }
    return false;
  }

 private:
  void Refit(const QSize& before, const QSize& now) {
    for (QMdiSubWindow* sub : area_->subWindowList()) {
      if (sub->isHidden() || sub->isMinimized() || sub->isMaximized()) continue;
      const QVariant given = sub->property("keptGeometry");
      if (!given.isValid() || given.toRect() != sub->geometry()) {
        sub->setProperty("placedGeometry", sub->geometry());
        sub->setProperty("placedInArea", before);
      }
      const QRect target =
          FitToArea(sub->property("placedGeometry").toRect(), sub->property("placedInArea").toSize(), now);
      if (target != sub->geometry()) sub->setGeometry(target);
      sub->setProperty("keptGeometry", sub->geometry());
    }
  }

  QMdiArea* area_;
};

}  // namespace

void KeepChildWindowsInside(QMdiArea* area) {
  area->viewport()->installEventFilter(new ChildWindowKeeper(area));
}

void ArrangeChildWindows(int how) {
  frmMain* m = MainForm();
  if (!m || how < 0 || how > 2) return;
  const std::vector<QMdiSubWindow*> windows = ArrangeableWindows(m->mdiArea);
  const QSize area = m->mdiArea->viewport()->size();
  const int n = static_cast<int>(windows.size());
  std::vector<QRect> rects;
  if (how == 0) {
    const int step = m->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    rects = CascadeRects(area, n, step);
    // The front window goes last, on top of the stack.
    std::reverse(rects.begin(), rects.end());
  } else {
    rects = how == 1 ? TileHorizontalRects(area, n) : TileVerticalRects(area, n);
  }
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* w = windows[static_cast<std::size_t>(i)];
    if (w->isMaximized()) w->showNormal();
    w->setGeometry(rects[static_cast<std::size_t>(i)]);
  }
}

namespace {

// The layout laid out in steps.
struct LayoutSteps {
  bool active = false;
  int style = 1;
  std::size_t next = 0;  // the next view of the layout's list; its size: the arrangement, then the third
  QPointer<QWidget> last;
  // The view of the list being opened now (its place is known before its
  // window shows); npos: none.
  std::size_t opening = static_cast<std::size_t>(-1);
};

LayoutSteps& Steps() {
  static LayoutSteps s;
  return s;
}

// Opens the layout's third window and places it by the signal view.
void OpenThirdWindow(const LayoutDef& layout) {
  frmMain* m = MainForm();
  QMdiSubWindow* signal = nullptr;
  if (m && ViewSignalLoaded)
    for (QMdiSubWindow* sub : m->mdiArea->subWindowList())
      if (sub->widget() && sub->widget()->property("Tag").toString() == QLatin1String("ViewSignal"))
        signal = sub;
  QWidget* third = OpenChildView(layout.third);
  if (m && signal && third)
    if (QMdiSubWindow* sub = m->SubWindowOf(third)) sub->setGeometry(ThirdWindowRect(signal->size()));
}

void Arrange(const LayoutDef& layout, QWidget* last) {
  frmMain* m = MainForm();
  switch (layout.arrange) {
    case Arrange::Maximise:
      if (m && last)
        if (QMdiSubWindow* sub = m->SubWindowOf(last)) sub->showMaximized();
      break;
    case Arrange::Horizontal:
    case Arrange::Third:
      ArrangeChildWindows(1);
      break;
    case Arrange::Vertical:
      ArrangeChildWindows(2);
      break;
    case Arrange::None:
      break;
  }
}

}  // namespace

void BeginViewStyle() {
  // A layout number that no item offers (an edited store or a file header)
  // counts as "Сигнал + Спектр".
  if (ViewStyle < 0 || ViewStyle > 10) ViewStyle = 1;
  LayoutSteps& s = Steps();
  s = LayoutSteps{};
  SetRadio(mnuViewStyle, ViewStyle);
  UnloadViewForms();
  s.active = true;
  s.style = ViewStyle;
}

bool ViewStyleStep() {
  LayoutSteps& s = Steps();
  if (!s.active) return false;
  const LayoutDef& layout = Layout(s.style);
  const std::size_t views = layout.open.size();
  // Each step is counted before it acts: a step that a window's opening
  // runs meanwhile takes the next one.
  const std::size_t step = s.next++;
  if (step < views) {
    s.opening = step;
    QWidget* w = OpenChildView(layout.open[step]);
    s.opening = static_cast<std::size_t>(-1);
    if (w) s.last = w;
    return true;
  }
  const bool third = layout.arrange == Arrange::Third;
  if (step == views && third) {
    Arrange(layout, s.last);
    return true;
  }
  s.active = false;
  if (third)
    OpenThirdWindow(layout);
  else
    Arrange(layout, s.last);
  SaveSettingLong(QStringLiteral("Config"), QStringLiteral("ViewStyle"), s.style);
  return true;
}

void PlaceNewView(QMdiSubWindow* sub) {
  LayoutSteps& s = Steps();
  frmMain* m = MainForm();
  if (!s.active || s.opening == static_cast<std::size_t>(-1) || !m || !sub) return;
  const LayoutDef& layout = Layout(s.style);
  const std::size_t views = layout.open.size();
  // Only while the area holds just this layout's views opened so far: any
  // other window changes the arrangement, which then places them all.
  std::size_t shown = 0;
  for (QMdiSubWindow* other : ArrangeableWindows(m->mdiArea))
    if (other != sub) ++shown;
  if (shown != s.opening || s.opening >= views) return;
  const QSize area = m->mdiArea->viewport()->size();
  // The arrangement gives the front window (the last opened) the first place.
  const std::size_t place = views - 1 - s.opening;
  switch (layout.arrange) {
    case Arrange::Maximise:
      sub->setWindowState(sub->windowState() | Qt::WindowMaximized);
      break;
    case Arrange::Horizontal:
    case Arrange::Third:
      sub->setGeometry(TileHorizontalRects(area, static_cast<int>(views))[place]);
      break;
    case Arrange::Vertical:
      sub->setGeometry(TileVerticalRects(area, static_cast<int>(views))[place]);
      break;
    case Arrange::None:
      break;
  }
}

void SetViewStyle() {
  BeginViewStyle();
  while (ViewStyleStep()) {
  }
}

void mnuViewStyle_Click(int index) {
  ViewStyle = index;
  SetViewStyle();
}

void mnuWindowArrange_Click(int index) {
  ArrangeChildWindows(index);
  if (ViewSignalLoaded && Checked(mnuSignalStatusBarParameter))
    CallViewHook(ViewHook::SignalOutStatusBarParameter);
}

void mnuWindowClose_Click() { UnloadViewForms(); }

void frmMain::BuildWindowMenu() {
  QMenu* menu = Action(mnuWindow)->menu<QMenu*>();
  if (!menu) return;
  // The open child windows follow the menu's items, the active one checked.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    for (QAction* a : menu->actions())
      if (a->property("WindowList").toBool()) {
        menu->removeAction(a);
        a->deleteLater();
      }
    QList<QMdiSubWindow*> windows = mdiArea->subWindowList(QMdiArea::CreationOrder);
    windows.removeIf([](QMdiSubWindow* sub) { return sub->isHidden(); });  // closed, not yet deleted
    if (windows.isEmpty()) return;
    QAction* sep = menu->addSeparator();
    sep->setProperty("WindowList", true);
    int n = 0;
    for (QMdiSubWindow* sub : windows) {
      ++n;
      QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(sub->windowTitle()));
      a->setObjectName(QStringLiteral("mnuWindowList_%1").arg(n));
      a->setProperty("WindowList", true);
      a->setCheckable(true);
      a->setChecked(sub == mdiArea->activeSubWindow());
      QPointer<QMdiSubWindow> target(sub);
      connect(a, &QAction::triggered, this, [this, target] {
        if (target) mdiArea->setActiveSubWindow(target);
      });
    }
  });
}

void InstallLayoutCommands() {
  OnCommandProcIndex(mnuViewStyle, mnuViewStyle_Click);
  OnCommandIndex(mnuWindowArrange, mnuWindowArrange_Click);
  OnCommand(mnuWindowClose, mnuWindowClose_Click);
}
