// The window frmViewSignal on a closed-form record: load and unload, the
// layout, the drawing pass once per turn of the event loop, the information
// bar and its buttons, zoom and scroll, and the mouse by QMouseEvents.
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "core/KeyedStatusBar.h"
#include "compute/modLibrary.h"
#include "core/modViewHooks.h"
#include "model/base/modClock.h"
#include "signal_fixture.h"
#include "signalview/SignalPicture.h"

using namespace signaltest;

namespace {

// A mouse event on the picture with the buttons held after it.
void Send(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
  QCoreApplication::sendEvent(w, &e);
}
void Press(QWidget* w, QPointF p, Qt::MouseButton b = Qt::LeftButton,
           Qt::KeyboardModifiers m = Qt::NoModifier) {
  Send(w, QEvent::MouseButtonPress, p, b, b, m);
}
void Drag(QWidget* w, QPointF p, Qt::MouseButtons held = Qt::LeftButton) {
  Send(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
void Release(QWidget* w, QPointF p, Qt::MouseButton b = Qt::LeftButton) {
  Send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

// A monotonic clock the test moves by hand.
struct ManualClock {
  std::int64_t now = 1000;
  ManualClock() {
    SetMonotonicClock([this] { return now; });
  }
  ~ManualClock() { SetMonotonicClock({}); }
};

class SignalWindow : public SignalViewTest {
 protected:
  QString Panel(frmViewSignal* v, const char* key) { return v->StatusBar1->Text(QString::fromLatin1(key)); }
};

TEST_F(SignalWindow, LoadReadsTheStoredZeroLinesAndScales) {
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("ChannelYm5"), QStringLiteral("0"));
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("ChannelYm6"), QStringLiteral("abc"));
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("ChannelYm7"), QStringLiteral("-20"));
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("ChannelYm8"), QStringLiteral("2000"));
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("ChannelY8"), QStringLiteral("123"));
  SaveSetting(QStringLiteral("Channel"), QStringLiteral("ChannelY9"), QStringLiteral("x"));
  frmViewSignal* v = Open();
  EXPECT_TRUE(ViewSignalLoaded);
  EXPECT_EQ(v->property("Tag").toString(), QStringLiteral("ViewSignal"));
  EXPECT_EQ(v->windowTitle(), QStringLiteral("Сигнал"));
  EXPECT_EQ(ChannelYm(5), kNoScale);
  EXPECT_EQ(ChannelYm(6), kNoScale);
  EXPECT_EQ(ChannelYm(7), kNoScale);
  EXPECT_EQ(ChannelYm(8), 2000);
  EXPECT_EQ(ChannelY(8), 123);
  EXPECT_EQ(ChannelY(9), kNoZeroLine);
  EXPECT_EQ(ChannelY(10), kNoZeroLine);
  ChannelY(8) = 321;
  CloseSignalView();
  EXPECT_FALSE(ViewSignalLoaded);
  EXPECT_FALSE(HasViewHook(ViewHook::SignalBuildSignal));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("ChannelY8")), QStringLiteral("321"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("ChannelYm6")), QStringLiteral("-1"));
}

TEST_F(SignalWindow, FirstPassPlacesZeroLinesInTheMiddle) {
  AutoY0 = false;
  frmViewSignal* v = Open();
  const std::int32_t middle = signalgeo::Nearest(v->State().PictureHeight / 2.0);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(ChannelY(n), middle) << n;
  // A scale nobody chose is the automatic one.
  for (int n = 1; n <= 3; ++n) EXPECT_GT(ChannelYm(n), 0) << n;
  EXPECT_EQ(ChannelY(4), kNoZeroLine);
}

TEST_F(SignalWindow, Layout) {
  frmViewSignal* v = Open(700, 450);
  // The three options on: parameter bar above, controls right and below,
  // information bar at the bottom.
  EXPECT_EQ(v->pctSignal->y(), v->StatusBarParameter->height() + 1);
  EXPECT_EQ(v->pctSignal->width(), 700 - v->VScroll1->width());
  EXPECT_EQ(v->pctSignal->height(),
            450 - v->StatusBarParameter->height() - 1 - v->HScroll1->height() - v->StatusBar1->height());
  EXPECT_EQ(v->HScroll1->y(), v->pctSignal->y() + v->pctSignal->height());
  EXPECT_EQ(v->VScroll1->x(), v->pctSignal->width());
  EXPECT_EQ(v->State().PictureWidth, v->pctSignal->width());
  // All three off: the picture fills the window, no control shows.
  SetChecked(mnuSignalStatusBarParameter, false);
  SetChecked(mnuSignalControl, false);
  SetChecked(mnuSignalStatusBar, false);
  v->FormResize();
  EXPECT_EQ(v->pctSignal->geometry(), QRect(0, 0, 700, 450));
  for (QWidget* w : {static_cast<QWidget*>(v->SliderH), static_cast<QWidget*>(v->HScroll1),
                     static_cast<QWidget*>(v->VScroll1), static_cast<QWidget*>(v->StatusBar1),
                     static_cast<QWidget*>(v->StatusBarParameter)})
    EXPECT_FALSE(w->isVisible());
}

TEST_F(SignalWindow, TenBuildsOnePass) {
  frmViewSignal* v = Open();
  Settle();
  const int passes = v->PassCount();
  const int paints = v->pctSignal->PaintCount();
  for (int i = 0; i < 10; ++i) v->BuildSignal();
  // The state a pass leaves is there at once ...
  EXPECT_GT(v->State().PixelsPerSample, 0.0);
  EXPECT_GT(v->State().ActivePixelScale, 0.0);
  EXPECT_EQ(v->PassCount(), passes);
  // ... the pixels once, at the next turn of the event loop.
  Settle();
  EXPECT_EQ(v->PassCount(), passes + 1);
  EXPECT_EQ(v->pctSignal->PaintCount(), paints + 1);
  Settle();
  EXPECT_EQ(v->PassCount(), passes + 1);
  EXPECT_EQ(v->pctSignal->PaintCount(), paints + 1);
}

TEST_F(SignalWindow, PhaseMarkSearchIsReused) {
  ChannelType(3) = 3;  // a phase marker
  frmViewSignal* v = Open();
  int calls = 0;
  SetExportCallObserver([&calls](const char* name) { calls += std::string(name) == "Otmetchick"; });
  v->BuildSignal();
  v->BuildSignal();
  EXPECT_EQ(calls, 0);  // nothing the search reads has changed since the first pass
  SelectBegin = 100;
  SelectEnd = 200;
  v->BuildSignal();
  EXPECT_EQ(calls, 1);
  SetExportCallObserver({});
  EXPECT_FALSE(RotationText.isEmpty());
}

TEST_F(SignalWindow, InformationBar) {
  frmViewSignal* v = Open();
  ChannelYm(1) = 20000;
  ChannelY(1) = v->State().PictureHeight / 2;
  v->OutInfoToStatusBar();
  EXPECT_EQ(Panel(v, "Dimension"), QStringLiteral("Размерность: 20 В "));
  EXPECT_EQ(Panel(v, "Scale"), QStringLiteral("Масштаб: 1:1 "));
  EXPECT_EQ(Panel(v, "Window"), QStringLiteral("W: 0:00:00 - 0:00:04.095 "));
  EXPECT_EQ(Panel(v, "Center"), QStringLiteral("F: 0:00:00 "));
  EXPECT_EQ(Panel(v, "Cursor"), QStringLiteral("Курсор: отключен "));
  EXPECT_EQ(Panel(v, "Level"), QStringLiteral("V: - "));
  EXPECT_FALSE(v->StatusBar1->PanelEnabled(QStringLiteral("Level")));
  EXPECT_EQ(Panel(v, "Select"), QStringLiteral("S: - "));
  EXPECT_EQ(Panel(v, "SelectLen"), QStringLiteral("L: - "));
  EXPECT_FALSE(v->StatusBar1->PanelEnabled(QStringLiteral("Select")));
  EXPECT_EQ(Panel(v, "Y0"), QStringLiteral("Y0: 0% "));
  EXPECT_EQ(Panel(v, "SignalDataN"), QStringLiteral("N: 4096 "));
  EXPECT_EQ(Panel(v, "BeginPoint"), QStringLiteral("BP: - "));
  EXPECT_FALSE(Enabled(mnuSignalBeginPoint));
  EXPECT_FALSE(v->StatusBar1->PanelVisible(QStringLiteral("Function")));
  // A runout channel without the offset and the filter shows its begin point.
  ChannelType(1) = 0;
  ChannelKS(1) = 80;
  ChannelKu(1) = 2.0f;
  AccountOffset = false;
  v->OutInfoToStatusBar();
  EXPECT_EQ(Panel(v, "BeginPoint"), QStringLiteral("BP: 50 мкм "));
  EXPECT_TRUE(v->StatusBar1->PanelEnabled(QStringLiteral("BeginPoint")));
  AccountOffset = true;
  v->OutInfoToStatusBar();
  EXPECT_EQ(Panel(v, "BeginPoint"), QStringLiteral("BP: - "));
}

TEST_F(SignalWindow, SelectionLengthIsAPlainDuration) {
  frmViewSignal* v = Open();
  SelectBegin = 1001;
  SelectEnd = 3001;
  v->State().SelectFrom = 1001;
  v->State().SelectTo = 3001;
  // A continuous recording's block and the clock do not move a length.
  ModeRec = 0;
  FreqADC = 4000;
  ChannelsOnCount = 4;
  SolidBlockCurrent = 3;
  ViewRealTime = true;
  RecordDateTime = 45000.5;
  v->OutInfoToStatusBar();
  EXPECT_EQ(Panel(v, "SelectLen"), QStringLiteral("L: 0:00:02 "));
  EXPECT_TRUE(v->StatusBar1->PanelEnabled(QStringLiteral("SelectLen")));
  ViewRealTime = false;
  ModeRec = 1;
  v->OutInfoToStatusBar();
  EXPECT_EQ(Panel(v, "Select"), QStringLiteral("S: 0:00:01 - 0:00:03 "));
}

TEST_F(SignalWindow, PanelButtons) {
  frmViewSignal* v = Open();
  SignalViewState& s = v->State();
  const std::int32_t h = s.PictureHeight;
  ChannelY(1) = signalgeo::ZeroLineMiddle(h);
  // Y0: middle, bottom, top, middle; with Shift every shown channel follows.
  const std::int32_t want[] = {h, 0, signalgeo::ZeroLineMiddle(h)};
  for (const std::int32_t y : want) {
    v->StatusBar1_MouseDown(1, 0);
    v->StatusBar1_PanelClick(QStringLiteral("Y0"));
    EXPECT_EQ(ChannelY(1), y);
  }
  ChannelY(2) = 7;
  v->StatusBar1_MouseDown(1, 1);
  v->StatusBar1_PanelClick(QStringLiteral("Y0"));
  EXPECT_EQ(ChannelY(1), h);
  EXPECT_EQ(ChannelY(2), h);
  EXPECT_EQ(ChannelY(3), h);
  // Dimension: at the automatic position a left click does nothing, a right
  // click takes the first step.
  ASSERT_EQ(s.SliderV.Value, -1);
  v->StatusBar1_MouseDown(1, 0);
  v->StatusBar1_PanelClick(QStringLiteral("Dimension"));
  EXPECT_EQ(s.SliderV.Value, -1);
  v->StatusBar1_MouseDown(2, 0);
  v->StatusBar1_PanelClick(QStringLiteral("Dimension"));
  EXPECT_EQ(s.SliderV.Value, 0);
  EXPECT_EQ(ChannelYm(1), 10);
  EXPECT_EQ(v->SliderV->value(), 0);
  // Scale: at zoom 0 a left click does nothing, a right one zooms in.
  v->StatusBar1_MouseDown(1, 0);
  v->StatusBar1_PanelClick(QStringLiteral("Scale"));
  EXPECT_EQ(s.SliderH.Value, 0);
  v->StatusBar1_MouseDown(2, 0);
  v->StatusBar1_PanelClick(QStringLiteral("Scale"));
  EXPECT_EQ(s.SliderH.Value, 1);
  EXPECT_EQ(ViewEnd - ViewBegin + 1, 2048);
  // Cursor: off -> free -> tied -> off.
  const int free[] = {1, 0, 0}, tied[] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    v->StatusBar1_PanelClick(QStringLiteral("Cursor"));
    EXPECT_EQ(Checked(mnuSignalCursor, 0), free[i] != 0) << i;
    EXPECT_EQ(Checked(mnuSignalCursor, 1), tied[i] != 0) << i;
  }
}

TEST_F(SignalWindow, ZoomButtonsAndScroll) {
  frmViewSignal* v = Open();
  SignalViewState& s = v->State();
  EXPECT_EQ(s.SliderH.Max, 11);  // 4096 frames
  for (int i = 0; i < 15; ++i) v->pctSliderHPlus_Click();
  EXPECT_EQ(s.SliderH.Value, 11);
  EXPECT_EQ(v->SliderH->value(), 11);
  EXPECT_EQ(ViewEnd - ViewBegin + 1, 2);
  v->pctSliderHMinus_Click();
  EXPECT_EQ(s.SliderH.Value, 10);
  // The scroll bar places the window.
  v->SliderH->setValue(2);
  EXPECT_EQ(ViewEnd - ViewBegin + 1, 1024);
  v->HScroll1->setValue(v->HScroll1->maximum());
  EXPECT_EQ(ViewEnd, 4096);
  v->HScroll1->setValue(1);
  EXPECT_EQ(ViewBegin, 1);
  // The scale buttons: plus at the automatic position stays there.
  v->pctSliderVPlus_Click();
  EXPECT_EQ(s.SliderV.Value, -1);
  v->pctSliderVMinus_Click();
  EXPECT_EQ(s.SliderV.Value, 0);
  EXPECT_EQ(ChannelYm(1), 10);
  // The zero-line bar moves the active channel's zero line.
  v->VScroll1->setValue(33);
  EXPECT_EQ(ChannelY(1), 33);
}

TEST_F(SignalWindow, FreeAndTiedReadOuts) {
  frmViewSignal* v = Open();
  SignalViewState& s = v->State();
  ChannelYm(1) = 1000;
  ChannelY(1) = 200;
  v->BuildSignal();
  s.ActivePixelScale = 0.5;
  SetRadio(mnuSignalCursor, 0);
  // Before the mouse has placed the cursor there is no moment to show.
  s.CursorSample = 0;
  v->OutInfoToStatusBar();
  EXPECT_EQ(Panel(v, "Cursor"), QStringLiteral("Курсор: свободный (-) "));
  v->pctSignal_MouseMove(0, 0, 100, 150);
  EXPECT_EQ(s.LevelText, QStringLiteral("100 мВ"));
  EXPECT_TRUE(Panel(v, "Cursor").startsWith(QStringLiteral("Курсор: свободный (0:00:")));
  EXPECT_EQ(v->pctSignal->CrossHair(), QPoint(100, 150));
  v->pctSignal_MouseMove(0, 0, 100, 250);
  EXPECT_EQ(s.LevelText, QStringLiteral("-100 мВ"));
  v->pctSignal_MouseMove(0, 0, 100, 149.4f);  // 101.2: the floor
  EXPECT_EQ(s.LevelText, QStringLiteral("101 мВ"));
  EXPECT_EQ(Panel(v, "Level"), QStringLiteral("V: 101 мВ "));
  // Tied: the channel's value at the cursor sample, the cross-hair on the
  // trace. Channel 2 holds 800 codes, 1000 mV.
  ActiveChannel = 2;
  ChannelY(2) = 300;
  ChannelYm(2) = 1000;
  v->BuildSignal();
  SetRadio(mnuSignalCursor, 1);
  v->pctSignal_MouseMove(0, 0, 40, 10);
  EXPECT_EQ(s.LevelText, QStringLiteral("1 000 мВ"));
  EXPECT_EQ(s.CrossY, signalgeo::Nearest(300 - 1000 * s.ActivePixelScale));
  // The last column of a whole-record window: the last frame, not beyond.
  v->pctSignal_MouseMove(0, 0, static_cast<float>(s.PictureWidth), 10);
  EXPECT_EQ(s.CursorSample, 4096);
  EXPECT_TRUE(Panel(v, "Cursor").startsWith(QStringLiteral("Курсор: привязанный (0:00:04.095")));
}

TEST_F(SignalWindow, CursorReadOutsStayWholeInAHalfScreenWindow) {
  // 640 pixels: the signal window beside another on a 1280 pixel screen.
  // The bar's texts need about twice that: every text stays whole, in more
  // rows (the window lays itself out again once the texts have grown).
  frmViewSignal* v = Open(640, 400);
  SignalViewState& s = v->State();
  ChannelYm(1) = 1000;
  ChannelY(1) = 200;
  SelectBegin = 1001;
  SelectEnd = 3001;
  s.SelectFrom = 1001;
  s.SelectTo = 3001;
  v->BuildSignal();
  s.ActivePixelScale = 0.5;
  SetRadio(mnuSignalCursor, 0);
  v->pctSignal_MouseMove(0, 0, 100, 149.4f);
  QCoreApplication::processEvents();
  KeyedStatusBar* bar = v->StatusBar1;
  ASSERT_EQ(bar->width(), 640);
  EXPECT_GT(bar->sizeHint().width(), 900);
  for (const char* key : {"Cursor", "Level"}) {
    SCOPED_TRACE(key);
    const QLabel* label = bar->Panel(QString::fromLatin1(key));
    EXPECT_EQ(label->text(), bar->Text(QString::fromLatin1(key)));
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_LE(label->geometry().right(), bar->width());
    EXPECT_TRUE(label->isVisible());
  }
  EXPECT_EQ(Panel(v, "Level"), QStringLiteral("V: 101 мВ "));
  // Every other panel is whole too, inside the bar: the bar takes more
  // rows, and the picture ends above it.
  for (const char* key :
       {"Dimension", "Scale", "Window", "Center", "Select", "SelectLen", "Y0", "BeginPoint", "SignalDataN"}) {
    SCOPED_TRACE(key);
    const QLabel* label = bar->Panel(QString::fromLatin1(key));
    EXPECT_TRUE(bar->rect().contains(label->geometry()));
    EXPECT_EQ(label->text(), bar->Text(QString::fromLatin1(key)));
  }
  EXPECT_GE(bar->Rows(), 2);
  EXPECT_EQ(bar->height(), bar->heightForWidth(640));
  EXPECT_LE(v->pctSignal->geometry().bottom(), bar->y());
}

TEST_F(SignalWindow, SelectionByMouse) {
  frmViewSignal* v = Open();
  SignalViewState& s = v->State();
  SetRadio(mnuSignalCursor, 0);
  v->SetTypeMouseCursor();
  const int w = s.PictureWidth;
  const double n = 4096;
  Drag(v->pctSignal, QPointF(100, 50), Qt::NoButton);  // the cross-hair: the anchor
  Press(v->pctSignal, QPointF(100, 50));
  EXPECT_EQ(SelectBegin, 0);
  Drag(v->pctSignal, QPointF(250, 60));
  EXPECT_EQ(SelectBegin, signalgeo::Nearest(100 * n / w + 1));
  EXPECT_EQ(SelectEnd, signalgeo::Nearest(250 * n / w + 1));
  EXPECT_EQ(s.CenterSample, signalgeo::Nearest((SelectBegin + SelectEnd) / 2.0));
  EXPECT_TRUE(v->pctSignal->BandShown());
  EXPECT_EQ(v->pctSignal->Anchor(), 100);
  EXPECT_TRUE(Enabled(mnuSignalDelete) || !Served(mnuSignalDelete));
  EXPECT_TRUE(v->StatusBar1->PanelEnabled(QStringLiteral("Select")));
  // Backwards past the left edge: ordered and clamped to the window.
  Drag(v->pctSignal, QPointF(-30, 60));
  EXPECT_EQ(SelectBegin, 1);
  EXPECT_EQ(SelectEnd, signalgeo::Nearest(100 * n / w + 1));
  Release(v->pctSignal, QPointF(-30, 60));
  EXPECT_EQ(v->pctSignal->Anchor(), -1);
  EXPECT_EQ(s.DownX, -1);
  EXPECT_FALSE(v->TimerScroll->isActive());  // no kinetic scroll in a cursor mode
  Settle();
  EXPECT_TRUE(v->pctSignal->BandShown());
  // A new press in a cursor mode clears the selection.
  Press(v->pctSignal, QPointF(10, 10));
  EXPECT_EQ(SelectBegin, 0);
  EXPECT_FALSE(v->pctSignal->BandShown());
  Release(v->pctSignal, QPointF(10, 10));
}

TEST_F(SignalWindow, HandDragAndKineticScroll) {
  ManualClock clock;
  frmViewSignal* v = Open();
  SignalViewState& s = v->State();
  v->SliderH->setValue(3);  // 512 frames across the picture
  Settle();
  const std::int32_t before = s.HScroll1.Value;
  const std::int32_t zero = ChannelY(1);
  // Drag left by 100 pixels and down by 30: the window moves right, the
  // zero line down.
  Press(v->pctSignal, QPointF(300, 100));
  EXPECT_EQ(v->pctSignal->cursor().shape(), Qt::ClosedHandCursor);
  clock.now += 500;
  Drag(v->pctSignal, QPointF(200, 100));
  EXPECT_EQ(s.HScroll1.Value, signalgeo::Nearest(before + 100 / s.PixelsPerSample));
  Drag(v->pctSignal, QPointF(200, 130));
  EXPECT_EQ(ChannelY(1), zero + 30);
  Release(v->pctSignal, QPointF(200, 130));
  EXPECT_FALSE(v->TimerScroll->isActive());  // a slow release
  EXPECT_EQ(v->pctSignal->cursor().shape(), Qt::OpenHandCursor);
  // A quick release carries on by the distance dragged, per tick.
  const std::int32_t at = s.HScroll1.Value;
  Press(v->pctSignal, QPointF(300, 100));
  clock.now += 120;
  Release(v->pctSignal, QPointF(280, 100));
  EXPECT_TRUE(v->TimerScroll->isActive());
  EXPECT_EQ(v->TimerScroll->interval(), 16);
  EXPECT_EQ(s.DragSpeed, 20);
  v->TimerScroll_Timer();
  EXPECT_EQ(s.HScroll1.Value, at + 20);
  v->TimerScroll_Timer();
  EXPECT_EQ(s.HScroll1.Value, at + 40);
  EXPECT_EQ(ViewBegin, s.HScroll1.Value);
  // It stops when acquisition runs.
  SetChecked(mnuFileRecord, true);
  v->TimerScroll_Timer();
  EXPECT_FALSE(v->TimerScroll->isActive());
  EXPECT_EQ(s.HScroll1.Value, at + 40);
  SetChecked(mnuFileRecord, false);
  // ... and before it would reach an end.
  Press(v->pctSignal, QPointF(300, 100));
  clock.now += 10;
  Release(v->pctSignal, QPointF(300 - 5000, 100));
  v->TimerScroll_Timer();
  EXPECT_FALSE(v->TimerScroll->isActive());
}

TEST_F(SignalWindow, AStillQuickClickStartsNoKineticScroll) {
  ManualClock clock;
  frmViewSignal* v = Open();
  SignalViewState& s = v->State();
  v->SliderH->setValue(3);
  v->HScroll1->setValue(v->HScroll1->maximum() / 2);  // away from both ends
  Settle();
  const std::int32_t at = s.HScroll1.Value;
  Press(v->pctSignal, QPointF(300, 100));
  clock.now += 50;
  Release(v->pctSignal, QPointF(300, 100));
  Settle();
  EXPECT_FALSE(v->TimerScroll->isActive());
  // Ticks of the timer that come anyway change nothing and draw nothing.
  const int passes = v->PassCount();
  for (int i = 0; i < 10; ++i) {
    v->TimerScroll_Timer();
    Settle();
  }
  EXPECT_EQ(v->PassCount(), passes);
  EXPECT_EQ(s.HScroll1.Value, at);
  EXPECT_FALSE(v->TimerScroll->isActive());
}

TEST_F(SignalWindow, ChannelPickInOverlayMode) {
  // Channels 2 and 3 as flat lines three rows apart: a point below both
  // sees as many pixels of each; the lower channel number wins.
  ResetModel(3);
  WriteRecord(4096, 1000, 3, [](int, std::int32_t) -> std::int16_t { return 0; });
  frmViewSignal* v = Open();
  ChannelYm(2) = ChannelYm(3) = 1000;
  ChannelY(1) = 20;
  ChannelY(2) = 100;
  ChannelY(3) = 103;
  SetChecked(mnuSignalLineZero, false);
  SetChecked(mnuSignalScaleY1, false);
  SetChecked(mnuSignalScaleX, false);
  v->BuildSignal();
  Imposition = true;
  Press(v->pctSignal, QPointF(200, 110));
  EXPECT_EQ(ActiveChannel, 2);
  Release(v->pctSignal, QPointF(200, 110));
  // On plain background the active channel stays; when that one is not
  // shown, the pick finds no channel and the active channel stays too.
  ActiveChannel = 5;
  Press(v->pctSignal, QPointF(300, 300));
  EXPECT_EQ(ActiveChannel, 5);
  EXPECT_EQ(v->DetectNumberChannelOnSignal(300, 300), 0);
  Release(v->pctSignal, QPointF(300, 300));
  Imposition = false;
}

TEST_F(SignalWindow, HooksOfTheRefreshAndTheFileOpen) {
  frmViewSignal* v = Open();
  for (const ViewHook h :
       {ViewHook::SignalSetMaxValueMas, ViewHook::SignalAccountChannelY0, ViewHook::SignalBuildSignal,
        ViewHook::SignalFormResize, ViewHook::SignalSetTypeMouseCursor, ViewHook::SignalDrawBackground,
        ViewHook::SignalWholeRecord, ViewHook::SignalSliderHZero})
    EXPECT_TRUE(HasViewHook(h)) << static_cast<int>(h);
  v->SliderH->setValue(4);
  EXPECT_EQ(ViewEnd - ViewBegin + 1, 256);
  CallViewHook(ViewHook::SignalWholeRecord);
  EXPECT_EQ(v->State().SliderH.Value, 0);
  EXPECT_EQ(v->SliderH->value(), 0);
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, 4096);
  // A shorter record: the zoom limit follows and a deeper zoom comes down.
  v->SliderH->setValue(11);
  WriteRecord(1000, 1000, 3, [](int, std::int32_t) -> std::int16_t { return 5; });
  CallViewHook(ViewHook::SignalSetMaxValueMas);
  EXPECT_EQ(v->State().SliderH.Max, 9);
  EXPECT_EQ(v->State().SliderH.Value, 9);
  EXPECT_LE(ViewEnd, 1000);
}

}  // namespace
