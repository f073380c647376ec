// Window layouts and the Window menu on a fixed multi-document area, with
// stand-in view windows.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QResizeEvent>

#include "core/FormHost.h"
#include "core/modViewHooks.h"
#include "main_fixture.h"
#include "mainwindow/WindowArrange.h"
#include "mainwindow/modLaunchers.h"
#include "model/modGlobalWindows.h"

namespace {

const char* TagOf(const bool* flag) {
  if (flag == &ViewSignalLoaded) return "ViewSignal";
  if (flag == &ViewSpectrLoaded) return "ViewSpectr";
  if (flag == &ViewSpectrumLoaded) return "ViewSpectrum";
  if (flag == &ViewTraectoriaLoaded) return "ViewTraectoria";
  if (flag == &ViewFormaRotorLoaded) return "ViewFormaRotor";
  if (flag == &ViewFormaRotorDiagramLoaded) return "ViewFormaRotorDiagram";
  if (flag == &ViewParametersLoaded) return "ViewParameters";
  if (flag == &ViewTableLoaded) return "ViewTable";
  if (flag == &PluginAFLoaded) return "PluginAF";
  return "Other";
}

// A view window: a child of the MDI area with its open flag and tag. It
// counts the sizes it was laid out at that can hold a picture (a view
// draws its pictures anew at each; at a few pixels it draws nothing).
template <bool* Flag>
class FakeView : public QWidget, public SingleForm<FakeView<Flag>, Flag> {
  friend class SingleForm<FakeView<Flag>, Flag>;

 public:
  int layouts = 0;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    if (e->size().width() > 10 && e->size().height() > 10) ++layouts;
  }

 private:
  explicit FakeView(QWidget*) {
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("Tag", TagOf(Flag));
    setWindowTitle(TagOf(Flag));
    resize(200, 100);  // a view's own size, as its designer left it
    Host().AddView(this);
  }
};

// An owned tool window (not a view).
class FakeMarkers : public QWidget, public SingleForm<FakeMarkers, &ViewMarkerLoaded> {
  friend class SingleForm<FakeMarkers, &ViewMarkerLoaded>;
  explicit FakeMarkers(QWidget* owner) : QWidget(owner, Qt::Tool) {}
};

class Layouts : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    main->mdiArea->setFixedSize(900, 600);
    main->show();
    QCoreApplication::processEvents();
    ServeChildView<FakeView<&ViewSignalLoaded>>(ChildView::Signal);
    ServeChildView<FakeView<&ViewSpectrLoaded>>(ChildView::Spectr);
    ServeChildView<FakeView<&ViewSpectrumLoaded>>(ChildView::Spectrum);
    ServeChildView<FakeView<&ViewTraectoriaLoaded>>(ChildView::Traectoria);
    ServeChildView<FakeView<&ViewFormaRotorLoaded>>(ChildView::FormaRotor);
    ServeChildView<FakeView<&ViewFormaRotorDiagramLoaded>>(ChildView::FormaRotorDiagram);
    ServeChildView<FakeView<&ViewParametersLoaded>>(ChildView::Parameters);
    ServeChildView<FakeView<&ViewTableLoaded>>(ChildView::Table);
    ServeChildView<FakeView<&PluginAFLoaded>>(ChildView::PluginAF);
  }
  void TearDown() override {
    CloseAllViews();
    FakeMarkers::Unload();
    MainWindowTest::TearDown();
  }
  void CloseAllViews() {
    Trigger(mnuWindowClose);
    QCoreApplication::processEvents();
  }
  QRect Frame(const char* tag) {
    QMdiSubWindow* sub = Sub(tag);
    return sub ? sub->geometry() : QRect();
  }
  QMdiSubWindow* Sub(const char* tag) {
    for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
      if (!sub->isHidden() && sub->widget() && sub->widget()->property("Tag").toString() == tag) return sub;
    return nullptr;
  }
  std::vector<std::string> Open() {
    std::vector<std::string> v;
    for (const auto& [flag, tag] :
         std::vector<std::pair<bool*, const char*>>{{&ViewSignalLoaded, "signal"},
                                                    {&ViewSpectrLoaded, "spectr"},
                                                    {&ViewSpectrumLoaded, "spectrum"},
                                                    {&ViewTraectoriaLoaded, "orbit"},
                                                    {&ViewFormaRotorLoaded, "rotor"},
                                                    {&ViewFormaRotorDiagramLoaded, "diagram"},
                                                    {&ViewParametersLoaded, "parameters"},
                                                    {&ViewTableLoaded, "table"},
                                                    {&PluginAFLoaded, "af"}})
      if (*flag) v.push_back(tag);
    return v;
  }
  void Style(int s) {
    ViewStyle = s;
    SetViewStyle();
    QCoreApplication::processEvents();
  }
};

using Names = std::vector<std::string>;

}  // namespace

TEST(WindowArrange, Rects) {
  EXPECT_EQ(TileHorizontalRects(QSize(900, 600), 2),
            (std::vector<QRect>{{0, 0, 900, 300}, {0, 300, 900, 300}}));
  EXPECT_EQ(TileHorizontalRects(QSize(900, 601), 3),
            (std::vector<QRect>{{0, 0, 900, 200}, {0, 200, 900, 200}, {0, 400, 900, 201}}));
  EXPECT_EQ(TileVerticalRects(QSize(900, 600), 2),
            (std::vector<QRect>{{0, 0, 450, 600}, {450, 0, 450, 600}}));
  EXPECT_TRUE(TileVerticalRects(QSize(900, 600), 0).empty());
  EXPECT_EQ(CascadeRects(QSize(900, 600), 3, 30),
            (std::vector<QRect>{{0, 0, 840, 540}, {30, 30, 840, 540}, {60, 60, 840, 540}}));
  // Signal 900 x 300 after tiling: a third in, two thirds wide, twice high;
  // 100 / 3 = 33.3 and 200 / 3 = 66.7 go to the nearest pixel.
  EXPECT_EQ(ThirdWindowRect(QSize(900, 300)), QRect(300, 0, 600, 600));
  EXPECT_EQ(ThirdWindowRect(QSize(100, 41)), QRect(33, 0, 67, 82));
}

TEST_F(Layouts, EachLayoutOpensAndArrangesItsWindows) {
  ASSERT_EQ(main->mdiArea->viewport()->size(), QSize(900, 600));
  Style(0);
  EXPECT_EQ(Open(), (Names{"signal"}));
  EXPECT_TRUE(Sub("ViewSignal")->isMaximized());
  EXPECT_TRUE(Checked(mnuViewStyle, 0));
  EXPECT_EQ(GetSetting("Config", "ViewStyle"), "0");

  // The front window (the last opened) goes on top.
  Style(1);
  EXPECT_EQ(Open(), (Names{"signal", "spectr"}));
  EXPECT_EQ(Frame("ViewSignal"), QRect(0, 0, 900, 300));
  EXPECT_EQ(Frame("ViewSpectr"), QRect(0, 300, 900, 300));

  Style(2);
  EXPECT_EQ(Open(), (Names{"signal", "spectr", "spectrum"}));
  EXPECT_EQ(Frame("ViewSignal"), QRect(0, 0, 900, 300));
  EXPECT_EQ(Frame("ViewSpectrum"), QRect(300, 0, 600, 600));

  Style(3);
  EXPECT_EQ(Open(), (Names{"signal", "spectr", "orbit"}));
  EXPECT_EQ(Frame("ViewTraectoria"), QRect(300, 0, 600, 600));

  Style(4);
  EXPECT_EQ(Open(), (Names{"rotor"}));
  EXPECT_TRUE(Sub("ViewFormaRotor")->isMaximized());

  Style(5);
  EXPECT_EQ(Open(), (Names{"rotor", "diagram"}));
  EXPECT_EQ(Frame("ViewFormaRotor"), QRect(0, 0, 450, 600));
  EXPECT_EQ(Frame("ViewFormaRotorDiagram"), QRect(450, 0, 450, 600));

  Style(6);
  EXPECT_EQ(Open(), (Names{"signal", "rotor"}));
  EXPECT_EQ(Frame("ViewFormaRotor"), QRect(0, 0, 450, 600));
  EXPECT_EQ(Frame("ViewSignal"), QRect(450, 0, 450, 600));

  Style(7);
  EXPECT_EQ(Open(), (Names{"parameters"}));
  EXPECT_TRUE(Sub("ViewParameters")->isMaximized());

  Style(8);
  EXPECT_EQ(Open(), (Names{"signal", "parameters"}));
  EXPECT_EQ(Frame("ViewParameters"), QRect(0, 0, 450, 600));

  Style(9);
  EXPECT_EQ(Open(), (Names{"signal", "table"}));
  EXPECT_EQ(Frame("ViewTable"), QRect(0, 0, 450, 600));

  Style(10);
  EXPECT_EQ(Open(), (Names{"signal", "af"}));
  EXPECT_EQ(Frame("ViewSignal"), QRect(0, 0, 900, 300));
  EXPECT_EQ(Frame("PluginAF"), QRect(0, 300, 900, 300));
  EXPECT_TRUE(Checked(mnuViewStyle, 10));
  EXPECT_FALSE(Checked(mnuViewStyle, 1));
}

// A layout's views open at their places in it: each is laid out once, at
// the size it keeps, not first at its own size and then again.
TEST_F(Layouts, EachViewOfALayoutIsLaidOutOnceAtItsPlace) {
  const auto layouts = [this](const char* tag) {
    QMdiSubWindow* sub = Sub(tag);
    if (!sub) return -1;
    QWidget* w = sub->widget();
    if (tag == std::string("ViewSignal")) return static_cast<FakeView<&ViewSignalLoaded>*>(w)->layouts;
    if (tag == std::string("ViewSpectr")) return static_cast<FakeView<&ViewSpectrLoaded>*>(w)->layouts;
    if (tag == std::string("ViewFormaRotor"))
      return static_cast<FakeView<&ViewFormaRotorLoaded>*>(w)->layouts;
    return static_cast<FakeView<&ViewFormaRotorDiagramLoaded>*>(w)->layouts;
  };
  struct Case {
    int style;
    std::vector<const char*> views;
  };
  for (const Case& c :
       {Case{0, {"ViewSignal"}}, Case{1, {"ViewSignal", "ViewSpectr"}}, Case{2, {"ViewSignal", "ViewSpectr"}},
        Case{4, {"ViewFormaRotor"}}, Case{5, {"ViewFormaRotor", "ViewFormaRotorDiagram"}}}) {
    CloseAllViews();
    Style(c.style);
    for (const char* tag : c.views) EXPECT_EQ(layouts(tag), 1) << "style " << c.style << ", " << tag;
  }
  // The places are the layout's own.
  EXPECT_EQ(Frame("ViewFormaRotor"), QRect(0, 0, 450, 600));
  EXPECT_EQ(Frame("ViewFormaRotorDiagram"), QRect(450, 0, 450, 600));
  Style(0);
  EXPECT_TRUE(Sub("ViewSignal")->isMaximized());
  EXPECT_EQ(Sub("ViewSignal")->geometry(), QRect(QPoint(0, 0), main->mdiArea->viewport()->size()));
}

// The area shrinks (the main status bar takes another row, a toolbar
// grows, the window is made smaller): the child windows are laid out again
// in it, and go back to their places as it grows back; a window the user
// moves meanwhile keeps its new place.
TEST_F(Layouts, ChildWindowsStayInsideTheAreaAsItShrinks) {
  Style(3);
  auto area = [&](int w, int h) {
    main->mdiArea->setFixedSize(w, h);
    QCoreApplication::processEvents();
    ASSERT_EQ(main->mdiArea->viewport()->size(), QSize(w, h));
  };
  struct Case {
    QSize area;
    QRect signal, spectr, orbit;
  } cases[] = {
      {{900, 540}, {0, 0, 900, 270}, {0, 270, 900, 270}, {300, 0, 600, 540}},
      {{600, 540}, {0, 0, 600, 270}, {0, 270, 600, 270}, {200, 0, 400, 540}},
      {{1000, 700}, {0, 0, 900, 300}, {0, 300, 900, 300}, {300, 0, 600, 600}},
      {{900, 600}, {0, 0, 900, 300}, {0, 300, 900, 300}, {300, 0, 600, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area.width() * 10000 + c.area.height());
    area(c.area.width(), c.area.height());
    EXPECT_EQ(Frame("ViewSignal"), c.signal);
    EXPECT_EQ(Frame("ViewSpectr"), c.spectr);
    EXPECT_EQ(Frame("ViewTraectoria"), c.orbit);
  }
  Sub("ViewTraectoria")->setGeometry(0, 0, 450, 600);
  area(900, 300);
  EXPECT_EQ(Frame("ViewTraectoria"), QRect(0, 0, 450, 300));
  area(900, 600);
  EXPECT_EQ(Frame("ViewTraectoria"), QRect(0, 0, 450, 600));
}

TEST_F(Layouts, LayoutClosesViewsButNotTools) {
  Style(1);
  Trigger(mnuViewTraectoia);  // opened by hand
  FakeMarkers::Show();
  ASSERT_TRUE(ViewTraectoriaLoaded);
  Trigger(mnuViewStyle, 0);
  EXPECT_EQ(Open(), (Names{"signal"}));
  EXPECT_TRUE(ViewMarkerLoaded);
  EXPECT_EQ(ViewStyle, 0);
  // The same layout again closes and reopens its windows.
  QWidget* before = Sub("ViewSignal")->widget();
  QPointer<QWidget> guard(before);
  Trigger(mnuViewStyle, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ViewSignalLoaded);
  EXPECT_TRUE(guard.isNull());
}

TEST_F(Layouts, StyleOutsideTheItemsFallsBackToSignalAndSpectrum) {
  for (const int bad : {-1, 11, 99999}) {
    Style(bad);
    EXPECT_EQ(ViewStyle, 1);
    EXPECT_EQ(Open(), (Names{"signal", "spectr"}));
    EXPECT_TRUE(Checked(mnuViewStyle, 1));
    EXPECT_EQ(GetSetting("Config", "ViewStyle"), "1");
  }
}

TEST_F(Layouts, WindowMenuArrangementsAndList) {
  Style(1);
  Trigger(mnuViewTraectoia);
  QCoreApplication::processEvents();
  // The toolbar button and the menu item arrange alike.
  ToolbarMain_ButtonClick("WinVertical");
  EXPECT_EQ(Frame("ViewTraectoria"), QRect(0, 0, 300, 600));
  EXPECT_EQ(Frame("ViewSignal"), QRect(300, 0, 300, 600));
  EXPECT_EQ(Frame("ViewSpectr"), QRect(600, 0, 300, 600));
  Trigger(mnuWindowArrange, 1);
  EXPECT_EQ(Frame("ViewTraectoria"), QRect(0, 0, 900, 200));
  EXPECT_EQ(Frame("ViewSpectr"), QRect(0, 400, 900, 200));
  ToolbarMain_ButtonClick("WinHorizont");
  EXPECT_EQ(Frame("ViewSignal"), QRect(0, 200, 900, 200));
  Trigger(mnuWindowArrange, 0);
  const QRect front = Frame("ViewTraectoria"), back = Frame("ViewSpectr");
  EXPECT_GT(front.left(), back.left());  // the front window is the last of the stack
  EXPECT_EQ(front.size(), back.size());
  EXPECT_EQ(front.left() - back.left(), front.top() - back.top());

  // The parameter bar of the signal view is filled again after arranging,
  // only while it is shown.
  int refills = 0;
  QObject owner;
  RegisterViewHook(ViewHook::SignalOutStatusBarParameter, &owner, [&](int) { ++refills; });
  SetChecked(mnuSignalStatusBarParameter, false);
  Trigger(mnuWindowArrange, 2);
  EXPECT_EQ(refills, 0);
  SetChecked(mnuSignalStatusBarParameter, true);
  Trigger(mnuWindowArrange, 2);
  EXPECT_EQ(refills, 1);

  // The Window menu lists the open windows, the active one checked.
  QMenu* menu = Action(mnuWindow)->menu<QMenu*>();
  Q_EMIT menu->aboutToShow();
  QStringList titles;
  QAction* checked = nullptr;
  for (QAction* a : menu->actions())
    if (a->property("WindowList").toBool() && !a->isSeparator()) {
      titles << a->text();
      if (a->isChecked()) checked = a;
    }
  EXPECT_EQ(titles, QStringList({"&1 ViewSpectr", "&2 ViewSignal", "&3 ViewTraectoria"}));
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(checked->text(), "&3 ViewTraectoria");
  // Choosing one activates it; the list is built anew each time.
  menu->actions()[menu->actions().size() - 2]->trigger();
  EXPECT_EQ(main->mdiArea->activeSubWindow(), Sub("ViewSignal"));
  Q_EMIT menu->aboutToShow();
  int listed = 0;
  for (QAction* a : menu->actions())
    if (a->property("WindowList").toBool() && !a->isSeparator()) ++listed;
  EXPECT_EQ(listed, 3);

  // "Закрыть все окна" closes every view.
  ToolbarMain_ButtonClick("WinClose");
  QCoreApplication::processEvents();
  EXPECT_TRUE(Open().empty());
}

TEST_F(Layouts, ViewCommandsActivateAnOpenView) {
  Trigger(mnuViewSignal);
  Trigger(mnuViewSpectr);
  QMdiSubWindow* signal = Sub("ViewSignal");
  ASSERT_NE(signal, nullptr);
  EXPECT_EQ(main->mdiArea->activeSubWindow(), Sub("ViewSpectr"));
  ToolbarMain_ButtonClick("Signal");
  EXPECT_EQ(main->mdiArea->activeSubWindow(), signal);
  EXPECT_EQ(main->mdiArea->subWindowList().size(), 2);
  EXPECT_EQ(Sub("ViewSignal"), signal);  // not loaded a second time
}
