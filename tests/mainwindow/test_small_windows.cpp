// The main window's small windows: the record date editor, the tip of the
// day, the about box with its links, the licence and help texts, the
// variables window, and the copy stamp; each opened the way the program
// opens it, and a screenshot of each.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QScrollBar>
#include <QUrl>
#include <cmath>
#include <functional>

#include "common/daycount.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "core/modDialogs.h"
#include "core/modServices.h"
#include "main_fixture.h"
#include "mainwindow/frmAbout.h"
#include "mainwindow/frmAdvice.h"
#include "mainwindow/frmEditDateTime.h"
#include "mainwindow/frmHelp.h"
#include "mainwindow/frmLicense.h"
#include "mainwindow/frmViewValue.h"
#include "mainwindow/modSmallWindowsCommands.h"
#include "support/DrawingKit.h"

using dialogs::Script;

namespace {

// Builds the day count that dates are compared by. It has no field finer than a second, so a test
// that needs a fraction adds seconds divided by 86400 to the result.
double Date(int y, int mo, int d, int h, int mi, int s) {
  kelvora::DateParts p;
  p.year = y;
  p.month = mo;
  p.day = d;
  p.hour = h;
  p.minute = mi;
  p.second = s;
  return kelvora::MakeDayCount(p);
}

// Finishes what a closed window leaves behind. processEvents() alone does not deliver
// DeferredDelete events here, so they are sent by type first, for every receiver; the second call
// then runs what the deletions have posted. Checks that a closed window is gone come after this.
void Flush() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Sends one mouse event straight to the widget, without the window system, so its handler has run
// by the time this returns. The default is a lone release with no press before it. The held
// buttons are those after the event: none once the left button is released, the left one for a
// press or a double click.
void Click(QWidget* w, QEvent::Type type = QEvent::MouseButtonRelease) {
  const QPointF p(3, 3);
  QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Gives each test a main window with the small windows' commands installed, and an empty dialog
// script. A test opens its windows through those commands or hooks and may leave them open, since
// TearDown unloads them.
class SmallWindows : public mainfixture::MainWindowTest {
 protected:
  // The font is pinned before the main window is built. The script is cleared last, so dialogs
  // recorded while the fixture was set up do not count in a test's list.
  void SetUp() override {
    drawing::UsePinnedFont();
    MainWindowTest::SetUp();
    InstallSmallWindowsCommands();
    Script::Clear();
    Script::ClearShown();
  }
  // Undoes the fixture in reverse: first the hooks, then the windows and their pending deletions,
  // and the base class last, because these windows have the main window as parent.
  void TearDown() override {
    // A test's opener may capture its local variables by reference, and those are gone by now.
    frmAbout::SetLinkOpener({});
    // The next main window loads without these windows.
    ServicesFromAbove().ShowAdvice = {};
    ServicesFromAbove().ShowAbout = {};
    ServicesFromAbove().ShowHelp = {};
    // The list names each window whether or not the test opened it, so Unload is also called for
    // windows that were never loaded.
    for (auto unload : {&frmEditDateTime::Unload, &frmAdvice::Unload, &frmAbout::Unload, &frmLicense::Unload,
                        &frmHelp::Unload, &frmViewValue::Unload})
      unload();
    Flush();
    PathFileData.clear();
    // The variables test switches the settings locale to Russian; without this the next test would
    // inherit it.
    ResetSettingsLocale();
    MainWindowTest::TearDown();
  }
};

// ---- Record date and time -------------------------------------------------------------------

TEST_F(SmallWindows, DateEditorFromTheStatusBar) {
  // A leap day with one-digit hour, minute and second: the calendar must accept 29 February, and
  // the labels must show "9", "5", "7" without a leading zero.
  RecordDateTime = Date(2024, 2, 29, 9, 5, 7);
  PathFileData = QStringLiteral("/data/a.klv");  // the record of a file: OK marks it changed
  // True stands for no unsaved change, so OK must turn it to False and Cancel must leave it.
  DataSave = true;
  StatusBar_PanelClick(QStringLiteral("DateTime"));
  frmEditDateTime* f = frmEditDateTime::Instance();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parentWidget(), main);
  EXPECT_FALSE(f->isModal());
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Дата и время"));
  EXPECT_EQ(f->lblHour->text(), QStringLiteral("9"));
  EXPECT_EQ(f->lblMinutes->text(), QStringLiteral("5"));
  EXPECT_EQ(f->lblSeconds->text(), QStringLiteral("7"));
  EXPECT_EQ(f->lblHour->toolTip(), QStringLiteral("Часы"));
  EXPECT_EQ(f->fsbHour->value(), 9);
  EXPECT_EQ(f->fsbHour->maximum(), 23);
  EXPECT_EQ(f->fsbSeconds->maximum(), 59);
  EXPECT_EQ(f->MonthView1->selectedDate(), QDate(2024, 2, 29));
  drawing::SaveScreenshot(f, QStringLiteral("frmEditDateTime"));

  // Moving a bar changes its label at once, but the record only on OK; the Cancel below therefore
  // drops both the new hour and the new day.
  f->fsbHour->setValue(13);
  EXPECT_EQ(f->lblHour->text(), QStringLiteral("13"));
  f->MonthView1->setSelectedDate(QDate(2024, 3, 1));
  f->cmdCancel->click();
  EXPECT_EQ(RecordDateTime, Date(2024, 2, 29, 9, 5, 7));
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(frmEditDateTime::Instance(), nullptr);

  // The second opening loads from the record again. The minutes are not touched this time, so the
  // 5 of 09:05:07 must come through into 13:05:00.
  StatusBar_PanelClick(QStringLiteral("DateTime"));
  f = frmEditDateTime::Instance();
  f->fsbHour->setValue(13);
  f->fsbSeconds->setValue(0);
  f->MonthView1->setSelectedDate(QDate(2024, 3, 1));
  f->cmdOK->click();
  EXPECT_EQ(RecordDateTime, Date(2024, 3, 1, 13, 5, 0));
  EXPECT_FALSE(DataSave);
  // The panel text ends in a space, which is part of the comparison.
  EXPECT_EQ(main->StatusBar->Text(QStringLiteral("DateTime")), QStringLiteral("01.03.2024 13:05:00 "));
  EXPECT_EQ(frmEditDateTime::Instance(), nullptr);
}

// Covers EditMoment, which returns its result to the caller instead of writing RecordDateTime. The
// call does not return until the dialog ends, so the answer to each dialog is pushed before the
// call.
TEST_F(SmallWindows, DateEditorModalForAMarkersMoment) {
  // A moment 0.25 s after a whole second, as a measurement's stop leaves it.
  const double moment = Date(2020, 1, 2, 3, 4, 5) + 0.25 / 86400.0;
  // Differs from the moment in every part, so a mix-up of the two would show.
  const double record = Date(2021, 6, 7, 8, 9, 10);
  RecordDateTime = record;
  PathFileData = QStringLiteral("/data/a.klv");
  DataSave = true;
  // "ОК" untouched gives the moment back as it was, fraction included.
  Script::PushModal([](QDialog* d) {
    auto* f = qobject_cast<frmEditDateTime*>(d);
    // A failed ASSERT in here leaves only the lambda, not the test.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lblSeconds->text(), QStringLiteral("5"));
    f->cmdOK->click();
  });
  // The doubles are compared exactly. A value rebuilt from the whole-second fields would lose the
  // 0.25 s and fail here.
  EXPECT_EQ(frmEditDateTime::EditMoment(main, moment), moment);
  // A second changed gives a whole second; the record is not touched.
  Script::PushModal([](QDialog* d) {
    auto* f = qobject_cast<frmEditDateTime*>(d);
    f->fsbSeconds->setValue(6);
    f->cmdOK->click();
  });
  // 03:04:05.25 with the seconds bar moved to 6 gives 03:04:06, not 03:04:06.25.
  EXPECT_EQ(frmEditDateTime::EditMoment(main, moment), Date(2020, 1, 2, 3, 4, 6));
  EXPECT_EQ(RecordDateTime, record);
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(Script::ShownDialogs().back().kind, dialogs::Kind::Modal);
  Script::PushModal([](QDialog* d) { qobject_cast<frmEditDateTime*>(d)->cmdCancel->click(); });
  // Cancel is told apart from an unchanged moment by an empty optional.
  EXPECT_EQ(frmEditDateTime::EditMoment(main, moment), std::nullopt);
  Flush();
  EXPECT_EQ(frmEditDateTime::Instance(), nullptr);
}

// ---- Tip of the day ----------------------------------------------------------------------------

TEST_F(SmallWindows, TipsPageRoundAndAreStored) {
  Advice = true;
  // Zero is no tip number; opening the window must turn it into tip 1 and store that at once.
  AdviceN = 0;  // nothing stored yet
  RunCommand(mnuHelpAdvice);
  frmAdvice* f = frmAdvice::Instance();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parentWidget(), main);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Совет дня"));
  EXPECT_EQ(f->txtAdviceN->text(), QStringLiteral(" Совет №1"));
  EXPECT_EQ(f->txtAdvice->toPlainText(), frmAdvice::AdviceText(1));
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("AdviceN")), QStringLiteral("1"));
  EXPECT_TRUE(f->chkAdvice->isChecked());
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("Advice")),
            QString());  // loading stores nothing

  // Paging wraps at both ends: down from 1 gives 15, and up from 15 gives 1 again. Six more steps
  // up then reach 7, the number that the second opening below must show.
  f->cmdDown->click();
  EXPECT_EQ(AdviceN, 15);
  EXPECT_EQ(f->txtAdviceN->text(), QStringLiteral(" Совет №15"));
  f->cmdUp->click();
  EXPECT_EQ(AdviceN, 1);
  for (int i = 0; i < 6; ++i) f->cmdUp->click();
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("AdviceN")), QStringLiteral("7"));
  // One click turns the loaded True into False, in the variable and in the store, where it is kept
  // as the word "False".
  f->chkAdvice->click();
  EXPECT_FALSE(Advice);
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("Advice")), QStringLiteral("False"));
  drawing::SaveScreenshot(f, QStringLiteral("frmAdvice"));
  f->cmdClose->click();
  Flush();
  EXPECT_EQ(frmAdvice::Instance(), nullptr);

  // Again: the same tip, the box as stored.
  ServicesFromAbove().ShowAdvice();
  f = frmAdvice::Instance();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtAdviceN->text(), QStringLiteral(" Совет №7"));
  EXPECT_FALSE(f->chkAdvice->isChecked());
  // A number outside 1..15 counts as 1.
  AdviceN = 40;
  f->cmdUp->click();
  EXPECT_EQ(AdviceN, 1);
}

// The texts come from a static function, so this needs no main window and uses plain TEST.
TEST(AdviceTexts, LinesAndLetters) {
  for (int n = 1; n <= 15; ++n) EXPECT_FALSE(frmAdvice::AdviceText(n).isEmpty()) << n;
  // One past the last tip gives an empty text rather than wrapping to tip 1; the wrapping belongs
  // to the buttons.
  EXPECT_TRUE(frmAdvice::AdviceText(16).isEmpty());
  // The tips carry their own line breaks as CR LF, and the part count is the line count: two
  // breaks give 3.
  EXPECT_EQ(frmAdvice::AdviceText(5).split(QStringLiteral("\r\n")).size(), 3);
  EXPECT_EQ(frmAdvice::AdviceText(13).split(QStringLiteral("\r\n")).size(), 6);
  EXPECT_EQ(frmAdvice::AdviceText(14).split(QStringLiteral("\r\n")).size(), 3);
  const QStringList keys = frmAdvice::AdviceText(9).split(QStringLiteral("\r\n"));
  // Stops the test here if the list is short, because entries 17 and 18 are indexed next.
  ASSERT_EQ(keys.size(), 27);
  // The key letters are Cyrillic and look just like Latin C and O. The escapes keep them from
  // being retyped as Latin ones, which would look right and fail.
  EXPECT_EQ(keys[17],
            QStringLiteral("Ctrl + \u0421 - копирование в буфер обмена содержимого активного окна"));
  EXPECT_EQ(keys[18], QStringLiteral("Ctrl + \u041E - открыть файл"));
  EXPECT_TRUE(frmAdvice::AdviceText(15).endsWith(
      QStringLiteral("\"Учитывать начальное смещение\" должно быть включено.")));
  EXPECT_TRUE(frmAdvice::AdviceText(15).contains(QStringLiteral(". Знак \"-\" указывает на приближение")));
}

// ---- About box ----------------------------------------------------------------------------------

TEST_F(SmallWindows, AboutBoxLinesAndLinks) {
  EXPECT_EQ(frmAbout::ProductLine(), QStringLiteral("Kelvora™   Версия 1.20   сборка 674"));
  // The installation gives its contacts in the store.
  SaveSetting(QStringLiteral("About"), QStringLiteral("Email"), QStringLiteral("service@kelvora.test"));
  SaveSetting(QStringLiteral("About"), QStringLiteral("Web"), QStringLiteral("https://kelvora.test"));
  SaveSetting(QStringLiteral("About"), QStringLiteral("Web2"), QStringLiteral("https://tvr.kelvora.test"));
  SaveSetting(QStringLiteral("About"), QStringLiteral("Maker"), QStringLiteral("Разработчик: Келвора"));
  SaveSetting(QStringLiteral("About"), QStringLiteral("Phone"), QStringLiteral("+7 (812) 123-45-67"));
  main->TrayIcon_Click(Qt::LeftButton);
  frmAbout* f = frmAbout::Instance();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parentWidget(), main);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("О программе"));
  const QStringList lines = f->lblInfoProgram->text().split(u'\n');
  // Seven lines with contacts against four without: the maker and telephone lines, at indexes 5
  // and 6, come after index 4, which the contacts add too.
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines[0], frmAbout::ProductLine());
  EXPECT_EQ(lines[2], QStringLiteral("libKelvora.so версия 3.4.20.674"));
  EXPECT_EQ(lines[3], QStringLiteral("libLusbapi.so версия 3.4.0.2"));
  EXPECT_EQ(lines[5], QStringLiteral("Разработчик: Келвора"));
  EXPECT_EQ(lines[6], QStringLiteral("телефон: +7 (812) 123-45-67"));
  EXPECT_EQ(f->lblEmail->text(), QStringLiteral("e-mail: service@kelvora.test"));
  EXPECT_EQ(f->lblEmail->toolTip(), QStringLiteral("service@kelvora.test"));
  EXPECT_EQ(f->lblWeb->toolTip(), f->lblWeb->text());
  EXPECT_EQ(f->lblWeb2->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(f->lblWeb2->isHidden());
  drawing::SaveScreenshot(f, QStringLiteral("frmAbout"));

  // The tray again: the same window.
  main->TrayIcon_Click(Qt::LeftButton);
  EXPECT_EQ(frmAbout::Instance(), f);

  // No mail client, no browser: the warning boxes; the box stays open.
  std::vector<QUrl> asked;
  bool works = false;
  frmAbout::SetLinkOpener([&](const QUrl& u) {
    asked.push_back(u);
    return works;
  });
  Click(f->lblEmail);
  Click(f->lblWeb);
  Click(f->lblWeb2);
  // A reference to the script's own list, read before ClearShown() below empties it. Three entries
  // in all also means that opening the box twice recorded no dialog.
  const auto& shown = Script::ShownDialogs();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, QStringLiteral("Не удалось открыть почтовый клиент"));
  EXPECT_EQ(shown[0].icon(), vbExclamation);
  EXPECT_EQ(shown[0].title, QStringLiteral("Kelvora"));
  EXPECT_EQ(shown[1].text, QStringLiteral("Не удалось открыть страницу"));
  EXPECT_EQ(shown[2].text, QStringLiteral("Не удалось открыть страницу"));
  ASSERT_EQ(asked.size(), 3u);
  // The stored address has no scheme; the click adds "mailto:". The two sites are passed on as
  // stored.
  EXPECT_EQ(asked[0], QUrl(QStringLiteral("mailto:service@kelvora.test")));
  EXPECT_EQ(asked[1], QUrl(QStringLiteral("https://kelvora.test")));
  EXPECT_EQ(asked[2], QUrl(QStringLiteral("https://tvr.kelvora.test")));
  EXPECT_EQ(frmAbout::Instance(), f);
  works = true;
  Script::ClearShown();
  Click(f->lblWeb);
  EXPECT_TRUE(Script::ShownDialogs().empty());

  // A double click on the picture: the variables window, kept with the
  // main window like every other window over it.
  Click(f->Image1, QEvent::MouseButtonDblClick);
  frmViewValue* v = frmViewValue::Instance();
  ASSERT_NE(v, nullptr);
  // The parent is the main window and not the about box, so the variables window does not go when
  // the about box is deleted.
  EXPECT_EQ(v->parentWidget(), main);
  EXPECT_EQ(v->windowType(), Qt::Dialog);
  EXPECT_TRUE(v->isVisible());
}

TEST_F(SmallWindows, AboutBoxInventsNoContacts) {
  // An installation that gives no contacts: no address, site, maker or
  // telephone line, and no request to write to them.
  main->TrayIcon_Click(Qt::LeftButton);
  frmAbout* f = frmAbout::Instance();
  ASSERT_NE(f, nullptr);
  const QString info = f->lblInfoProgram->text();
  // What remains is the product line, the line after it and the two library lines; the contact
  // part is left out whole rather than printed with blanks.
  EXPECT_EQ(info.split(u'\n').size(), 4);
  EXPECT_FALSE(info.contains(QStringLiteral("телефон")));
  EXPECT_FALSE(info.contains(QStringLiteral("000")));
  // isHidden() tells whether the label itself was hidden, whatever the state of its window.
  for (const QLabel* l : {f->lblEmail, f->lblWeb, f->lblWeb2, f->Label1})
    EXPECT_TRUE(l->isHidden()) << qPrintable(l->objectName());
  // Looks through every label in the window, at any depth, so a placeholder address in a label not
  // named above is found too.
  for (const QLabel* l : f->findChildren<QLabel*>())
    EXPECT_FALSE(l->text().contains(QStringLiteral("example."))) << qPrintable(l->objectName());
}

// ---- Licence and help ----------------------------------------------------------------------------

// The small information windows close on Escape, as a dialog does.
TEST_F(SmallWindows, InformationWindowsCloseOnEscape) {
  // The instance is fetched through a function because the pointer changes: it is null before
  // opening, set while open, and must be null again after Escape.
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<QWidget*()> instance;
  };
  const Case cases[] = {
      {"about", [] { ServicesFromAbove().ShowAbout(); },
       [] { return static_cast<QWidget*>(frmAbout::Instance()); }},
      {"licence", [] { RunCommand(mnuHelpLicense); },
       [] { return static_cast<QWidget*>(frmLicense::Instance()); }},
      {"advice", [] { RunCommand(mnuHelpAdvice); },
       [] { return static_cast<QWidget*>(frmAdvice::Instance()); }},
  };
  main->show();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    QWidget* w = c.instance();
    ASSERT_NE(w, nullptr);
    // Activation is up to the window manager and comes later, so the request is repeated on each
    // poll until the window is the active one.
    ASSERT_TRUE(QTest::qWaitFor([w] {
      w->activateWindow();
      return QApplication::activeWindow() == w;
    }));
    QTest::keySequence(w, QKeySequence(Qt::Key_Escape));
    Flush();
    EXPECT_EQ(c.instance(), nullptr);
    // Only after a failure: the window is closed by hand so that the next case does not start with
    // it still open.
    if (QWidget* left = c.instance()) left->close();
    Flush();
  }
}

// The windows of the "?" menu, walked: each opened from its item closes on
// Escape pressed where its focus is, as a dialog does.
TEST_F(SmallWindows, HelpMenuWindowsCloseOnEscapeWhereTheFocusIs) {
  main->show();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  QMenu* help = Action(mnuHelp)->menu<QMenu*>();
  ASSERT_NE(help, nullptr);
  int windows = 0;
  for (QAction* item : help->actions()) {
    // Separators, hidden items and disabled items open nothing and would fail the "no window"
    // check.
    if (item->isSeparator() || !item->isVisible() || !item->isEnabled()) continue;
    SCOPED_TRACE(item->objectName().toStdString());
    // Taken before the trigger, so that the window this item opens can be told from those already
    // there.
    const QWidgetList before = QApplication::topLevelWidgets();
    item->trigger();
    Flush();
    // A QPointer turns null when the window is deleted, so it can still be tested after Escape,
    // where a plain pointer would dangle.
    QPointer<QWidget> opened;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w != main && !before.contains(w) && w->parentWidget() == main) opened = w;
    // Falls back to a window that was already in the list before the trigger, for example one that
    // was hidden and is shown again.
    if (!opened)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != main && w->parentWidget() == main) opened = w;
    ASSERT_TRUE(opened) << "no window";
    ++windows;
    ASSERT_TRUE(QTest::qWaitFor([&opened] {
      opened->activateWindow();
      return QApplication::activeWindow() == opened;
    }));
    QWidget* focus = QApplication::focusWidget();
    // The key goes to the focused child where there is one, since a text box or button that
    // swallowed Escape would keep the window open. A focus outside the window is ignored and the
    // window gets the key itself.
    QTest::keyClick(focus && opened->isAncestorOf(focus) ? focus : opened.data(), Qt::Key_Escape);
    Flush();
    // Deleted and merely hidden both count as closed.
    EXPECT_TRUE(!opened || !opened->isVisible()) << qPrintable(opened->objectName());
    if (opened) opened->close();
    Flush();
  }
  // Guards against a walk that passes because it met fewer items than expected.
  EXPECT_EQ(windows, 3);
}

// The tip of the day comes up at the start while the start window goes:
// the window manager may hand the focus on to the main window after the
// tip has come up. The tip takes it back, so that Escape closes it; once
// the engineer has turned to the main window, the main window keeps it.
TEST_F(SmallWindows, TipOfTheDayAtTheStartKeepsTheKeys) {
  main->show();
  QWidget start;  // a stand-in for the start window
  start.show();
  ASSERT_TRUE(QTest::qWaitFor([&start] {
    start.activateWindow();
    return QApplication::activeWindow() == &start;
  }));
  ServicesFromAbove().ShowAdvice();
  // Goes null when the tip is deleted, which is how closing by Escape is checked below.
  QPointer<frmAdvice> tip = frmAdvice::Instance();
  ASSERT_TRUE(tip);
  ASSERT_TRUE(QTest::qWaitFor([&tip] { return QApplication::activeWindow() == tip; }));
  // The hand-over, after the tip: the main window is activated.
  struct Activations : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::WindowActivate) ++count;
      return false;
    }
  } activations;
  main->installEventFilter(&activations);
  start.hide();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&activations] { return activations.count > 0; }));
  main->removeEventFilter(&activations);
  // Nothing here activates the tip, so it can become active again only by its own doing.
  ASSERT_TRUE(QTest::qWaitFor([&tip] { return QApplication::activeWindow() == tip; }))
      << "the main window kept the focus";
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus && tip->isAncestorOf(focus));
  QTest::keyClick(focus, Qt::Key_Escape);
  Flush();
  EXPECT_FALSE(tip);

  // Turned to the main window first: it keeps the focus.
  ServicesFromAbove().ShowAdvice();
  tip = frmAdvice::Instance();
  ASSERT_TRUE(tip);
  ASSERT_TRUE(QTest::qWaitFor([&tip] { return QApplication::activeWindow() == tip; }));
  // The press is what tells this case from the hand-over above: it reaches the main window before
  // the activation, and the tip must then not take the focus back.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), main->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(main, &press);
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main; }));
  // Gives a late attempt by the tip to take the focus a chance to run before the second check.
  Flush();
  EXPECT_EQ(QApplication::activeWindow(), main);
  EXPECT_TRUE(tip && tip->isVisible());
}

TEST_F(SmallWindows, LicenceOpensOnce) {
  RunCommand(mnuHelpLicense);
  frmLicense* f = frmLicense::Instance();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parentWidget(), main);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Лицензионное соглашение"));
  // The text box gives its lines back with LF only, so the CR LF of the source text is converted
  // before comparing.
  EXPECT_EQ(f->txtLicense->toPlainText(),
            frmLicense::LicenseText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EXPECT_TRUE(f->txtLicense->isReadOnly());
  drawing::SaveScreenshot(f, QStringLiteral("frmLicense"));
  // Serves as a marker: if the second command filled the window again, the "x" would be
  // overwritten.
  f->txtLicense->setPlainText(QStringLiteral("x"));
  RunCommand(mnuHelpLicense);
  EXPECT_EQ(frmLicense::Instance(), f);
  EXPECT_EQ(f->txtLicense->toPlainText(), QStringLiteral("x"));  // loaded once per opening
  f->cmdOK->click();
  Flush();
  EXPECT_EQ(frmLicense::Instance(), nullptr);
}

TEST_F(SmallWindows, HelpSpringsBackToItsSmallestSize) {
  HelpText = QStringLiteral("Строка 1\r\nСтрока 2");
  // Set as the last step of the lambda. A failed ASSERT or a lambda that never ran leaves it
  // false, which the check after the call reports.
  bool checked = false;
  Script::PushModal([&checked](QDialog* d) {
    auto* f = qobject_cast<frmHelp*>(d);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Помощь"));
    EXPECT_EQ(f->txtHelp->toPlainText(), QStringLiteral("Строка 1\nСтрока 2"));
    f->resize(500, 400);
    QCoreApplication::processEvents();
    // The text box follows the window with a margin of 8 on each side: 500 by 400 leaves 484 by
    // 384.
    EXPECT_EQ(f->txtHelp->geometry(), QRect(8, 8, f->width() - 16, f->height() - 16));
    drawing::SaveScreenshot(f, QStringLiteral("frmHelp"));
    // Below the smallest size in both directions, so the window has to grow back.
    f->resize(100, 120);
    QCoreApplication::processEvents();
    // The limits apply to the outer size, frame included. Each pair of checks allows just one
    // value: 267 * 15 = 4005 reaches 4000 while 266 * 15 = 3990 does not, so the width is 267;
    // likewise 200 * 15 = 3000 makes the height 200.
    const QSize outer = f->frameGeometry().size();
    EXPECT_GE(outer.width() * 15, 4000);
    EXPECT_GE(outer.height() * 15, 3000);
    EXPECT_LT((outer.width() - 1) * 15, 4000);
    EXPECT_LT((outer.height() - 1) * 15, 3000);
    // The text box must fit the size the window sprang back to, not the 100 by 120 that was asked
    // for.
    EXPECT_EQ(f->txtHelp->geometry(), QRect(8, 8, f->width() - 16, f->height() - 16));
    checked = true;
  });
  ServicesFromAbove().ShowHelp(main);
  EXPECT_TRUE(checked);
  Flush();
  EXPECT_EQ(frmHelp::Instance(), nullptr);

  // An empty text opens an empty window.
  HelpText.clear();
  Script::PushModal(
      [](QDialog* d) { EXPECT_TRUE(qobject_cast<frmHelp*>(d)->txtHelp->toPlainText().isEmpty()); });
  // The help must also open without an owner window.
  ServicesFromAbove().ShowHelp(nullptr);
  EXPECT_EQ(Script::Unanswered(), 0);
}

// F1 in the main window, as the tip of the day promises ("F1 - вызов
// помощи"): the help window over the main window, with the program's keys.
TEST_F(SmallWindows, F1OpensTheProgramsHelp) {
  // Starts with no text, so the lines checked below can only have been put there by the key press.
  HelpText.clear();
  // Copied out of the dialog because the checks run after it has ended.
  QString shown;
  QWidget* owner = nullptr;
  Script::PushModal([&](QDialog* d) {
    auto* f = qobject_cast<frmHelp*>(d);
    ASSERT_NE(f, nullptr);
    shown = f->txtHelp->toPlainText();
    owner = f->parentWidget();
  });
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  QTest::keyClick(main, Qt::Key_F1);
  EXPECT_EQ(Script::Unanswered(), 0);
  EXPECT_EQ(owner, main);
  const QStringList lines = shown.split(QLatin1Char('\n'));
  // Needed before lines[0] is read.
  ASSERT_GE(lines.size(), 3) << shown.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("Кнопки быстрого доступа:"));
  EXPECT_TRUE(lines.contains(QStringLiteral("F1 - вызов помощи")));
  EXPECT_TRUE(lines.contains(QStringLiteral("F2 - настройка каналов")));
  Flush();
  EXPECT_EQ(frmHelp::Instance(), nullptr);
}

// ---- Variables ---------------------------------------------------------------------------------------

TEST_F(SmallWindows, VariablesLookup) {
  // Russian settings give the decimal comma expected in the value of Pi.
  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  PathFileData.clear();
  DataSave = false;
  Imposition = true;
  ScanTime = 750;
  NameValScaleY = QStringLiteral("мкм");
  struct Case {
    const char* typed;
    const char* shown;
  };
  // The lookup trims spaces and ignores case, and answers with the variable's own spelling: "
  // scantime " gives "ScanTime = 750". An unknown name gets a message, while blank input gets an
  // empty answer. Pi is cut after 11 decimals, not rounded: rounding would end in 359.
  const Case cases[] = {
      {"pi", "Pi = 3,14159265358"},
      {"  scantime ", "ScanTime = 750"},
      {"DATANGLOBAL", "DataNGlobal = 1048576"},
      {"MinSizeWindow", "MinSizeWindow = 50"},
      {"PathFileData", "PathFileData = "},
      {"DataSave", "DataSave = False"},
      {"Imposition", "Imposition = True"},
      {"ViewScan", "ViewScan = False"},
      {"NameValScaleY", "NameValScaleY = мкм"},
      {"Polus", "Unknown value ..."},
      {"   ", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frmViewValue::ValueText(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown));

  frmViewValue* v = frmViewValue::Show();
  EXPECT_EQ(v->windowTitle(), QStringLiteral("Переменные"));
  // The box opens with a text for which no value is shown; the field stays empty until a name is
  // picked or typed.
  EXPECT_EQ(v->cmbValue->currentText(), QStringLiteral("Combo1"));
  EXPECT_EQ(v->cmbValue->count(), 9);
  EXPECT_EQ(v->txtInfo->text(), QString());
  v->cmbValue->setCurrentIndex(7);  // ScanTime
  EXPECT_EQ(v->txtInfo->text(), QStringLiteral("ScanTime = 750"));
  // Typing looks the name up at once, by the same rules as above: the leading space and the small
  // letter do not matter.
  v->cmbValue->setEditText(QStringLiteral(" imposition"));
  EXPECT_EQ(v->txtInfo->text(), QStringLiteral("Imposition = True"));
  drawing::SaveScreenshot(v, QStringLiteral("frmViewValue"));
}

// ---- Copy stamp ------------------------------------------------------------------------------------------

TEST_F(SmallWindows, CopyStampScreenshot) {
  frmCopy* c = frmCopy::Load();
  // The font is pinned before the stamp is drawn, so that the screenshot does not depend on the
  // fonts of the machine.
  c->pctCopy->setFont(drawing::PinnedFont());
  c->SetCanvasSize(420, 160);
  {
    QPainter p(&c->pctCopy->Buffer());
    p.setPen(QColor(0, 0, 200));
    for (int x = 0; x < 420; ++x) p.drawPoint(x, 100 + static_cast<int>(40 * std::sin(x / 20.0)));
  }
  c->OutNameProductOfCopy();
  drawing::SaveScreenshot(c->Picture(), QStringLiteral("frmCopy_stamp"));
  // Unloaded here because TearDown's list does not include this window.
  frmCopy::Unload();
}

}  // namespace
