// The signal view's small windows: the time markers window "Маркеры", the
// channel line dialog "Свойства линий" and the colour legend "Цвета".
#include <QBitmap>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>

#include "core/PictureBox.h"
#include "core/modDialogs.h"
#include "core/modServices.h"
#include "core/modViewHooks.h"
#include "core/modWindows.h"
#include "mainwindow/frmEditDateTime.h"
#include "mainwindow/modLaunchers.h"
#include "model/base/modClock.h"
#include "model/modFormat.h"
#include "signal_fixture.h"
#include "signalview/frmSetupLine.h"
#include "signalview/frmViewColorProperty.h"
#include "signalview/frmViewMarker.h"
#include "signalview/modSignalViewExtrasCommands.h"

using namespace signaltest;
using signalgeo::Nearest;

namespace {

// The two settings sections that the tests read and write: the marker table's values go under the
// first, and window places and the legend's opacity step go under the second.
const QString kMarker = QStringLiteral("Marker");
const QString kConfig = QStringLiteral("Config");

// Lets queued window work finish before a test looks at the result. The last call is needed
// because processEvents leaves deleteLater objects alone when no event loop is running, so an
// unloaded window would otherwise still exist when the next one is loaded.
void Settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Common ground for the window tests. The windows and the model are global state, so SetUp resets
// the model and the scripted dialogs before a test, and TearDown unloads the windows even when a
// test stopped early at a failed ASSERT.
class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    drawing::UsePinnedFont();
    ResetModel();
    // Answers and shown dialogs are kept separately. Left-over answers would be given to the wrong
    // question, and left-over shown dialogs would spoil the counts that the tests compare.
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    InstallSignalViewExtrasCommands();
  }
  void TearDown() override {
    frmViewMarker::Unload();
    frmEditDateTime::Unload();
    frmSetupLine::Unload();
    frmViewColorProperty::Unload();
    CloseSignalView();
    // The unloads above may leave deferred deletes behind; they are carried out here, while the
    // test's hook is still in place.
    Settle();
    // Tests put lambdas here that can hold references to their own local variables, so the hook
    // must not outlive the test.
    EditMomentModal = {};
  }
};

// ---- Stored positions --------------------------------------------------------------------

TEST(StoredPosition, MustLieOnTheScreenWithRoomToSpare) {
  // A twip is a fifteenth of a pixel here: 1024 * 15 = 15360 and 768 * 15 = 11520. A position must
  // be at least 0 and less than the screen size minus 600 twips (40 pixels), so 14759 fits and
  // 14760 does not, and likewise 10919 and 10920 downwards.
  const QSize screen(1024, 768);  // 15360 x 11520 twips
  const struct {
    int x, y;
    bool fits;
  } cases[] = {{0, 0, true},        {-1, 0, false},     {0, -1, false},      {14759, 100, true},
               {14760, 100, false}, {100, 10919, true}, {100, 10920, false}, {-15, -15, false}};
  for (const auto& c : cases) EXPECT_EQ(StoredPositionFits(c.x, c.y, screen), c.fits) << c.x << ", " << c.y;
}

// ---- Markers -------------------------------------------------------------------------------------

class Markers : public Windows {
 protected:
  // The marker tables are global and counted from 1. The full hundred slots are zeroed, not just
  // those below MarkerN, because tests write to slots directly and look at slots beyond the count.
  void SetUp() override {
    Windows::SetUp();
    // Removes the stored markers before a window is loaded, so that a value found under this
    // section later was written by the test itself.
    DeleteSetting(kMarker);
    MarkerN = 0;
    for (int i = 1; i <= 100; ++i) {
      MarkerColor(i) = 0;
      MarkerDate(i) = 0;
      MarkerRemark(i) = QString();
      MarkerOn(i) = 0;
      MarkerShift(i) = 0;
    }
  }
  // Loads and shows the window. Tests that need particular markers or a stored rectangle at
  // opening must set them before this call.
  frmViewMarker* OpenMarkers() {
    frmViewMarker* w = frmViewMarker::Load();
    w->show();
    return w;
  }
  // Declared before clock_ because the clock's lambda reads it through this: members are built in
  // this order and destroyed in reverse, so the moment exists for as long as the clock can ask for
  // it.
  const QDateTime moment_{QDate(2024, 5, 6), QTime(7, 8, 9)};
  ScopedClock clock_{[this] { return moment_; }};
};

// Follows one new marker through the three places that must agree: the global tables, the grid's
// cells and the stored settings.
TEST_F(Markers, ANewMarkerIsRedShownUnshiftedAndNamedAfterItsNumber) {
  frmViewMarker* w = OpenMarkers();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Маркеры"));
  EXPECT_EQ(w->MSFlexGrid1->rowCount(), 1);
  EXPECT_FALSE(w->cmdDelete->isEnabled());
  EXPECT_FALSE(w->cmdClear->isEnabled());
  w->cmdAdd_Click();
  ASSERT_EQ(MarkerN, 1);
  // Colours are held as 0xBBGGRR, so 255 is 0x0000FF, pure red. The cell's background below is the
  // same colour in Qt's order, QColor(255, 0, 0).
  EXPECT_EQ(MarkerColor(1), 255);
  EXPECT_EQ(MarkerDate(1), DayCountOf(moment_));
  EXPECT_EQ(MarkerRemark(1).Trimmed(), QStringLiteral("Маркер №1"));
  EXPECT_EQ(MarkerOn(1), 1);
  EXPECT_EQ(MarkerShift(1), 0);
  // GridRows counts the header and an empty last row as well as the markers: 1 + 1 + 1 = 3. The Qt
  // table's own rowCount leaves the header out, which gives 2.
  EXPECT_EQ(w->GridRows, 3);
  EXPECT_EQ(w->MSFlexGrid1->rowCount(), 2);
  const QStringList cells = {w->CellText(1, 0), w->CellText(1, 1), w->CellText(1, 2), w->CellText(1, 3),
                             w->CellText(1, 4)};
  EXPECT_EQ(cells, (QStringList{QStringLiteral("1"), QStringLiteral("06.05.2024 7:08:09"),
                                QStringLiteral("Маркер №1"), QStringLiteral("да"), QStringLiteral("0")}));
  // CellText counts the header as row 0, while the Qt table's items start below it, so marker 1 is
  // row 1 there and item row 0 here.
  EXPECT_EQ(w->MSFlexGrid1->item(0, 0)->background().color(), QColor(255, 0, 0));
  EXPECT_TRUE(w->cmdDelete->isEnabled());
  EXPECT_TRUE(w->cmdClear->isEnabled());
  // Stored at once.
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerN")), QStringLiteral("1"));
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerColor1")), QStringLiteral("255"));
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerOn1")), QStringLiteral("1"));
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerShift1")), QStringLiteral("0"));
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerDate1")), DateToText(DayCountOf(moment_)));
  const QString remark = GetSetting(kMarker, QStringLiteral("MarkerRemark1"));
  // The remark is a fixed field of 50 characters filled up with spaces, and it is stored with that
  // filling. That is why the text is trimmed before it is compared.
  EXPECT_EQ(remark.size(), 50);
  EXPECT_EQ(remark.trimmed(), QStringLiteral("Маркер №1"));
}

TEST_F(Markers, AddingRedrawsTheOpenSignalView) {
  WriteRecord(4096, 1000, 3, [](int, std::int32_t f) { return Sine(1000, 512, f); });
  frmViewSignal* v = frmViewSignal::Load();
  v->resize(700, 400);
  v->show();
  Settle();
  // Draws what is still pending from opening the view. Without this the first drawing could be
  // counted as the redraw caused by the new marker.
  v->FlushPicture();
  const int passes = v->PassCount();
  OpenMarkers()->cmdAdd_Click();
  v->FlushPicture();
  // Exactly one more pass: the new marker asks for a redraw, and does not cause several.
  EXPECT_EQ(v->PassCount(), passes + 1);
}

// Deletion closes the gap: slot 3 is copied into slot 2 with its five values, then slot 3 is
// emptied and the count falls to 2. Slot 3 gets values unlike a new marker's so that a field left
// behind would be noticed.
TEST_F(Markers, DeletingTheMiddleOfThreeMovesTheLastDown) {
  frmViewMarker* w = OpenMarkers();
  for (int i = 0; i < 3; ++i) w->cmdAdd_Click();
  MarkerColor(3) = 0x00FF00;
  MarkerRemark(3) = QStringLiteral("Третий");
  MarkerOn(3) = 0;
  MarkerShift(3) = 2;
  MarkerDate(3) = 45000.25;
  // Writing to the tables does not touch the grid, so it is refilled here before a row is chosen.
  w->SetDataFlexGrid();
  // Cancel keeps everything.
  w->SetCurrentCell(2, 2);
  // Answers are queued before the click, because the confirmation is asked and answered inside
  // cmdDelete_Click.
  dialogs::Script::Push(vbCancel);
  w->cmdDelete_Click();
  EXPECT_EQ(MarkerN, 3);
  dialogs::Script::Push(vbOK);
  w->cmdDelete_Click();
  ASSERT_EQ(MarkerN, 2);
  EXPECT_EQ(MarkerColor(2), 0x00FF00);
  EXPECT_EQ(MarkerRemark(2).Trimmed(), QStringLiteral("Третий"));
  EXPECT_EQ(MarkerOn(2), 0);
  EXPECT_EQ(MarkerShift(2), 2);
  EXPECT_EQ(MarkerDate(2), 45000.25);
  // The slot beyond the new count must be emptied too, or the old colour, moment and text would
  // stay in the table behind the count.
  EXPECT_EQ(MarkerColor(3), 0);
  EXPECT_EQ(MarkerDate(3), 0);
  EXPECT_EQ(MarkerRemark(3).Trimmed(), QString());
  EXPECT_EQ(w->CellText(2, 3), QStringLiteral("нет"));
  EXPECT_EQ(w->MSFlexGrid1->rowCount(), 3);
  // One dialog for the cancelled attempt and one for the confirmed one. The same count is checked
  // again at the end to prove that the later clicks asked nothing.
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 2u);
  const dialogs::Shown& box = dialogs::Script::ShownDialogs().back();
  EXPECT_EQ(box.title, QStringLiteral("Маркеры"));
  EXPECT_EQ(box.text, QStringLiteral("Вы действительно хотите удалить маркер?"));
  EXPECT_EQ(box.style, vbOKCancel + vbExclamation + vbDefaultButton2);
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerN")), QStringLiteral("2"));
  // The next one takes the freed slot, red again.
  w->cmdAdd_Click();
  EXPECT_EQ(MarkerColor(3), 255);
  // The header row and the empty last row delete nothing and ask nothing.
  for (const int row : {0, 4}) {
    w->SetCurrentCell(row, 1);
    w->cmdDelete_Click();
  }
  EXPECT_EQ(MarkerN, 3);
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 2u);
}

TEST_F(Markers, ClearingEmptiesTheTableAndTheGrid) {
  frmViewMarker* w = OpenMarkers();
  for (int i = 0; i < 3; ++i) w->cmdAdd_Click();
  dialogs::Script::Push(vbOK);
  w->cmdClear_Click();
  EXPECT_EQ(MarkerN, 0);
  // The header and the empty last row remain, so the count is 2 here and 1 in the Qt table.
  EXPECT_EQ(w->GridRows, 2);
  EXPECT_EQ(w->MSFlexGrid1->rowCount(), 1);
  EXPECT_EQ(w->CellText(1, 2), QString());
  // Looks at a slot inside the old range, since setting MarkerN to 0 alone would leave the old
  // values in the table.
  EXPECT_EQ(MarkerColor(2), 0);
  EXPECT_FALSE(w->cmdDelete->isEnabled());
  EXPECT_FALSE(w->cmdClear->isEnabled());
  EXPECT_TRUE(w->cmdAdd->isEnabled());
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().text,
            QStringLiteral("Вы действительно хотите очистить все маркеры?"));
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerN")), QStringLiteral("0"));
}

TEST_F(Markers, AHundredAtMost) {
  // Sets the count directly instead of adding 99 markers. The grid then has 99 marker rows and the
  // empty one, 100 in all.
  MarkerN = 99;
  frmViewMarker* w = OpenMarkers();
  EXPECT_EQ(w->MSFlexGrid1->rowCount(), 100);
  w->cmdAdd_Click();
  EXPECT_EQ(MarkerN, 100);
  EXPECT_FALSE(w->cmdAdd->isEnabled());
  // Calling the handler directly goes round the disabled button, so this shows that the handler
  // itself keeps the limit. A hundred and first marker would lie outside the table's slots 1 to
  // 100.
  w->cmdAdd_Click();
  EXPECT_EQ(MarkerN, 100);
  EXPECT_EQ(w->MSFlexGrid1->rowCount(), 101);
}

// The answer is trimmed first and cut afterwards: 2 + 60 + 2 characters become 60, and the table
// keeps the first 50, that is 30 of the first letter and 20 of the second.
TEST_F(Markers, DescriptionIsCutToFiftyCharactersInTheTable) {
  frmViewMarker* w = OpenMarkers();
  w->cmdAdd_Click();
  const QString sixty = QString(30, QChar(u'а')) + QString(30, QChar(u'б'));
  w->SetCurrentCell(1, frmViewMarker::ColText);
  dialogs::Script::PushText(QStringLiteral("  ") + sixty + QStringLiteral("  "));
  w->MSFlexGrid1_DblClick();
  EXPECT_EQ(MarkerRemark(1).Trimmed(), sixty.left(50));
  // The cell gets the whole trimmed answer, while the table has the cut one. They agree again once
  // SetDataFlexGrid refills the grid from the table.
  EXPECT_EQ(w->CellText(1, frmViewMarker::ColText), sixty);
  const dialogs::Shown& box = dialogs::Script::ShownDialogs().back();
  EXPECT_EQ(box.kind, dialogs::Kind::InputBox);
  EXPECT_EQ(box.title, QStringLiteral("Маркер"));
  EXPECT_EQ(box.text, QStringLiteral("Введите описание маркера\r\n(не более 50 символов)"));
  EXPECT_EQ(box.defaultText, QStringLiteral("Маркер №1"));
  w->SetDataFlexGrid();
  EXPECT_EQ(w->CellText(1, frmViewMarker::ColText), sixty.left(50));
  // An empty answer (or Cancel) keeps the text and stores nothing.
  SaveSetting(kMarker, QStringLiteral("MarkerRemark1"), QStringLiteral("kept"));
  // Three spaces trim to nothing, so this answer counts as empty.
  dialogs::Script::PushText(QStringLiteral("   "));
  w->MSFlexGrid1_DblClick();
  EXPECT_EQ(MarkerRemark(1).Trimmed(), sixty.left(50));
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerRemark1")), QStringLiteral("kept"));
}

TEST_F(Markers, ShiftMustBeAWholeNumberOfThirtyTwoBits) {
  frmViewMarker* w = OpenMarkers();
  w->cmdAdd_Click();
  w->SetCurrentCell(1, frmViewMarker::ColShift);
  dialogs::Script::PushText(QStringLiteral("3"));
  w->MSFlexGrid1_DblClick();
  EXPECT_EQ(MarkerShift(1), 3);
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerShift1")), QStringLiteral("3"));
  // The refused answers are a word, a fraction, a number above the 32-bit limit of 2147483647, and
  // a number followed by text. After each one the table, the cell and the stored setting must
  // still hold 3.
  for (const char* bad : {"abc", "1.5", "3000000000", "2 строки"}) {
    // Clearing the list in each round lets the count below cover just this round's dialogs.
    dialogs::Script::ClearShown();
    dialogs::Script::PushText(QString::fromUtf8(bad));
    w->MSFlexGrid1_DblClick();
    EXPECT_EQ(MarkerShift(1), 3) << bad;
    EXPECT_EQ(w->CellText(1, frmViewMarker::ColShift), QStringLiteral("3")) << bad;
    EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerShift1")), QStringLiteral("3")) << bad;
    ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 2u) << bad;  // the question and the notice
    EXPECT_EQ(dialogs::Script::ShownDialogs().back().kind, dialogs::Kind::MessageBox);
  }
  dialogs::Script::PushText(QStringLiteral("-2"));
  w->MSFlexGrid1_DblClick();
  EXPECT_EQ(MarkerShift(1), -2);
  // An empty answer leaves the shift as it was, and is not read as 0.
  dialogs::Script::PushText(QString());
  w->MSFlexGrid1_DblClick();
  EXPECT_EQ(MarkerShift(1), -2);
}

// A double click acts according to the current column: the shown column switches between 1 and 0,
// the number column asks for the marker's colour, and the time column calls EditMomentModal.
TEST_F(Markers, ShownColourAndTimeCells) {
  frmViewMarker* w = OpenMarkers();
  w->cmdAdd_Click();
  w->SetCurrentCell(1, frmViewMarker::ColShown);
  w->MSFlexGrid1_DblClick();
  EXPECT_EQ(MarkerOn(1), 0);
  EXPECT_EQ(w->CellText(1, frmViewMarker::ColShown), QStringLiteral("нет"));
  w->MSFlexGrid1_DblClick();
  EXPECT_EQ(MarkerOn(1), 1);

  w->SetCurrentCell(1, frmViewMarker::ColNumber);
  dialogs::Script::PushText(QStringLiteral("#00ff00"));
  w->MSFlexGrid1_DblClick();
  EXPECT_EQ(MarkerColor(1), 0x00FF00);
  EXPECT_EQ(w->MSFlexGrid1->item(0, 0)->background().color(), QColor(0, 255, 0));
  const dialogs::Shown& chooser = dialogs::Script::ShownDialogs().back();
  EXPECT_EQ(chooser.kind, dialogs::Kind::Color);
  EXPECT_EQ(chooser.title, QStringLiteral("Цвет маркера"));
  // The chooser starts from the colour the marker had before the edit, red, written in Qt's
  // #rrggbb order.
  EXPECT_EQ(chooser.defaultText, QStringLiteral("#ff0000"));
  dialogs::Script::PushText(QString());  // cancelled: the colour stays
  w->MSFlexGrid1_DblClick();
  EXPECT_EQ(MarkerColor(1), 0x00FF00);

  // The time dialog edits the marker's moment; the record's stays.
  RecordDateTime = 40000.0;
  const double before = MarkerDate(1);
  double seen = 0.0;
  // Stands in for the time dialog: it notes the moment it was given and returns one half a day
  // later, as 1.0 is a whole day. The optional result leaves room for a dialog that was cancelled.
  EditMomentModal = [&seen, w](QWidget* owner, double moment) -> std::optional<double> {
    EXPECT_EQ(owner, w);
    seen = moment;
    return moment + 0.5;
  };
  w->SetCurrentCell(1, frmViewMarker::ColTime);
  w->MSFlexGrid1_DblClick();
  EXPECT_EQ(seen, before);
  EXPECT_EQ(MarkerDate(1), before + 0.5);
  EXPECT_EQ(RecordDateTime, 40000.0);
  EXPECT_EQ(w->CellText(1, frmViewMarker::ColTime), GeneralDateText(before + 0.5));
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerDate1")), DateToText(before + 0.5));
}

// A marker's time edited while the record's "Дата и время" is open: the
// marker's editor is a window of its own that shows and edits the marker's
// moment; the record's window stays open as it was, and so does the
// record's moment.
TEST_F(Markers, AMarkersTimeIsEditedBesideTheRecordsDateWindow) {
  EditMomentModal = [](QWidget* owner, double moment) { return frmEditDateTime::EditMoment(owner, moment); };
  auto at = [](int h, int m, int s) { return DayCountOf(QDateTime(QDate(2020, 1, 2), QTime(h, m, s))); };
  RecordDateTime = at(3, 4, 5);
  frmViewMarker* w = OpenMarkers();
  w->cmdAdd_Click();
  // Written straight to the table to get a time close to the record's, 3:05:45 against 3:04:05.
  // Differing minutes and seconds show whose moment an editor has loaded.
  MarkerDate(1) = at(3, 5, 45);
  w->SetDataFlexGrid();
  frmEditDateTime* record = frmEditDateTime::Show();
  ASSERT_NE(record, nullptr);
  // Moves the minutes from 4 to 30 without confirming. The value must survive the marker's edit,
  // which it would not if both edits shared one window.
  record->fsbMinutes->setValue(30);  // the engineer's edit under way stays

  // The checks inside the callback count for nothing if the dialog never opens, so this flag
  // proves that the callback ran.
  bool driven = false;
  // Queued before the double click because the modal dialog holds the call until it is closed; the
  // callback works the dialog from inside and must press a button to end it.
  dialogs::Script::PushModal([record, &driven](QDialog* d) {
    driven = true;
    auto* f = qobject_cast<frmEditDateTime*>(d);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f, record);
    EXPECT_EQ(f->lblHour->text(), QStringLiteral("3"));
    EXPECT_EQ(f->lblMinutes->text(), QStringLiteral("5"));
    EXPECT_EQ(f->lblSeconds->text(), QStringLiteral("45"));
    // Only the seconds are changed, so the marker must come out as 3:05:46.
    f->fsbSeconds->setValue(46);
    f->cmdOK->click();
  });
  w->SetCurrentCell(1, frmViewMarker::ColTime);
  w->MSFlexGrid1_DblClick();
  Settle();
  EXPECT_TRUE(driven);
  EXPECT_EQ(MarkerDate(1), at(3, 5, 46));
  EXPECT_EQ(w->CellText(1, frmViewMarker::ColTime), GeneralDateText(at(3, 5, 46)));
  EXPECT_EQ(RecordDateTime, at(3, 4, 5));
  // Instance must still name the record's window after the marker's editor has come and gone;
  // otherwise a later unload would miss it.
  ASSERT_EQ(frmEditDateTime::Instance(), record);
  EXPECT_TRUE(record->isVisible());
  EXPECT_EQ(record->lblHour->text(), QStringLiteral("3"));
  EXPECT_EQ(record->fsbMinutes->value(), 30);
  EXPECT_EQ(record->lblSeconds->text(), QStringLiteral("5"));

  // "Закрыть" in the marker's window keeps the marker's moment.
  dialogs::Script::PushModal([](QDialog* d) {
    auto* f = qobject_cast<frmEditDateTime*>(d);
    ASSERT_NE(f, nullptr);
    // The changed seconds are thrown away by the cancel button, so the marker stays at 46 seconds.
    f->fsbSeconds->setValue(50);
    f->cmdCancel->click();
  });
  w->MSFlexGrid1_DblClick();
  Settle();
  EXPECT_EQ(MarkerDate(1), at(3, 5, 46));
  EXPECT_EQ(frmEditDateTime::Instance(), record);
}

// Saving goes from slot 1 to MarkerN and leaves higher slots' settings alone. With two markers,
// the old text stored for slot 5 stays where it is.
TEST_F(Markers, SavesOnlyTheSlotsInUse) {
  SaveSetting(kMarker, QStringLiteral("MarkerRemark5"), QStringLiteral("старый"));
  MarkerN = 2;
  MarkerRemark(1) = QStringLiteral("a");
  MarkerShift(2) = -4;
  frmViewMarker::SaveMarker();
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerN")), QStringLiteral("2"));
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerShift2")), QStringLiteral("-4"));
  // One letter and 49 spaces make the fixed 50 characters.
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerRemark1")), QStringLiteral("a") + QString(49, u' '));
  EXPECT_EQ(GetSetting(kMarker, QStringLiteral("MarkerRemark5")), QStringLiteral("старый"));
  // An index is valid from 1 to MarkerN, so with two markers 2 passes, while 3 and 0 do not.
  EXPECT_TRUE(frmViewMarker::CheckMarkerIndex(2));
  EXPECT_FALSE(frmViewMarker::CheckMarkerIndex(3));
  EXPECT_FALSE(frmViewMarker::CheckMarkerIndex(0));
}

TEST_F(Markers, TheRectangleIsStoredAndTakenBackWhenItFits) {
  const QSize screen = ScreenPixels();
  // Settings are in twips and the window is in pixels: 1500 / 15 = 100, 750 / 15 = 50, 6000 / 15 =
  // 400 and 3000 / 15 = 200.
  SaveSettingLong(kConfig, QStringLiteral("ViewMarkerX"), 1500);
  SaveSettingLong(kConfig, QStringLiteral("ViewMarkerY"), 750);
  SaveSettingLong(kConfig, QStringLiteral("ViewMarkerW"), 6000);
  SaveSettingLong(kConfig, QStringLiteral("ViewMarkerH"), 3000);
  frmViewMarker* w = OpenMarkers();
  EXPECT_FALSE(w->FirstActivate);
  // The place is the client area's, stored and taken back alike.
  EXPECT_EQ(w->geometry().topLeft(), QPoint(100, 50));
  EXPECT_EQ(w->size(), QSize(400, 200));
  // The layout: the grid above the buttons, "Закрыть" at the right.
  EXPECT_EQ(w->MSFlexGrid1->geometry(), QRect(0, 0, 400, 200 - 41));
  EXPECT_EQ(w->cmdClose->pos(), QPoint(400 - 80, 200 - 33));
  EXPECT_EQ(w->cmdAdd->pos(), QPoint(400 - 320, 200 - 33));
  // In twips this becomes 120 * 15 = 1800 and 420 * 15 = 6300, the values expected in the settings
  // after the unload.
  w->setGeometry(120, 60, 420, 240);
  frmViewMarker::Unload();
  Settle();
  EXPECT_FALSE(ViewMarkerLoaded);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("ViewMarkerX")), QStringLiteral("1800"));
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("ViewMarkerW")), QStringLiteral("6300"));
  // A rectangle that does not fit the screen is ignored.
  SaveSettingLong(kConfig, QStringLiteral("ViewMarkerX"), screen.width() * 15 - 600);
  SaveSettingLong(kConfig, QStringLiteral("ViewMarkerW"), screen.width() * 15);
  w = OpenMarkers();
  EXPECT_NE(w->pos().x(), screen.width() - 40);
  EXPECT_NE(w->width(), screen.width());
}

// The window registers its refill hook while it is loaded and removes it on closing. If the hook
// stayed behind, a later refresh would call into a window that is gone.
TEST_F(Markers, TheViewMenuItemOpensOneWindowAndTheRefreshRefillsIt) {
  Trigger(mnuViewMarker);
  frmViewMarker* w = frmViewMarker::Instance();
  ASSERT_NE(w, nullptr);
  Trigger(mnuViewMarker);
  EXPECT_EQ(frmViewMarker::Instance(), w);
  // Changes the count behind the window's back; the grid follows once the hook is called, with two
  // markers and the empty row.
  MarkerN = 2;
  EXPECT_TRUE(CallViewHook(ViewHook::MarkerSetDataFlexGrid));
  EXPECT_EQ(w->MSFlexGrid1->rowCount(), 3);
  w->cmdClose_Click();
  Settle();
  EXPECT_FALSE(ViewMarkerLoaded);
  EXPECT_FALSE(HasViewHook(ViewHook::MarkerSetDataFlexGrid));
}

TEST_F(Markers, Screenshot) {
  frmViewMarker* w = OpenMarkers();
  for (int i = 0; i < 3; ++i) w->cmdAdd_Click();
  MarkerColor(2) = 0xC08000;
  MarkerOn(3) = 0;
  MarkerRemark(3) = QStringLiteral("Пуск агрегата");
  w->SetDataFlexGrid();
  w->SetCurrentCell(2, 2);
  // The check asks only that a picture was saved; its looks are not compared.
  EXPECT_FALSE(drawing::SaveScreenshot(w, QStringLiteral("frmViewMarker")).isEmpty());
}

// ---- Channel line dialog --------------------------------------------------------------------------

class LineDialog : public Windows {
 protected:
  // Puts the channel's values in place and loads the dialog without showing it. SetupLineChannel
  // must be set before Load, because the dialog takes its values from that channel. The widths 2
  // and 3 differ so that mixing up the two lines would be noticed.
  frmSetupLine* OpenFor(std::int32_t channel, std::int32_t color) {
    SetupLineChannel = channel;
    ChannelColor(channel) = color;
    ChannelLineWidthSignal(channel) = 2;
    ChannelLineWidthSpectr(channel) = 3;
    return frmSetupLine::Load();
  }
};

// The index is 25 * red + 5 * green + blue, with five levels from 0 to 4 that stand for 00, 40,
// 80, C0 and FF. The column is 5 * red + blue and the row is green: swatch 24 has green 4 and blue
// 4, so it is 0xFFFF00 at column 4, row 4.
TEST_F(LineDialog, SwatchColoursAndPlaces) {
  const struct {
    int index;
    std::int32_t color;  // 0xBBGGRR
    int column, row;
  } cases[] = {{0, 0x000000, 0, 0},   {100, 0x0000FF, 20, 0}, {124, 0xFFFFFF, 24, 4},
               {24, 0xFFFF00, 4, 4},  {31, 0x404040, 6, 1},   {62, 0x808080, 12, 2},
               {93, 0xC0C0C0, 18, 3}, {5, 0x004000, 0, 1},    {1, 0x400000, 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(frmSetupLine::SwatchColor(c.index), c.color) << c.index;
    EXPECT_EQ(frmSetupLine::SwatchColumn(c.index), c.column) << c.index;
    EXPECT_EQ(frmSetupLine::SwatchRow(c.index), c.row) << c.index;
  }
  // Five levels of three colours give 5 * 5 * 5 = 125 colours, and 25 columns by 5 rows give as
  // many places. A set drops duplicates, so two swatches sharing a colour or a place would show as
  // a smaller count.
  QSet<std::int32_t> colors;
  QSet<std::pair<int, int>> places;
  for (int i = 0; i < frmSetupLine::kSwatches; ++i) {
    colors.insert(frmSetupLine::SwatchColor(i));
    places.insert({frmSetupLine::SwatchColumn(i), frmSetupLine::SwatchRow(i)});
  }
  EXPECT_EQ(colors.size(), 125);
  EXPECT_EQ(places.size(), 125);
  // The code is written in decimal and then as six hexadecimal digits, with zeros in front where
  // needed.
  EXPECT_EQ(frmSetupLine::CodeText(255), QStringLiteral("255 - H0000FF"));
  EXPECT_EQ(frmSetupLine::CodeText(0xABCDEF), QStringLiteral("11259375 - HABCDEF"));
}

TEST_F(LineDialog, RedMarksSwatchHundred) {
  frmSetupLine* d = OpenFor(4, 255);
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Свойства линий"));
  EXPECT_EQ(d->MarkedSwatch(), 100);
  // MarkedSwatch returns one index and would not reveal a second mark, so the marks themselves are
  // counted.
  int marked = 0;
  for (int i = 0; i < frmSetupLine::kSwatches; ++i) marked += d->Marked(i) ? 1 : 0;
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(d->txtCodeColor->text(), QStringLiteral("255 - H0000FF"));
  EXPECT_TRUE(d->txtCodeColor->isReadOnly());
  EXPECT_EQ(d->scrLineSignal->value(), 2);
  EXPECT_EQ(d->lblLineSpectr->text(), QStringLiteral("3"));
  // The swatch's place in the frame: column 20, row 0.
  EXPECT_EQ(d->lblColor[100]->geometry(), QRect(16 + 24 * 20, 24, 17, 17));
}

// 0xFD lies between the palette's levels C0 and FF, so no swatch matches and MarkedSwatch gives
// -1. OK must then write back the colour as it came, and not round it to a neighbour or replace it
// with black.
TEST_F(LineDialog, AColourOffThePaletteMarksNoneAndOkChangesOnlyTheWidths) {
  frmSetupLine* d = OpenFor(4, 0x0000FD);
  EXPECT_EQ(d->MarkedSwatch(), -1);
  EXPECT_EQ(d->txtCodeColor->text(), QStringLiteral("253 - H0000FD"));
  d->scrLineSignal->setValue(5);
  d->cmdOK_Click();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(ChannelColor(4), 0x0000FD);
  EXPECT_EQ(ChannelLineWidthSignal(4), 5);
  EXPECT_EQ(ChannelLineWidthSpectr(4), 3);
}

// The chosen colour and widths live in the dialog until OK. The edited colour is seen to change
// here while the channel's own values stay as they were.
TEST_F(LineDialog, CancelWritesNothing) {
  frmSetupLine* d = OpenFor(4, 255);
  d->lblColor_Click(31);
  EXPECT_EQ(d->EditedColor(), 0x404040);
  EXPECT_EQ(d->txtCodeColor->text(), QStringLiteral("4210752 - H404040"));
  d->scrLineSpectr->setValue(1);
  d->cmdCancel_Click();
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_EQ(ChannelColor(4), 255);
  EXPECT_EQ(ChannelLineWidthSignal(4), 2);
  EXPECT_EQ(ChannelLineWidthSpectr(4), 3);
}

TEST_F(LineDialog, DoubleClickOnASwatchAppliesAndCloses) {
  frmSetupLine* d = OpenFor(4, 255);
  d->show();
  QLabel* swatch = d->lblColor[62];
  const QPointF at(5, 5);
  // A real mouse event is sent to the label, so the path from the swatch to the dialog is tested
  // too and not just the click handler.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, swatch->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(swatch, &dbl);
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(ChannelColor(4), 0x808080);
}

// Values outside the range are pulled to the nearest limit: 9 becomes 5 and 0 becomes 1. The
// sample line is redrawn with the new width.
TEST_F(LineDialog, SpinsStayWithinOneToFiveAndDrawTheLine) {
  frmSetupLine* d = OpenFor(4, 255);
  d->scrLineSignal->setValue(9);
  EXPECT_EQ(d->scrLineSignal->value(), 5);
  EXPECT_EQ(d->lblLineSignal->text(), QStringLiteral("5"));
  d->scrLineSpectr->setValue(0);
  EXPECT_EQ(d->scrLineSpectr->value(), 1);
  const QImage& strip = d->pctLineSignal->Buffer();
  // Counts the line's pixels in a strip one pixel wide through the middle. For a horizontal line
  // that number is its thickness, so 5 and 1 are expected.
  const int x = strip.width() / 2;
  EXPECT_EQ(drawing::CountColor(strip, QRect(x, 0, 1, strip.height()), QColor(255, 0, 0)), 5);
  EXPECT_EQ(
      drawing::CountColor(d->pctLineSpectr->Buffer(), QRect(x, 0, 1, strip.height()), QColor(255, 0, 0)), 1);
}

TEST_F(LineDialog, TheChannelSetupOpensItThroughItsSlot) {
  ASSERT_TRUE(ServicesFromAbove().ShowSetupLine);
  ChannelColor(7) = 0x123456;
  // ShowSetupLine returns after the dialog has closed, so the choice of swatch 100 and the press
  // on OK are queued beforehand.
  dialogs::Script::PushModal([](QDialog* d) {
    auto* dialog = static_cast<frmSetupLine*>(d);
    dialog->lblColor_Click(100);
    dialog->cmdOK->click();
  });
  ServicesFromAbove().ShowSetupLine(7);
  EXPECT_EQ(ChannelColor(7), 255);
  EXPECT_EQ(SetupLineChannel, 7);
  // The slot must also unload the dialog when it is done, so that the next channel starts with a
  // fresh one.
  EXPECT_FALSE(frmSetupLine::IsLoaded());
  // No channel: nothing is shown.
  dialogs::Script::ClearShown();
  ServicesFromAbove().ShowSetupLine(0);
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

TEST_F(LineDialog, Screenshot) {
  frmSetupLine* d = OpenFor(2, 0xC08040);
  // 47 = 25 * 1 + 5 * 4 + 2, which is red level 1, green level 4 and blue level 2. The picture
  // thus shows a marked swatch at column 7, row 4.
  d->lblColor_Click(47);
  d->show();
  EXPECT_FALSE(drawing::SaveScreenshot(d, QStringLiteral("frmSetupLine")).isEmpty());
}

// ---- Colour legend ----------------------------------------------------------------------------

class Legend : public Windows {
 protected:
  void SetUp() override {
    Windows::SetUp();
    // The place and direction texts become part of a row's text and so of the window's width. They
    // are cleared for the 32 channels, and channel 2 alone gets them, to keep the expected widths
    // known.
    for (int n = 1; n <= 32; ++n) {
      ChannelPlace(n).clear();
      ChannelDirect(n).clear();
    }
    ChannelPlace(2) = QStringLiteral("ВГП");
    ChannelDirect(2) = QStringLiteral("ЛБ");
  }
  frmViewColorProperty* OpenLegend() {
    frmViewColorProperty* w = frmViewColorProperty::Load();
    w->show();
    return w;
  }
  // The rows' positions: 2h, then each 1.5h further, rounded.
  static std::vector<int> RowYs(int h, int rows) {
    // Returns one entry more than there are rows; the last is where the next row would be and sets
    // the window's height. The rounded value is carried into the next step, as rounding at the end
    // could give other pixels. For h = 14 and three rows the result is 28, 49, 70 and 91.
    std::vector<int> ys;
    double y = 2 * h;
    for (int i = 0; i < rows; ++i) {
      ys.push_back(static_cast<int>(y));
      y = Nearest(y + 1.5 * h);
    }
    ys.push_back(static_cast<int>(y));
    return ys;
  }
};

TEST_F(Legend, RowsInTheChannelsColoursSizeTheWindow) {
  frmViewColorProperty* w = OpenLegend();
  EXPECT_TRUE(ViewColorPropertyLoaded);
  EXPECT_EQ(w->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
  const int h = QFontMetrics(w->font()).height();
  EXPECT_EQ(w->RowHeight(), h);
  const std::vector<int> ys = RowYs(h, 3);
  // The bottom edge follows from the position after the third row, so the window has no fixed
  // height.
  EXPECT_EQ(w->height(), ys.back() + 1);
  EXPECT_EQ(frmViewColorProperty::RowText(2), QStringLiteral("Канал №2 Напряжение ВГП ЛБ"));
  EXPECT_EQ(frmViewColorProperty::RowText(1), QStringLiteral("Канал №1 Напряжение"));
  // Row 1 is measured in bold and row 2 in the normal font, and the wider of the two sets the text
  // column. Measuring both in one font could give a wrong width.
  QFont bold = w->font();
  bold.setBold(true);
  const int w1 = std::max(QFontMetrics(bold).horizontalAdvance(frmViewColorProperty::RowText(1)),
                          QFontMetrics(w->font()).horizontalAdvance(frmViewColorProperty::RowText(2)));
  EXPECT_EQ(w->width(), 5 * h + 100 + w1);
  const QImage& picture = w->Picture();
  for (int ch = 1; ch <= 3; ++ch) {
    // The list starts at 0 and the channels at 1, hence the shift by one.
    const int y = ys[static_cast<std::size_t>(ch - 1)];
    EXPECT_TRUE(drawing::RowRun(picture, y, 2 * h, h + 99, VbColor(ChannelColor(ch)))) << ch;
    // The text begins at 2h + 100 and is h pixels high around the row's middle. A lower bound is
    // used because the exact number of coloured pixels depends on how the letters are drawn.
    EXPECT_GT(drawing::CountColor(picture, QRect(2 * h + 100, y - h / 2, w1, h), VbColor(ChannelColor(ch))),
              30)
        << ch;
  }
  EXPECT_EQ(w->imgClose->pos(), QPoint(w->width() - 23, 14));
  // With the bound cursor the values follow in a column of their own.
  SetRadio(mnuSignalCursor, 1);
  ChannelValueText(1) = QStringLiteral("1 234,5");
  ChannelValueText(2) = QStringLiteral("-7");
  ChannelValueText(3) = QStringLiteral("0");
  // The first value is the longest of the three and so sets the column's width. The window grows
  // by exactly w2, and the values begin h after the text column, at 3h + 100 + w1.
  const int w2 = QFontMetrics(w->font()).horizontalAdvance(ChannelValueText(1));
  EXPECT_TRUE(CallViewHook(ViewHook::ColorPropertyOutInfoColor));
  EXPECT_EQ(w->width(), 5 * h + 100 + w1 + w2);
  EXPECT_GT(drawing::CountColor(w->Picture(), QRect(3 * h + 100 + w1, ys[0] - h / 2, w2, h),
                                VbColor(ChannelColor(1))),
            20);
}

TEST_F(Legend, NoShownChannelLeavesOnlyTheTopStrip) {
  // With no rows the height is the starting position 2h plus 1, which is what the row rule gives
  // for zero rows.
  for (int n = 1; n <= 32; ++n) ChannelActive(n) = 0;
  frmViewColorProperty* w = OpenLegend();
  EXPECT_EQ(w->height(), 2 * w->RowHeight() + 1);
  EXPECT_EQ(w->imgClose->pos(), QPoint(w->width() - 23, 14));
}

TEST_F(Legend, OpacityBackgroundAndOutline) {
  for (int step = 0; step < frmViewColorProperty::kSteps; ++step) {
    // Stored before the window is loaded, because the step is read then. The unload and Settle at
    // the end of the round make the next round build a new window with the next step.
    SaveSettingLong(kConfig, QStringLiteral("ColorPropertyTransparency"), step);
    frmViewColorProperty* w = OpenLegend();
    const frmViewColorProperty::Step& s = frmViewColorProperty::kStepTable[step];
    EXPECT_EQ(w->Transparency(), step);
    // The table holds the opacity as 0 to 255 and Qt takes 0.0 to 1.0. The tolerance allows for
    // rounding in the window system.
    EXPECT_NEAR(w->windowOpacity(), s.alpha / 255.0, 0.01) << step;
    EXPECT_EQ(w->BackColor().rgb(), s.back) << step;
    EXPECT_TRUE(drawing::ColorAt(w->Picture(), 2, 2, QColor::fromRgb(s.back))) << step;
    frmViewColorProperty::Unload();
    Settle();
  }
  EXPECT_EQ(frmViewColorProperty::kStepTable[0].back, qRgb(103, 111, 131));
  frmViewColorProperty* w = OpenLegend();
  // Rounded, from 100 twips in at the left and top to the right and bottom edges.
  const QRegion mask = w->mask();
  ASSERT_FALSE(mask.isEmpty());
  const QRect bounds = mask.boundingRect();
  EXPECT_GE(bounds.left(), 6);
  EXPECT_LE(bounds.left(), 7);
  EXPECT_GE(bounds.top(), 6);
  EXPECT_LE(bounds.top(), 7);
  EXPECT_GE(bounds.right(), w->width() - 2);
  EXPECT_LE(bounds.right(), w->width() - 1);
  EXPECT_GE(bounds.bottom(), w->height() - 2);
  EXPECT_FALSE(mask.contains(QPoint(7, 7)));  // a rounded corner
  // This point is left of the inset, so it lies outside the outline even away from the corners.
  EXPECT_FALSE(mask.contains(QPoint(3, 20)));
  EXPECT_TRUE(mask.contains(QPoint(w->width() / 2, w->height() / 2)));
}

TEST_F(Legend, StoredStepsAreWrappedAndMovedOffTraceColours) {
  // An "8" opens at step 0; the next right click stores 1.
  SaveSetting(kConfig, QStringLiteral("ColorPropertyTransparency"), QStringLiteral("8"));
  frmViewColorProperty* w = OpenLegend();
  EXPECT_EQ(w->Transparency(), 0);
  // Button 2 is the right one. The step goes on from the shown 0 and not from the stored 8, so 1
  // is stored and not 9.
  w->Form_MouseDown(2, 10, 10);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("ColorPropertyTransparency")), QStringLiteral("1"));
  EXPECT_EQ(w->Transparency(), 1);
  EXPECT_NEAR(w->windowOpacity(), 1.0, 0.01);
  // Past 7 the click stores 8 and shows step 0.
  for (int i = 0; i < 7; ++i) w->Form_MouseDown(2, 10, 10);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("ColorPropertyTransparency")), QStringLiteral("8"));
  EXPECT_EQ(w->Transparency(), 0);

  const struct {
    std::int32_t stored;
    bool white, black;
    std::int32_t shown;
  } cases[] = {{4, true, false, 6}, {5, true, false, 6}, {6, true, false, 6},
               {6, false, true, 0}, {7, false, true, 0}, {4, true, true, 0},
               {5, false, true, 5}, {3, true, true, 3},  {9, true, false, 0}};
  for (const auto& c : cases) {
    // A channel that should not be white or black gets its default colour back, so a case does not
    // inherit a colour from the one before. The default colours are counted from 0 and the
    // channels from 1.
    ChannelColor(1) = c.white ? 0xFFFFFF : ChannelColorDefault(0);
    ChannelColor(2) = c.black ? 0 : ChannelColorDefault(1);
    EXPECT_EQ(frmViewColorProperty::AdjustedStep(c.stored), c.shown)
        << c.stored << " white " << c.white << " black " << c.black;
  }
  // The moved step is not stored.
  ChannelColor(1) = 0xFFFFFF;
  // Channel 2 must not be black here, or step 4 would move on from 6 to 0.
  ChannelColor(2) = ChannelColorDefault(1);
  frmViewColorProperty::Unload();
  Settle();
  SaveSettingLong(kConfig, QStringLiteral("ColorPropertyTransparency"), 4);
  w = OpenLegend();
  EXPECT_EQ(w->Transparency(), 6);
  EXPECT_EQ(w->BackColor(), QColor(Qt::black));
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("ColorPropertyTransparency")), QStringLiteral("4"));
}

TEST_F(Legend, ARowIsFoundByRoundingHalvesToEven) {
  // h = 14: rows at 28, 49, 70 ...; k = nearest((Y - 7) / 21).
  const struct {
    double y;
    std::int32_t row;
  } cases[] = {{0, 0}, {17.5, 0}, {17.6, 1}, {28, 1}, {38.5, 2}, {49, 2}, {59.5, 2}, {59.6, 3}, {80.5, 4}};
  for (const auto& c : cases) EXPECT_EQ(frmViewColorProperty::RowAt(c.y, 14), c.row) << c.y;
  // A row height of 0 would mean dividing by zero, so the answer is row 0, which stands for no
  // row.
  EXPECT_EQ(frmViewColorProperty::RowAt(10, 0), 0);
}

TEST_F(Legend, AClickOnARowMakesItsChannelActiveAndOutsideTheRowsNothing) {
  // With channel 2 hidden, the row number and the channel number part ways: row 2 is channel 3 and
  // row 3 is channel 4. Taking the row for the channel would fail here.
  ChannelActive(2) = 0;  // rows: channels 1, 3, 4
  ChannelOn(4) = ChannelActive(4) = 1;
  frmViewColorProperty* w = OpenLegend();
  const int h = w->RowHeight();
  const std::vector<int> ys = RowYs(h, 3);
  w->Form_MouseDown(1, 50, static_cast<float>(ys[1]));
  EXPECT_EQ(ActiveChannel, 3);
  w->Form_MouseDown(1, 50, static_cast<float>(ys[2]));
  EXPECT_EQ(ActiveChannel, 4);
  // The first two heights fall in row 0, above the first row. The last is past the third row: for
  // h = 14 it is 91 + 28 = 119, and (119 - 7) / 21 rounds to 5. Channel 4 must stay active in each
  // case.
  for (const float y : {0.0f, static_cast<float>(h) / 2, static_cast<float>(ys[3] + 2 * h)}) {
    w->Form_MouseDown(1, 50, y);
    EXPECT_EQ(ActiveChannel, 4) << y;
  }
}

TEST_F(Legend, TheSavedPositionIsTakenBackWhenItFitsAndStoredOnUnload) {
  // 1500 and 3000 twips are 100 and 200 pixels. On unload the move to (40, 20) is stored as 600
  // and 300.
  SaveSettingLong(kConfig, QStringLiteral("ViewColorPropertyX"), 1500);
  SaveSettingLong(kConfig, QStringLiteral("ViewColorPropertyY"), 3000);
  frmViewColorProperty* w = OpenLegend();
  EXPECT_EQ(w->pos(), QPoint(100, 200));
  w->move(40, 20);
  frmViewColorProperty::Unload();
  Settle();
  EXPECT_FALSE(ViewColorPropertyLoaded);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("ViewColorPropertyX")), QStringLiteral("600"));
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("ViewColorPropertyY")), QStringLiteral("300"));
  // -15 twips is one pixel off the screen to the left and is refused. The stored 300 for Y still
  // stands, so (-1, 20) is where the window would be had the position been taken.
  SaveSettingLong(kConfig, QStringLiteral("ViewColorPropertyX"), -15);
  w = OpenLegend();
  EXPECT_NE(w->pos(), QPoint(-1, 20));
}

TEST_F(Legend, TheClosePictureClearsTheMenuItem) {
  SetChecked(mnuSignalViewColorProperty, true);
  // ShowColorProperty is a function slot; calling it while it is empty would throw, so its being
  // filled is checked first.
  ASSERT_TRUE(ShowColorProperty);
  ShowColorProperty();
  frmViewColorProperty* w = frmViewColorProperty::Instance();
  ASSERT_NE(w, nullptr);
  // The release is what closes the window, so no press is sent. The buttons argument is NoButton
  // because at a release the button is no longer held.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), w->imgClose->mapToGlobal(QPointF(4, 4)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w->imgClose, &release);
  Settle();
  EXPECT_FALSE(ViewColorPropertyLoaded);
  // Closing by the picture must also clear the menu's mark and store that, or the menu would claim
  // that the legend is still open.
  EXPECT_FALSE(Checked(mnuSignalViewColorProperty));
  EXPECT_EQ(GetSetting(QStringLiteral("Signal"), QStringLiteral("SignalViewColorProperty")),
            QStringLiteral("False"));
}

TEST_F(Legend, Screenshots) {
  ChannelOn(4) = ChannelActive(4) = 1;
  ChannelLineWidthSignal(3) = 3;
  SetRadio(mnuSignalCursor, 1);
  // The values are 123.5, 247.0, 370.5 and 494.0, which fill the value column that the cursor
  // setting above turns on.
  for (int n = 1; n <= 4; ++n)
    ChannelValueText(n) = QString::number(n * 123.5, 'f', 1) + QStringLiteral(" мВ");
  ActiveChannel = 2;
  for (const int step : {0, 5}) {
    SaveSettingLong(kConfig, QStringLiteral("ColorPropertyTransparency"), step);
    frmViewColorProperty* w = OpenLegend();
    EXPECT_FALSE(drawing::SaveScreenshot(w, QStringLiteral("frmViewColorProperty_%1").arg(step)).isEmpty());
    // The old window must be gone before the next step is stored and loaded, or the second picture
    // could show the first step again.
    frmViewColorProperty::Unload();
    Settle();
  }
}

}  // namespace
