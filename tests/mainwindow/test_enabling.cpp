// Command enabling by the active channel's type and by the acquisition
// state, and the block group of long records.
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolTip>

#include "core/KeyedStatusBar.h"
#include "model/modTables.h"
#include "main_fixture.h"
#include "support/DrawingKit.h"

namespace {

class Enabling : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    mainfixture::ServeEverythingElse();
  }
};

// The expected states by type: signal pop-up threshold, spectrum, cascade,
// orbit ('p' = pair test), rotor form, parameters/table, S/V/A ('h' hidden
// and untouched, 'x' hidden and all off, else three letters of S, V, A).
struct Row {
  int type;
  bool otm, spectr, cascade;
  char orbit;
  bool rotor, params;
  const char* sva;
};

const Row kRows[] = {
    {0, false, true, true, 'p', false, true, "h"},    {1, false, true, true, 'p', false, true, "011"},
    {2, false, true, true, '0', false, false, "h"},   {3, true, false, false, '0', false, false, "h"},
    {4, false, true, false, '0', true, false, "h"},   {5, false, true, true, '0', false, true, "h"},
    {6, false, false, false, '0', false, false, "h"}, {7, false, true, true, '0', false, true, "h"},
    {8, false, false, false, '0', false, false, "h"}, {9, false, true, true, '0', false, false, "h"},
    {10, false, true, true, '0', false, false, "h"},  {11, false, true, true, '0', false, false, "h"},
    {12, true, true, true, '0', false, true, "h"},    {13, false, true, true, '0', false, false, "h"},
    {14, false, true, true, 'p', false, true, "101"}, {15, false, true, true, 'p', false, true, "110"},
    {16, false, false, false, '0', false, true, "x"},
};

void ExpectBoth(CommandId menu, CommandId button, bool on) {
  EXPECT_EQ(Enabled(menu), on) << CommandObjectName(*FindCommand(menu)).toStdString();
  EXPECT_EQ(Enabled(button), on) << FindCommand(button)->name;
}

}  // namespace

TEST_F(Enabling, MatrixOverTheSeventeenTypes) {
  for (const bool pairNext : {false, true}) {
    for (const Row& r : kRows) {
      SCOPED_TRACE(testing::Message() << "type " << r.type << (pairNext ? " with a partner" : " alone"));
      // The S/V/A states of hidden rows carry over: start from all on.
      for (const CommandId id : {tbS, tbV, tbA}) SetEnabled(id, true);
      ActiveChannel = 5;
      ChannelOn(5) = 1;
      ChannelType(5) = r.type;
      ChannelPlace(5) = "ВГП";
      ChannelDirect(5) = "+X";
      ChannelOn(6) = 1;
      ChannelType(6) = r.type;
      ChannelPlace(6) = "ВГП";
      ChannelDirect(6) = pairNext ? "+Y" : "+X";
      RefreshToolbarMainMenu();

      EXPECT_EQ(Enabled(mnuSignalOtmetchick), r.otm);
      ExpectBoth(mnuViewSpectr, tbSpectr, r.spectr);
      ExpectBoth(mnuViewSpectrum, tbSpectrum, r.cascade);
      // Only runout and vibration-displacement pairs make an orbit.
      const bool orbit = r.orbit == 'p' && pairNext && (r.type == 0 || r.type == 1);
      ExpectBoth(mnuViewTraectoia, tbTraectoria, orbit);
      ExpectBoth(mnuViewFormaRotor, tbFormaRotor, r.rotor);
      ExpectBoth(mnuViewFormaRotorDiagram, tbFormaRotorDiagram, r.rotor);
      ExpectBoth(mnuViewFormaRotorSpectr, tbFormaRotorSpectr, r.rotor);
      ExpectBoth(mnuViewParameters, tbParameters, r.params);
      ExpectBoth(mnuViewTable, tbTable, r.params);
      // The signal window is never disabled.
      ExpectBoth(mnuViewSignal, tbSignal, true);

      const std::string sva = r.sva;
      const bool shown = sva.size() == 3;
      for (const CommandId id : {tbS, tbV, tbA, tbSeparatorSVA}) EXPECT_EQ(Action(id)->isVisible(), shown);
      if (shown) {
        EXPECT_EQ(Enabled(tbS), sva[0] == '1');
        EXPECT_EQ(Enabled(tbV), sva[1] == '1');
        EXPECT_EQ(Enabled(tbA), sva[2] == '1');
      } else {
        // A hidden action cannot be triggered; its own enabled state comes
        // back when it is shown.
        const bool carried = sva == "h";
        for (const CommandId id : {tbS, tbV, tbA}) {
          Action(id)->setVisible(true);
          EXPECT_EQ(Enabled(id), carried);
          Action(id)->setVisible(false);
        }
      }
    }
  }
}

TEST_F(Enabling, TypeOutsideTheTableChangesNothing) {
  ChannelType(1) = 4;  // turn coil
  RefreshToolbarMainMenu();
  ASSERT_TRUE(Enabled(mnuViewFormaRotor));
  ASSERT_FALSE(Enabled(mnuViewSpectrum));
  for (const int bad : {-1, 17, 1000}) {
    ChannelType(1) = bad;
    RefreshToolbarMainMenu();
    EXPECT_TRUE(Enabled(mnuViewFormaRotor));
    EXPECT_FALSE(Enabled(mnuViewSpectrum));
  }
  // The same for an active channel outside 1..32.
  ChannelType(1) = 5;
  ActiveChannel = 40;
  RefreshToolbarMainMenu();
  EXPECT_TRUE(Enabled(mnuViewFormaRotor));
}

TEST_F(Enabling, OrbitPairs) {
  auto pair = [](int ch, int type, const char* place2, const char* dir2, int on2) {
    ActiveChannel = ch;
    ChannelType(ch) = type;
    ChannelPlace(ch) = "НГП";
    ChannelDirect(ch) = "+X";
    if (ch < 32) {
      ChannelType(ch + 1) = type;
      ChannelPlace(ch + 1) = place2;
      ChannelDirect(ch + 1) = dir2;
      ChannelOn(ch + 1) = on2;
    }
    RefreshToolbarMainMenu();
    return Enabled(mnuViewTraectoia) && Enabled(tbTraectoria);
  };
  EXPECT_TRUE(pair(3, 0, "НГП", "+Y", 1));    // same place, other direction
  EXPECT_FALSE(pair(3, 0, "НГП", "+X", 1));   // same direction
  EXPECT_FALSE(pair(3, 0, "ВГП", "+Y", 1));   // other place
  EXPECT_FALSE(pair(3, 0, "НГП", "+Y", 0));   // partner switched off
  EXPECT_TRUE(pair(3, 1, "НГП", "+Y", 1));    // vibration displacement
  EXPECT_FALSE(pair(3, 14, "НГП", "+Y", 1));  // velocity never
  EXPECT_FALSE(pair(3, 15, "НГП", "+Y", 1));  // acceleration never
  EXPECT_FALSE(pair(32, 0, "", "", 1));       // the last channel never
  ChannelDifferential = 1;
  EXPECT_FALSE(pair(16, 0, "НГП", "+Y", 1));  // the last of 16
  EXPECT_TRUE(pair(15, 0, "НГП", "+Y", 1));
}

// A channel that forms no orbit pair says what is missing and what a pair
// needs: one type, one place, other directions.
TEST_F(Enabling, TheOrbitsReasonSaysWhatMakesAPair) {
  const struct {
    int type2;
    const char* place2;
    const char* dir2;
    int on2;
    const char* missing;
  } cases[] = {
      {0, "НГП", "+X", 1, "у обоих каналов одно направление «+X»"},
      {0, "ВГП", "+Y", 1, "место установки канала 3 «НГП», канала 4 «ВГП»"},
      {0, "НГП", "+Y", 0, "канал 4 выключен"},
      {1, "НГП", "+Y", 1, "тип канала 3 «Биение», канала 4 «Виброперемещение»"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    ActiveChannel = 3;
    ChannelType(3) = 0;
    ChannelPlace(3) = "НГП";
    ChannelDirect(3) = "+X";
    ChannelType(4) = c.type2;
    ChannelPlace(4) = c.place2;
    ChannelDirect(4) = c.dir2;
    ChannelOn(4) = c.on2;
    RefreshToolbarMainMenu();
    ASSERT_FALSE(Enabled(mnuViewTraectoia));
    const QString why = Action(mnuViewTraectoia)->statusTip();
    EXPECT_TRUE(why.contains(QString::fromUtf8(c.missing))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("одного типа"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("с одним местом установки и разными направлениями")))
        << why.toStdString();
  }
}

TEST_F(Enabling, TurnCoilToVoltage) {
  ChannelType(1) = 4;
  RefreshToolbarMainMenu();
  EXPECT_TRUE(Enabled(mnuViewFormaRotor));
  EXPECT_FALSE(Enabled(mnuViewSpectrum));
  EXPECT_FALSE(Enabled(mnuViewParameters));
  ChannelType(1) = 5;
  RefreshToolbarMainMenu();
  for (const CommandId id : {mnuViewFormaRotor, mnuViewFormaRotorDiagram, mnuViewFormaRotorSpectr})
    EXPECT_FALSE(Enabled(id));
  for (const CommandId id : {mnuViewSpectrum, mnuViewParameters, mnuViewTable}) EXPECT_TRUE(Enabled(id));
}

TEST_F(Enabling, AcquisitionLock) {
  const std::vector<CommandId> locked = {mnuFileOpen,
                                         tbOpen,
                                         mnuFileFiles,
                                         tbCopy,
                                         mnuFileImport,
                                         mnuFileExport,
                                         mnuFileCopy,
                                         mnuFileProperty,
                                         mnuFileExit,
                                         mnuReport,
                                         mnuSetupReAccount,
                                         mnuSetupConfigs,
                                         mnuServiceDetectSensor,
                                         mnuServiceOtm,
                                         mnuHelpADC,
                                         tbADC,
                                         mnuServiceDigitalLines,
                                         mnuServicePlayerSound,
                                         mnuServiceStationaryMode};
  // Nine recent files are listed (an empty entry stays hidden).
  for (QAction* a : ArrayActions(mnuFileRecentFile)) a->setVisible(true);
  for (const bool running : {true, false, true, false}) {
    SetChecked(mnuFileRecord, running);
    RefreshToolbarMainMenu();
    for (const CommandId id : locked) EXPECT_EQ(Enabled(id), !running) << FindCommand(id)->name;
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(Enabled(mnuFileRecentFile, i), !running);
    // Greyed, each says why in its status tip and tool tip (a button in its
    // tool tip); idle again, a button shows its caption.
    for (const CommandId id : locked) {
      QAction* a = Action(id);
      const QString tip = FindCommand(id)->kind == CommandKind::Button ? a->toolTip() : a->statusTip();
      if (running) {
        EXPECT_TRUE(tip.startsWith(QStringLiteral("Идет измерение: "))) << FindCommand(id)->name;
        EXPECT_EQ(a->toolTip(), tip) << FindCommand(id)->name;
      } else if (FindCommand(id)->kind == CommandKind::Button) {
        EXPECT_EQ(tip, QString::fromUtf8(FindCommand(id)->caption)) << FindCommand(id)->name;
      } else {
        EXPECT_TRUE(tip.isEmpty()) << FindCommand(id)->name;
      }
    }
    EXPECT_EQ(main->StatusBar->PanelEnabled("DateTime"), !running);
    EXPECT_EQ(main->StatusBar->PanelEnabled("FileData"), !running);
    // Untouched by the lock.
    EXPECT_TRUE(Enabled(mnuServiceLineka));
    EXPECT_TRUE(Enabled(mnuSetupObject));
  }
}

// The pointer at the middle of a menu's or the menu bar's entry: its tool
// tip as the menu shows it (empty when none shows).
QString ToolTipShownAt(QWidget* menu, const QPoint& at) {
  // A tip asked to hide lingers a moment: a stand-in shows first, which
  // the menu's own tip replaces at once.
  const QString standIn = QStringLiteral("(no tip)");
  QToolTip::showText(menu->mapToGlobal(at), standIn, menu);
  QHelpEvent help(QEvent::ToolTip, at, menu->mapToGlobal(at));
  QCoreApplication::sendEvent(menu, &help);
  const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
  QToolTip::hideText();
  return shown == standIn ? QString() : shown;
}

// A measurement greys the commands that need the record: wherever such an
// item is met (every menu of the window, walked: the bar's titles, their
// menus and submenus, the views' pop-ups, the tray's menu), its tool tip
// shows the reason and resting the pointer on it puts the reason on the
// status bar over its panels, which come back as the pointer moves on.
TEST_F(Enabling, MenusSayWhyAGreyedCommandCannotRun) {
  for (QAction* a : ArrayActions(mnuFileRecentFile)) a->setVisible(true);
  RecordDateTime = 45000.5;
  SetChecked(mnuFileRecord, true);
  RefreshToolbarMainMenu();
  RefreshStatusBar();
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  KeyedStatusBar* bar = main->StatusBar;
  const QString dateTime = bar->Text(QStringLiteral("DateTime"));
  ASSERT_FALSE(dateTime.isEmpty());

  // Every command the hold concerns is greyed with its reason.
  int concerned = 0;
  for (const CommandDef& d : CommandTable()) {
    if ((d.flags & (kCmdChangesRecord | kCmdIdleOnly)) == 0 || d.kind == CommandKind::Array) continue;
    QAction* a = d.kind == CommandKind::Element ? Action(d.id, d.index) : Action(d.id);
    ++concerned;
    EXPECT_FALSE(a->isEnabled()) << d.name;
    EXPECT_TRUE(a->statusTip().startsWith(QStringLiteral("Идет измерение: "))) << d.name;
  }
  ASSERT_GT(concerned, 20);

  // Whether the pointer resting at `at` in `menu` says `reason` on the
  // status bar, the panels kept beneath.
  auto hover = [&](QWidget* menu, const QPoint& at) {
    QTest::mouseMove(menu, at);
    QCoreApplication::processEvents();
    return bar->Message();
  };
  auto expectReason = [&](QWidget* menu, QAction* a, const QRect& box, const QString& where) {
    SCOPED_TRACE(where.toStdString());
    const QString reason = a->statusTip();
    EXPECT_EQ(ToolTipShownAt(menu, box.center()), reason);
    EXPECT_EQ(hover(menu, box.center()), reason);
    ASSERT_NE(bar->MessageLabel(), nullptr);
    EXPECT_TRUE(bar->MessageLabel()->isVisible());
    EXPECT_EQ(bar->MessageLabel()->geometry(), bar->rect().adjusted(1, 1, -1, -1));
    EXPECT_EQ(bar->Text(QStringLiteral("DateTime")), dateTime);  // the panel keeps its text
    if (a == Action(mnuFileOpen)) {
      drawing::SaveScreenshot(menu, QStringLiteral("menu-file-greyed"));
      drawing::SaveScreenshot(main, QStringLiteral("main-statusbar-reason"));
    }
  };

  // The menu bar's greyed titles ("Отчет").
  int greyed = 0;
  QMenuBar* menuBar = main->menuBar();
  for (QAction* a : menuBar->actions()) {
    if (!a->isVisible() || a->isEnabled()) continue;
    ++greyed;
    expectReason(menuBar, a, menuBar->actionGeometry(a), a->text());
  }
  EXPECT_FALSE(Action(mnuReport)->isEnabled());
  EXPECT_GE(greyed, 1);

  // Every menu under the window and every greyed item in it: each says why.
  const QList<QMenu*> menus = main->findChildren<QMenu*>();
  ASSERT_GE(menus.size(), 30);
  auto walkMenus = [&] {
    int said = 0;
    for (QMenu* menu : menus) {
      SCOPED_TRACE(menu->objectName().toStdString());
      EXPECT_TRUE(menu->toolTipsVisible());
      bool opened = false;
      for (QAction* a : menu->actions()) {
        if (!a->isVisible() || a->isSeparator() || a->isEnabled()) continue;
        // The parameter table's "Вид" waits for the table's first build; its
        // pop-up shows only over the built table.
        if (a == Action(mnuTableView)) continue;
        EXPECT_FALSE(a->statusTip().isEmpty()) << "greyed without a reason: " << qPrintable(a->objectName());
        if (a->statusTip().isEmpty()) continue;
        if (!opened) {
          menu->popup(main->mapToGlobal(QPoint(40, 40)));
          if (!QTest::qWaitForWindowExposed(menu)) ADD_FAILURE() << "the menu did not show";
          opened = true;
        }
        ++said;
        expectReason(menu, a, menu->actionGeometry(a),
                     menu->objectName() + QLatin1Char('/') + a->objectName());
        // On an item that can run, or off the menu, the reason goes.
        for (QAction* other : menu->actions())
          if (other->isVisible() && other->isEnabled() && !other->isSeparator()) {
            EXPECT_EQ(hover(menu, menu->actionGeometry(other).center()), QString())
                << qPrintable(other->objectName());
            break;
          }
        EXPECT_EQ(hover(menu, menu->actionGeometry(a).center()), a->statusTip());
        EXPECT_EQ(hover(menu, QPoint(menu->width() + 30, menu->height() + 30)), QString());
      }
      if (opened) {
        // Closed under the pointer: the reason goes with it.
        for (QAction* a : menu->actions())
          if (a->isVisible() && !a->isEnabled() && !a->statusTip().isEmpty()) {
            EXPECT_EQ(hover(menu, menu->actionGeometry(a).center()), a->statusTip());
            break;
          }
        menu->hide();
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->Message(), QString());
      }
    }
    return said;
  };
  greyed = walkMenus();
  // The file menu's open, save and recent files, the service menu's tools,
  // the signal pop-up's edits: more than a few.
  EXPECT_GE(greyed, 20);
  for (const CommandId id : {mnuFileOpen, mnuFileSave, mnuReportMaster, mnuSignalShift})
    EXPECT_TRUE(Action(id)->statusTip().startsWith(QStringLiteral("Идет измерение: ")))
        << FindCommand(id)->name;
  // No message stands (none may ever have been shown).
  EXPECT_TRUE(!bar->MessageLabel() || !bar->MessageLabel()->isVisible());

  // The toolbar's greyed buttons speak on the same status bar.
  QWidget* open = main->ToolbarMain->widgetForAction(Action(tbOpen));
  ASSERT_NE(open, nullptr);
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(open, &enter);
  EXPECT_TRUE(bar->Message().startsWith(QStringLiteral("Идет измерение: ")));
  EXPECT_EQ(bar->Message(), Action(mnuFileOpen)->statusTip());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(open, &leave);
  EXPECT_EQ(bar->Message(), QString());

  // Idle again: nothing greyed for the hold, nothing said.
  SetChecked(mnuFileRecord, false);
  RefreshToolbarMainMenu();
  EXPECT_TRUE(Action(mnuReport)->isEnabled());
  EXPECT_EQ(ToolTipShownAt(menuBar, menuBar->actionGeometry(Action(mnuReport)).center()), QString());
  EXPECT_TRUE(Action(mnuFileOpen)->statusTip().isEmpty());

  // A pressure channel active: the views it has none of are greyed, each
  // saying so, in the menus and on the toolbar.
  ChannelType(1) = 6;
  RefreshToolbarMainMenu();
  const QString notForType =
      QStringLiteral("Недоступно для активного канала 1: тип \u00AB%1\u00BB").arg(ChannelTypeNames(6));
  for (const CommandId id :
       {mnuViewSpectr, mnuViewSpectrum, mnuViewTraectoia, mnuViewFormaRotor, mnuViewParameters}) {
    EXPECT_FALSE(Action(id)->isEnabled()) << FindCommand(id)->name;
    EXPECT_EQ(Action(id)->statusTip(), notForType) << FindCommand(id)->name;
  }
  EXPECT_GE(walkMenus(), 5);
  EXPECT_EQ(Action(tbSpectr)->toolTip(), notForType);
  QWidget* spectr = main->ToolbarMain->widgetForAction(Action(tbSpectr));
  ASSERT_NE(spectr, nullptr);
  QCoreApplication::sendEvent(spectr, &enter);
  EXPECT_EQ(bar->Message(), notForType);
  QCoreApplication::sendEvent(spectr, &leave);
  // A voltage channel has them: enabled, their own tips again.
  ChannelType(1) = 5;
  RefreshToolbarMainMenu();
  EXPECT_TRUE(Action(mnuViewSpectr)->isEnabled());
  EXPECT_TRUE(Action(mnuViewSpectr)->statusTip().isEmpty());
  EXPECT_EQ(Action(tbSpectr)->toolTip(), QString::fromUtf8(FindCommand(tbSpectr)->caption));
}

// With the channels scanned, the reason standing on the status bar (the
// pointer resting on a greyed item or button) is the one of the channel
// now active, and goes when the command becomes open.
TEST_F(Enabling, TheReasonOnTheStatusBarFollowsTheScannedChannel) {
  for (int c = 1; c <= 4; ++c) ChannelType(c) = 6;  // pressure: no spectrum
  ChannelType(3) = 5;                               // voltage: a spectrum
  SelectActiveChannel(1);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  KeyedStatusBar* bar = main->StatusBar;
  auto reasonFor = [](int channel) {
    return QStringLiteral("Недоступно для активного канала %1: тип \u00AB%2\u00BB")
        .arg(channel)
        .arg(ChannelTypeNames(6));
  };

  QMenu* view = Action(mnuView)->menu();
  ASSERT_NE(view, nullptr);
  view->popup(main->mapToGlobal(QPoint(40, 40)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  QTest::mouseMove(view, view->actionGeometry(Action(mnuViewSpectr)).center());
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->Message(), reasonFor(1));
  TimerScan_Timer();  // the scan's next channel
  QCoreApplication::processEvents();
  ASSERT_EQ(ActiveChannel, 2);
  EXPECT_EQ(bar->Message(), reasonFor(2));
  TimerScan_Timer();  // a channel with a spectrum: nothing to say
  QCoreApplication::processEvents();
  ASSERT_EQ(ActiveChannel, 3);
  EXPECT_EQ(bar->Message(), QString());
  TimerScan_Timer();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->Message(), reasonFor(4));
  view->hide();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->Message(), QString());

  // The toolbar's button, the same.
  SelectActiveChannel(1);
  QWidget* spectr = main->ToolbarMain->widgetForAction(Action(tbSpectr));
  ASSERT_NE(spectr, nullptr);
  QEvent enter(QEvent::Enter), leave(QEvent::Leave);
  QCoreApplication::sendEvent(spectr, &enter);
  EXPECT_EQ(bar->Message(), reasonFor(1));
  TimerScan_Timer();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->Message(), reasonFor(2));
  TimerScan_Timer();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->Message(), QString());
  TimerScan_Timer();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->Message(), reasonFor(4));
  QCoreApplication::sendEvent(spectr, &leave);
  EXPECT_EQ(bar->Message(), QString());
}

TEST_F(Enabling, IdempotentAndScanMarkFollowsTheFile) {
  ViewScan = true;  // a file header switched scanning on
  RefreshToolbarMainMenu();
  EXPECT_TRUE(Checked(mnuViewScan));
  EXPECT_EQ(GetSetting("Config", "ViewScan"), "True");
  RefreshToolbarMainMenu();  // twice: the same
  EXPECT_TRUE(Checked(mnuViewScan));
  ViewScan = false;
  RefreshToolbarMainMenu();
  EXPECT_FALSE(Checked(mnuViewScan));
}

TEST_F(Enabling, UnservedCommandsStayDisabled) {
  // A command nothing serves is not enabled by the matrix.
  OnCommand(mnuViewSpectr, nullptr);
  ASSERT_FALSE(Served(mnuViewSpectr));
  SetEnabled(mnuViewSpectr, false);
  ChannelType(1) = 0;
  RefreshToolbarMainMenu();
  EXPECT_FALSE(Enabled(mnuViewSpectr));
  EXPECT_FALSE(Enabled(tbSpectr));
  OnCommand(mnuViewSpectr, [] {});
  EXPECT_TRUE(Enabled(tbSpectr));  // the button follows its item
}

TEST_F(Enabling, BlockGroup) {
  struct Case {
    int modeRec, count, view, current;
    bool running;
    bool save, shown, first, next, minus, plus;
    const char* block;
    const char* scale;
  };
  const Case cases[] = {
      {1, 0, 1, 1, false, true, false, false, false, false, false, "", ""},
      {1, 0, 1, 1, true, false, false, false, false, false, false, "", ""},
      {0, 3, 1, 2, true, false, true, false, false, false, false, "2", "1:1"},
      {0, 1, 1, 1, false, false, true, false, false, false, false, "1", "1:1"},
      {0, 4, 1, 1, false, false, true, false, true, true, false, "1 / 4", "1:1"},
      {0, 4, 1, 4, false, false, true, true, false, true, false, "4 / 4", "1:1"},
      {0, 4, 2, 1, false, false, true, false, true, true, true, "1 / 2", "1:2"},
      {0, 4, 4, 1, false, false, true, false, false, false, true, "1 / 1", "1:4"},
      {0, 4, 8, 1, false, false, true, false, false, false, true, "1 / 1", "1:8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.modeRec << " count " << c.count << " view " << c.view
                                    << " current " << c.current << (c.running ? " running" : ""));
    ModeRec = c.modeRec;
    SolidBlockCount = c.count;
    SolidBlockView = c.view;
    SolidBlockCurrent = c.current;
    SetChecked(mnuFileRecord, c.running);
    RefreshToolbarMainMenuSolidBlock();
    EXPECT_EQ(Enabled(mnuFileSave), c.save);
    EXPECT_EQ(Enabled(tbSave), c.save);
    EXPECT_EQ(Action(mnuViewBlock)->isVisible(), c.shown);
    EXPECT_EQ(Action(mnuViewStatusFile)->isVisible(), c.shown);
    EXPECT_EQ(Action(tbBlock7)->isVisible(), c.shown);
    EXPECT_EQ(main->txtBlockAction->isVisible(), c.shown);
    EXPECT_EQ(Enabled(mnuViewBlockFirst), c.first);
    EXPECT_EQ(Enabled(tbBlockPrevious), c.first);
    EXPECT_EQ(Enabled(mnuViewBlockLast), c.next);
    EXPECT_EQ(Enabled(tbBlockNext), c.next);
    EXPECT_EQ(Enabled(mnuViewBlockMinus), c.minus);
    EXPECT_EQ(Enabled(tbBlockMin), c.minus);
    EXPECT_EQ(Enabled(mnuViewBlockPlus), c.plus);
    EXPECT_EQ(Enabled(tbBlockMax), c.plus);
    EXPECT_EQ(main->txtBlock->text(), QString::fromUtf8(c.block));
    EXPECT_EQ(main->txtSolidBlockM->text(), QString::fromUtf8(c.scale));
  }
}
