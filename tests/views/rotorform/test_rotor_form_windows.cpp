// The three rotor-form windows in the main window: opening from the View
// menu after the computation, the shared frame (panels, selector, scale bar,
// error display, layout, pop-up, copy) and the refresh step.
#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "core/modDialogs.h"
#include "core/modRefresh.h"
#include "mainwindow/main_fixture.h"
#include "rotor_fixture.h"
#include "views/rotorform/FormaRotorReport.h"
#include "views/rotorform/frmSetupFormaRotorSpicaView.h"
#include "views/rotorform/frmViewConsole.h"
#include "views/rotorform/frmViewFormaRotor.h"
#include "views/rotorform/frmViewFormaRotorDiagram.h"
#include "views/rotorform/frmViewFormaRotorSpectr.h"
#include "views/rotorform/modRotorFormCommands.h"

using namespace rotortest;

namespace {

const QColor kGreen(0, 255, 0), kCyan(0, 255, 255), kGridColor(0x3F, 0x3F, 0x3F);

int Count(const QImage& img, const QColor& c) { return drawing::CountColor(img, img.rect(), c); }

class RotorWindows : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    drawing::UsePinnedFont();
    MainWindowTest::SetUp();
    InstallRotorFormCommands();
    ResetRotorModel();
    // The marks as a first start leaves them (they outlive a test).
    SetRadio(mnuFormaView, 1);
    SetRadio(mnuDiagramaViewType, 1);
    SetRadio(mnuDiagramaView, 1);
    for (const CommandId id : {mnuFormaViewColor, mnuFormaViewScale_STO, mnuFormaViewScale_GOST,
                               mnuFormaValue, mnuDiagramaViewColor, mnuDiagramaViewScale_STO,
                               mnuDiagramaViewScale_GOST, mnuDiagramaValue, mnuSpectrFormsValue})
      SetChecked(id, false);
  }
  // The three windows after the View menu's computation over the record
  // with pole 12 raised by 10 %.
  void OpenAll() {
    ASSERT_EQ(ComputeRaisedPole(1.1), 0);
    RefreshToolbarMainMenu();
    Trigger(mnuViewFormaRotor);
    Trigger(mnuViewFormaRotorDiagram);
    Trigger(mnuViewFormaRotorSpectr);
    ASSERT_TRUE(ViewFormaRotorLoaded && ViewFormaRotorDiagramLoaded && ViewFormaRotorSpectrLoaded);
    QCoreApplication::processEvents();
  }
  static std::vector<FormaRotorFrame*> Frames() {
    return {frmViewFormaRotor::Instance(), frmViewFormaRotorDiagram::Instance(),
            frmViewFormaRotorSpectr::Instance()};
  }
  static QString Panel(FormaRotorFrame* w, const char* key) {
    return w->StatusBar->Text(QString::fromLatin1(key));
  }
  void TearDown() override {
    frmViewFormaRotor::Unload();
    frmViewFormaRotorDiagram::Unload();
    frmViewFormaRotorSpectr::Unload();
    frmCopy::Unload();
    QCoreApplication::processEvents();
    MainWindowTest::TearDown();
  }
};

}  // namespace

TEST_F(RotorWindows, ViewMenuComputesFirstAndOpensOnlyOnSuccess) {
  // Without a phase marker the computation fails and nothing opens.
  ASSERT_EQ(ComputeRaisedPole(1.1), 0);
  RefreshToolbarMainMenu();
  ASSERT_TRUE(Enabled(mnuViewFormaRotor));
  ChannelType(rotorrecord::kMarker) = 0;  // no phase marker left
  Trigger(mnuViewFormaRotorSpectr);
  EXPECT_FALSE(ViewFormaRotorSpectrLoaded);

  ChannelType(rotorrecord::kMarker) = rotorrecord::kMarkerType;
  Polus = 72;
  Trigger(mnuViewFormaRotor);
  ASSERT_TRUE(ViewFormaRotorLoaded);
  EXPECT_EQ(Polus, 12);  // computed
  frmViewFormaRotor* w = frmViewFormaRotor::Instance();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Форма ротора"));
  EXPECT_EQ(Host().ActiveViewTag(), QStringLiteral("ViewFormaRotor"));
  EXPECT_EQ(w->HScroll->maximum(), 4);
  EXPECT_EQ(Panel(w, "Form"), QStringLiteral("Средняя форма"));
  EXPECT_EQ(Panel(w, "NobForm"), QStringLiteral("50,00 об/мин"));  // 1,200 frames a turn at 1,000 Hz
  // The toolbar button opens the others; the tags name them to File > Copy.
  Trigger(tbFormaRotorDiagram);
  Trigger(mnuViewFormaRotorSpectr);
  EXPECT_EQ(frmViewFormaRotorDiagram::Instance()->property("Tag").toString(),
            QStringLiteral("ViewFormaRotorDiagram"));
  EXPECT_EQ(Host().ActiveViewTag(), QStringLiteral("ViewFormaRotorSpectr"));
  EXPECT_EQ(frmViewFormaRotorSpectr::Instance()->VScroll, nullptr);
}

TEST_F(RotorWindows, PanelsFollowTheSelectorAlsoWhileDragged) {
  OpenAll();
  FormaRotorDistortion(12) = 1234.5;
  FormaRotorSpeed(12) = 136.25;
  for (FormaRotorFrame* w : Frames()) {
    FormaRotorCount = 150;  // more forms than the arrays hold
    w->InitData();
    EXPECT_EQ(w->HScroll->maximum(), 150);
    w->HScroll->setSliderDown(true);  // the thumb is held
    w->HScroll->setSliderPosition(12);
    EXPECT_EQ(w->State().form, 12);
    EXPECT_EQ(Panel(w, "Form"), QStringLiteral("Форма №12"));
    EXPECT_EQ(Panel(w, "PrPi"), QStringLiteral("1\u00A0234,50%"));
    EXPECT_EQ(Panel(w, "NobForm"), QStringLiteral("136,25 об/мин"));
    w->HScroll->setSliderPosition(120);
    w->HScroll->setSliderDown(false);
    EXPECT_EQ(Panel(w, "Form"), QStringLiteral("Форма №120"));
    EXPECT_EQ(Panel(w, "PrPi"), QStringLiteral("-"));
    EXPECT_EQ(Panel(w, "NobForm"), QStringLiteral("-"));
    // No form colour is drawn for a form the arrays do not hold.
    const QImage img = w->picture->Buffer();
    EXPECT_EQ(Count(img, kGreen) + Count(img, kCyan) + Count(img, QColor(255, 255, 0)), 0)
        << w->objectName().toStdString();
    // A new computation goes back to the average form.
    FormaRotorCount = 0;
    w->InitData();
    EXPECT_EQ(w->HScroll->value(), 0);
    EXPECT_EQ(w->HScroll->maximum(), 0);
    EXPECT_EQ(Panel(w, "Form"), QStringLiteral("Средняя форма"));
  }
}

TEST_F(RotorWindows, FailedComputationShowsTheErrorUntilTheNextSuccess) {
  OpenAll();
  for (FormaRotorFrame* w : Frames()) w->HScroll->setValue(2);
  ChannelType(rotorrecord::kMarker) = 0;
  AccountAllAndRefresh(1);
  for (FormaRotorFrame* w : Frames()) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_EQ(Panel(w, "Form"), QStringLiteral("Ошибка"));
    EXPECT_EQ(Panel(w, "PrPi"), QStringLiteral("№1"));
    EXPECT_EQ(Panel(w, "NobForm"), QStringLiteral("Не данные формы ротора"));
    EXPECT_FALSE(w->HScroll->isEnabled());
    if (w->VScroll) {
      EXPECT_FALSE(w->VScroll->isEnabled());
    }
    // Only the background: no frame, no grid.
    EXPECT_EQ(Count(w->picture->Buffer(), kGridColor), 0);
  }
  // A redraw draws from the arrays as they stand and enables the scale bar;
  // the selector waits for a computation.
  frmViewFormaRotor::Instance()->BuildFormaRotor();
  EXPECT_TRUE(frmViewFormaRotor::Instance()->VScroll->isEnabled());
  EXPECT_FALSE(frmViewFormaRotor::Instance()->HScroll->isEnabled());

  ChannelType(rotorrecord::kMarker) = rotorrecord::kMarkerType;
  AccountAllAndRefresh(1);
  for (FormaRotorFrame* w : Frames()) {
    EXPECT_TRUE(w->HScroll->isEnabled());
    EXPECT_EQ(w->HScroll->value(), 0);
    EXPECT_EQ(Panel(w, "Form"), QStringLiteral("Средняя форма"));
    EXPECT_GT(Count(w->picture->Buffer(), kGridColor), 0);
  }
}

// A 72-pole record whose mark falls on the coil's zero crossing, with noise,
// gives 72 poles; one whose two revolutions give different counts (a pole
// pair's EMF missing in the second) has no count most revolutions agree on:
// it leaves the record's pole count as it was, and says so: a box from the
// View menu, the reason in the open windows' status bars on a refresh. Of
// four revolutions with one so spoilt, the three that agree give the form
// and the count, and the bar says one was left out; a pole too weak for the
// count shows the form, leaves the pole count as it was and says why.
TEST_F(RotorWindows, PoleCountsThatDifferBetweenRevolutionsLeaveThePolesAndSaySo) {
  using rotorrecord::PoleRecord;
  constexpr std::int32_t kCrossing = 1000, kRevolution = 7200;
  auto spoil = [](rotorrecord::RotorRecord& rec) {
    for (std::int32_t f = kCrossing + kRevolution + 2000; f < kCrossing + kRevolution + 2200; ++f)
      rec.at(f, rotorrecord::kCoil) = 0;
  };
  const rotorrecord::RotorRecord onCrossing = PoleRecord(72, 100, 4, kCrossing, kCrossing, 10.0, 7);
  rotorrecord::RotorRecord spoiled = PoleRecord(72, 100, 2, kCrossing, kCrossing, 10.0, 7);
  spoil(spoiled);
  rotorrecord::RotorRecord oneSpoiled = PoleRecord(72, 100, 4, kCrossing, kCrossing, 10.0, 7);
  spoil(oneSpoiled);
  rotorrecord::RotorRecord weak = PoleRecord(72, 100, 4, kCrossing, kCrossing, 10.0, 7);
  for (std::int32_t f = kCrossing; f < weak.frames; ++f)
    if ((f - kCrossing) / 100 % 72 == 5)
      weak.at(f, rotorrecord::kCoil) = static_cast<std::int16_t>(weak.at(f, rotorrecord::kCoil) / 5);
  dialogs::Script::ClearShown();

  LoadRotorRecord(spoiled);
  Polus = 60;
  RefreshToolbarMainMenu();
  Trigger(mnuViewFormaRotor);
  EXPECT_FALSE(ViewFormaRotorLoaded);
  EXPECT_EQ(Polus, 60);
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  const dialogs::Shown box = dialogs::Script::ShownDialogs()[0];
  EXPECT_TRUE(box.text.contains(QStringLiteral("в большинстве оборотов"))) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(QStringLiteral("оставлено прежним: 60"))) << box.text.toStdString();
  EXPECT_EQ(box.icon(), vbExclamation);

  LoadRotorRecord(onCrossing);
  Trigger(mnuViewFormaRotor);
  ASSERT_TRUE(ViewFormaRotorLoaded);
  EXPECT_EQ(Polus, 72);
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  frmViewFormaRotor* w = frmViewFormaRotor::Instance();
  EXPECT_EQ(Panel(w, "Poles"), QStringLiteral("Полюсов: 72"));

  Polus = 60;
  LoadRotorRecord(spoiled);
  AccountAllAndRefresh(1);
  EXPECT_EQ(Polus, 60);
  EXPECT_EQ(Panel(w, "Form"), QStringLiteral("Ошибка"));
  EXPECT_EQ(Panel(w, "NobForm"), QStringLiteral("Число полюсов различно по оборотам"));
  EXPECT_FALSE(w->HScroll->isEnabled());

  LoadRotorRecord(oneSpoiled);
  AccountAllAndRefresh(1);
  EXPECT_EQ(Polus, 72);
  EXPECT_EQ(FormaRotorCount, 3);
  EXPECT_TRUE(w->HScroll->isEnabled());
  EXPECT_EQ(Panel(w, "Poles"), QStringLiteral("Полюсов: 72; не учтено оборотов с другим числом полюсов: 1"));

  Polus = 60;
  LoadRotorRecord(weak);
  AccountAllAndRefresh(1);
  EXPECT_EQ(Polus, 60);
  EXPECT_EQ(FormaRotorCount, 4);
  EXPECT_EQ(FormaRotorPoles, 72);
  EXPECT_TRUE(w->HScroll->isEnabled());
  EXPECT_TRUE(Panel(w, "Poles").startsWith(QStringLiteral("Число полюсов не определено")))
      << Panel(w, "Poles").toStdString();
}

TEST_F(RotorWindows, LayoutFollowsTheWindow) {
  OpenAll();
  for (FormaRotorFrame* w : Frames()) {
    SCOPED_TRACE(w->objectName().toStdString());
    QMdiSubWindow* sub = main->SubWindowOf(w);
    sub->resize(600, 450);
    QCoreApplication::processEvents();
    const int vs = w->VScroll ? w->VScroll->width() : 0;
    const int hs = w->HScroll->height();
    const int bar = w->StatusBar->height();
    EXPECT_EQ(w->picture->geometry(), QRect(0, 0, w->width() - vs, w->height() - hs - bar));
    EXPECT_EQ(w->HScroll->geometry(), QRect(0, w->picture->height(), w->picture->width(), hs));
    if (w->VScroll) {
      EXPECT_EQ(w->VScroll->geometry(), QRect(w->picture->width(), 0, vs, w->picture->height()));
    }
    EXPECT_EQ(w->State().size, w->picture->size());
    // Too low for the scroll bar and the status bar: the picture keeps its height.
    const int kept = w->picture->height();
    w->resize(500, hs + bar - 5);
    EXPECT_EQ(w->picture->height(), kept);
    EXPECT_EQ(w->picture->width(), 500 - vs);
    EXPECT_EQ(w->HScroll->y(), kept);
  }
}

// A bar that takes another row moves its window's contents up, and gives
// them the row back when it shrinks again: the three windows and the
// console (a read-out panel put on each bar grows and shrinks).
TEST_F(RotorWindows, ABarThatGrowsARowLaysItsWindowOutAgain) {
  OpenAll();
  Trigger(mnuFormaConsole);
  ASSERT_TRUE(ViewConsoleLoaded);
  frmViewConsole* console = frmViewConsole::Instance();
  struct Case {
    QWidget* window;
    KeyedStatusBar* bar;
    std::function<int()> contentBottom;  // where the window's contents end
  };
  std::vector<Case> cases;
  for (FormaRotorFrame* w : Frames())
    cases.push_back({w, w->StatusBar, [w] { return w->HScroll->geometry().bottom() + 1; }});
  cases.push_back(
      {console, console->StatusBar, [console] { return console->txtConsole->geometry().bottom() + 1; }});
  const QString probe = QStringLiteral("Probe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window->objectName().toStdString());
    main->SubWindowOf(c.window)->resize(700, 400);
    QCoreApplication::processEvents();
    c.bar->AddPanel(probe);
    for (const bool grown : {true, false}) {
      c.bar->SetText(probe, grown ? QString(150, QLatin1Char('9')) + QStringLiteral(" об/мин") : QString());
      QCoreApplication::processEvents();
      const int w = c.window->width();
      EXPECT_EQ(c.bar->Rows(), grown ? 2 : 1);
      EXPECT_EQ(c.bar->geometry(),
                QRect(0, c.window->height() - c.bar->heightForWidth(w), w, c.bar->heightForWidth(w)));
      EXPECT_EQ(c.contentBottom(), c.bar->y());
    }
  }
  frmViewConsole::Unload();
}

TEST_F(RotorWindows, RightClickShowsTheWindowsOwnPopup) {
  OpenAll();
  const struct {
    FormaRotorFrame* w;
    CommandId menu;
  } cases[] = {{frmViewFormaRotor::Instance(), mnuFormaRotorS},
               {frmViewFormaRotorDiagram::Instance(), mnuFormaRotorDiagrams},
               {frmViewFormaRotorSpectr::Instance(), mnuFormaRotorSpectrs}};
  for (const auto& c : cases) {
    QMenu* menu = Action(c.menu)->menu<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(c.w->picture, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseClick(c.w->picture, Qt::MiddleButton, {}, QPoint(30, 30));
    EXPECT_FALSE(menu->isVisible());
    QTest::mouseClick(c.w->picture, Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
  }
}

TEST_F(RotorWindows, MarksAndScaleRedrawTheirWindow) {
  OpenAll();
  frmViewFormaRotor* polar = frmViewFormaRotor::Instance();
  EXPECT_EQ(Count(polar->pctForma->Buffer(), kCyan), 0);
  Trigger(mnuFormaViewColor);  // "Монотонная"
  EXPECT_GT(Count(polar->pctForma->Buffer(), kCyan), 0);
  EXPECT_EQ(Count(polar->pctForma->Buffer(), kGreen), 0);
  polar->VScroll->setValue(12);
  EXPECT_EQ(polar->State().scale, 12);

  frmViewFormaRotorDiagram* diagram = frmViewFormaRotorDiagram::Instance();
  const QImage& d = diagram->pctDiagrama->Buffer();
  EXPECT_FALSE(drawing::ColorAt(d, d.width() - 2, 10, kGridColor));
  Trigger(mnuDiagramaViewType, 2);  // "Диаграмма": the polyline's wide frame
  EXPECT_TRUE(drawing::ColorAt(diagram->pctDiagrama->Buffer(), d.width() - 2, 10, kGridColor));

  frmViewFormaRotorSpectr* spectrum = frmViewFormaRotorSpectr::Instance();
  const int before = Count(spectrum->pctSpectrForms->Buffer(), kGridColor);
  Trigger(mnuSpectrFormsValue);  // "Значения"
  EXPECT_GT(Count(spectrum->pctSpectrForms->Buffer(), kGridColor), before);
}

TEST_F(RotorWindows, CopyPutsThePictureOnPlainWhiteUnderTheHeader) {
  // A gradient background in the windows.
  ColorBackKitSel = 1;
  for (int k = 1; k <= 3; ++k) ColorBackKit(1, k) = 100;
  for (int k = 4; k <= 6; ++k) ColorBackKit(1, k) = 50;
  OpenAll();
  const struct {
    FormaRotorFrame* w;
    ViewHook copy;
  } cases[] = {{frmViewFormaRotor::Instance(), ViewHook::FormaRotorCopyPicture},
               {frmViewFormaRotorDiagram::Instance(), ViewHook::FormaRotorDiagramCopyPicture},
               {frmViewFormaRotorSpectr::Instance(), ViewHook::FormaRotorSpectrCopyPicture}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w->objectName().toStdString());
    const QImage shown = c.w->picture->Buffer().copy();
    ASSERT_TRUE(CallViewHook(c.copy));
    ASSERT_TRUE(frmCopy::IsLoaded());
    const QImage copy = frmCopy::Instance()->Picture();
    EXPECT_EQ(copy.width(), shown.width());
    const int header = copy.height() - shown.height();
    EXPECT_GT(header, 0);
    // The view's frame below the header, on white where the window shows its gradient.
    EXPECT_TRUE(drawing::ColorAt(copy, 0, header, kGridColor));
    EXPECT_TRUE(drawing::ColorAt(copy, shown.width() - 1, copy.height() - 1, kGridColor));
    EXPECT_TRUE(drawing::ColorAt(copy, 2, header + 2, Qt::white));
    EXPECT_FALSE(drawing::ColorAt(shown, 2, 2, Qt::white));
    // The window itself is unchanged.
    EXPECT_TRUE(drawing::ImagesEqual(c.w->picture->Buffer(), shown));
    frmCopy::Unload();
  }
}

TEST_F(RotorWindows, RefreshStepShowsTheNewComputation) {
  OpenAll();
  for (FormaRotorFrame* w : Frames()) w->HScroll->setValue(3);
  ASSERT_EQ(ComputeRaisedPole(1.2), 0);
  AccountAllAndRefresh(1);
  for (FormaRotorFrame* w : Frames()) EXPECT_EQ(w->HScroll->value(), 0);
  // 20 % raised: ((1.2) / (1 + 0.2 / 12) - 1) * 100 = 18.03 % of distortion.
  EXPECT_NEAR(FormaRotorDistortion(0), (1.2 / (1 + 0.2 / 12) - 1) * 100, 0.05);
  EXPECT_EQ(Panel(frmViewFormaRotor::Instance(), "PrPi").left(3), QStringLiteral("18,"));
}

TEST_F(RotorWindows, PopupItemsOpenTheConsoleAndTheSpokesDialog) {
  OpenAll();
  Trigger(mnuFormaConsole);
  ASSERT_TRUE(ViewConsoleLoaded);
  Trigger(mnuSpectrFormsConsole);
  Trigger(mnuFormaRotorDiagramConsole);
  int consoles = 0;
  for (QMdiSubWindow* sub : main->mdiArea->subWindowList())
    if (sub->widget() && sub->widget()->objectName() == QStringLiteral("frmViewConsole")) ++consoles;
  EXPECT_EQ(consoles, 1);
  EXPECT_EQ(frmViewConsole::Instance()->txtConsole->toPlainText(), AsShown(FormaRotorReport()));
  EXPECT_EQ(frmViewConsole::Instance()->StatusBar->Text(QStringLiteral("Title")),
            QStringLiteral("Форма ротора"));

  Trigger(mnuFormRotorSpica);
  frmSetupFormaRotorSpicaView* spokes = frmSetupFormaRotorSpicaView::Instance();
  ASSERT_NE(spokes, nullptr);
  EXPECT_TRUE(spokes->isVisible());
  EXPECT_FALSE(spokes->isModal());
  EXPECT_EQ(spokes->parentWidget(), main);
  frmSetupFormaRotorSpicaView::Unload();
  frmViewConsole::Unload();
}

// Pictures of the windows for a person to look at (not compared).
TEST_F(RotorWindows, Screenshots) {
  ColorBackKitSel = 2;
  const int kit[] = {200, 220, 255, -60, -60, -40};
  for (int k = 1; k <= 6; ++k) ColorBackKit(2, k) = kit[k - 1];
  SetChecked(mnuFormaViewScale_GOST, true);
  SetChecked(mnuDiagramaViewScale_GOST, true);
  SetChecked(mnuFormaValue, true);
  SetChecked(mnuDiagramaValue, true);
  SetChecked(mnuSpectrFormsValue, true);
  SpicaV = 1;
  OpenAll();
  for (FormaRotorFrame* w : Frames()) drawing::SaveScreenshot(w, w->objectName());
  SetRadio(mnuFormaView, 1);
  SetRadio(mnuDiagramaViewType, 2);
  SetRadio(mnuDiagramaView, 2);
  frmViewFormaRotor::Instance()->BuildFormaRotor();
  frmViewFormaRotorDiagram::Instance()->BuildFormaRotorDiagram();
  drawing::SaveScreenshot(frmViewFormaRotor::Instance(), QStringLiteral("frmViewFormaRotor_polygon"));
  drawing::SaveScreenshot(frmViewFormaRotorDiagram::Instance(),
                          QStringLiteral("frmViewFormaRotorDiagram_polyline"));
  frmViewFormaRotor::Instance()->CopyPicture();
  drawing::SaveScreenshot(frmCopy::Instance()->Picture(), QStringLiteral("frmViewFormaRotor_copy"));
  Trigger(mnuFormaConsole);
  drawing::SaveScreenshot(frmViewConsole::Instance(), QStringLiteral("frmViewConsole"));
  Trigger(mnuFormRotorSpica);
  drawing::SaveScreenshot(frmSetupFormaRotorSpicaView::Instance(),
                          QStringLiteral("frmSetupFormaRotorSpicaView"));
  frmSetupFormaRotorSpicaView::Unload();
  frmViewConsole::Unload();
}

// A file dropped on a rotor-form picture goes to the open dispatch.
TEST(RotorWindowDrop, DroppedFileIsOpened) {
  struct Recorder : MainHost {
    QString opened;
    bool OpenFileInTurns(const QString& path) override {
      opened = path;
      return true;
    }
  } host;
  ScopedMainHost scoped(&host);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rotor.klv"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  file.close();
  DataSave = true;
  frmViewFormaRotorSpectr* w = frmViewFormaRotorSpectr::Load();
  emit w->pctSpectrForms->FilesDropped({path}, QPoint(5, 5), Qt::NoModifier);
  EXPECT_EQ(host.opened, path);
  frmViewFormaRotorSpectr::Unload();
  QCoreApplication::processEvents();
}
