// The measurement object dialog: loading, what Apply takes (trims, cuts,
// the unit rules), Clear with Cancel or Apply, the note's Enter key and the
// focus by ObjectFieldToEdit.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "settings/frmSetupObject.h"
#include "settings_fixture.h"
#include "support/DrawingKit.h"

using namespace settingstest;

namespace {

// Puts known values into the globals, opens the dialog on them, edits its fields and clicks its
// buttons, then compares the globals, the stored keys and the message boxes. Open reads the
// globals while loading, so a test changes them first and opens afterwards. Tests that open the
// dialog again after OK or Cancel call FlushDeletes in between. TearDown unloads the dialog
// because several tests end with it still open.
class SetupObject : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Station = QStringLiteral("Саяно-Шушенская ГЭС");
    Agregat = 4;
    Mode = QStringLiteral("Холостой ход");
    // Each remark carries its own index, so a field tied to the wrong remark shows the wrong
    // number: field 5 must read "r5".
    for (int i = 0; i <= 27; ++i) Remark(i) = QStringLiteral("r%1").arg(i);
    // Starting from true lets a test see Apply turn it false, and a cancelled or refused edit
    // leave it alone.
    DataSave = true;
    ObjectFieldToEdit = 0;
  }
  void TearDown() override {
    frmSetupObject::Unload();
    // This global outlives the dialog; a 3 left over from one test would steer the focus in the
    // next.
    ObjectFieldToEdit = 0;
    PathFileData.clear();
    SettingsTest::TearDown();
  }
  frmSetupObject* Open() {
    // Pending show and focus events are delivered here, before the test touches the fields.
    frmSetupObject* d = frmSetupObject::Show();
    QCoreApplication::processEvents();
    return d;
  }
};

TEST_F(SetupObject, LoadsTheSortedListsAndTheGlobals) {
  Agregat = 0;
  Mode = QStringLiteral("Режим не из списка");
  frmSetupObject* d = Open();
  EXPECT_EQ(d->cmbAgregat->count(), 23);
  EXPECT_EQ(d->cmbAgregat->itemText(22), QStringLiteral("23"));
  EXPECT_EQ(d->cmbStation->count(), 15);
  EXPECT_EQ(d->cmbMode->count(), 42);
  EXPECT_GE(d->cmbStation->findText(QStringLiteral("Вибростенд")), 0);
  // Neighbours are compared in the order of the current locale, starting at 1 because each item is
  // held against the one before it. Equal neighbours pass.
  for (QComboBox* c : {d->cmbStation, d->cmbMode})
    for (int i = 1; i < c->count(); ++i)
      EXPECT_LE(QString::localeAwareCompare(c->itemText(i - 1), c->itemText(i)), 0)
          << c->itemText(i).toStdString();
  EXPECT_EQ(d->cmbStation->currentText(), Station);
  EXPECT_EQ(d->cmbAgregat->currentText(), QString());  // unit 0: empty
  // A mode missing from the list must still be shown as it is, or opening the dialog and pressing
  // OK would lose it.
  EXPECT_EQ(d->cmbMode->currentText(), QStringLiteral("Режим не из списка"));
  EXPECT_EQ(d->DataText(5), QStringLiteral("r5"));
  EXPECT_EQ(d->DataText(27), QStringLiteral("r27"));
  EXPECT_EQ(d->Image1->pixmap().size(), QSize(48, 48));
}

TEST_F(SetupObject, ApplyTrimsCutsAndTakesTheUnit) {
  // The Russian locale makes the comma the decimal separator, which the "6,5" and " 7,5 " rows
  // depend on.
  QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
  struct Case {
    const char* station;
    const char* unit;
    const char* mode;
    const char* expStation;
    std::int32_t expUnit;
    const char* expMode;
  };
  // The two halves work as a pair: always rounding up would turn 6,5 into 7, and dropping the
  // fraction would turn 7,5 into 7. Only rounding to the even neighbour gives 6 and 8.
  const Case cases[] = {
      {"  Братская ГЭС  ", "7", " Нагрузка 100 МВт ", "Братская ГЭС", 7, "Нагрузка 100 МВт"},
      {"ГЭС", "", "", "ГЭС", 0, ""},
      {"ГЭС", "abc", "x", "ГЭС", 0, "x"},
      {"ГЭС", "30", "x", "ГЭС", 30, "x"},    // beyond the list
      {"ГЭС", "6,5", "x", "ГЭС", 6, "x"},    // to the even neighbour
      {"ГЭС", " 7,5 ", "x", "ГЭС", 8, "x"},  // to the even neighbour
  };
  for (const Case& c : cases) {
    frmSetupObject* d = Open();
    d->cmbStation->setEditText(QString::fromUtf8(c.station));
    // Setting the text from code goes past the filter on typed keys, so "abc" and a comma can
    // reach Apply here.
    d->cmbAgregat->setEditText(QString::fromUtf8(c.unit));
    d->cmbMode->setEditText(QString::fromUtf8(c.mode));
    d->cmdOK->click();
    EXPECT_FALSE(SetupObjectLoaded) << c.unit;
    EXPECT_EQ(Station, QString::fromUtf8(c.expStation));
    EXPECT_EQ(Agregat, c.expUnit) << c.unit;
    EXPECT_EQ(Mode, QString::fromUtf8(c.expMode));
    EXPECT_EQ(Key("Config", "Station"), QString::fromUtf8(c.expStation));
    // A missing unit is stored as "0", not as an empty text.
    EXPECT_EQ(Key("Config", "Agregat"), QString::number(c.expUnit));
    FlushDeletes();
  }
  EXPECT_TRUE(Shown().empty());
  // A unit of 0 shows as an empty field.
  EXPECT_EQ(Agregat, 8);
  Agregat = 0;
  EXPECT_EQ(Open()->cmbAgregat->currentText(), QString());
}

TEST_F(SetupObject, RemarksAreTrimmedAndCut) {
  const QString forty = QString(40, QLatin1Char('a'));
  // 100 + 2 + 99 = 201 units. The cut at 136 keeps the 100 letters b, the line break and 34
  // letters c.
  const QString twoHundred =
      QString(100, QLatin1Char('b')) + QStringLiteral("\r\n") + QString(99, QLatin1Char('c'));
  // 31 letters and a character of two UTF-16 units: not cut in half.
  const QString wide =
      QString(31, QLatin1Char('d')) + QString::fromUtf8("\xF0\x9F\x8C\x8A") + QStringLiteral("e");
  frmSetupObject* d = Open();
  d->SetDataText(5, forty);
  // The blanks must go before the cut. Cutting first would keep 3 blanks and 29 letters, and
  // trimming would then leave 29 letters instead of 32.
  d->SetDataText(6, QStringLiteral("   ") + forty + QStringLiteral("   "));
  d->SetDataText(7, QStringLiteral("  Нижний бьеф  "));
  d->SetDataText(8, wide);
  d->SetDataText(27, twoHundred);
  d->cmdApply->click();
  EXPECT_EQ(Remark(5), forty.left(32));
  EXPECT_EQ(Remark(6), forty.left(32));
  EXPECT_EQ(Remark(7), QStringLiteral("Нижний бьеф"));
  // The wide character takes units 32 and 33, so the limit of 32 falls inside it. It is dropped
  // whole and 31 units remain.
  EXPECT_EQ(Remark(8), QString(31, QLatin1Char('d')));
  EXPECT_EQ(Remark(27), twoHundred.left(136));
  EXPECT_EQ(Remark(27).size(), 136);
  EXPECT_EQ(Key("Remark", "Remark27"), twoHundred.left(136));
  EXPECT_EQ(Key("Remark", "Remark5"), forty.left(32));
}

TEST_F(SetupObject, ClearThenCancelOrApply) {
  PathFileData = QStringLiteral("/data/a.klv");  // the record of a file: Apply marks it changed
  frmSetupObject* d = Open();
  d->cmdClear->click();
  for (int i = 0; i <= 27; ++i) EXPECT_TRUE(d->DataText(i).isEmpty()) << i;
  // Clear empties the fields only; the globals follow at Apply.
  EXPECT_EQ(Remark(3), QStringLiteral("r3"));
  d->cmdCancel->click();
  FlushDeletes();
  EXPECT_FALSE(SetupObjectLoaded);
  EXPECT_EQ(Remark(3), QStringLiteral("r3"));
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(Key("Remark", "Remark3"), QStringLiteral("<none>"));

  d = Open();
  d->cmdClear->click();
  d->cmdApply->click();
  for (int i = 0; i <= 27; ++i) {
    EXPECT_TRUE(Remark(i).isEmpty()) << i;
    // The fallback text tells a key stored empty from a key that is absent. Apply must write the
    // empty remarks, not skip them.
    EXPECT_EQ(
        GetSetting(QStringLiteral("Remark"), QStringLiteral("Remark%1").arg(i), QStringLiteral("<none>")),
        QString())
        << i;
  }
  EXPECT_FALSE(DataSave);
  EXPECT_EQ(host.statusBar, 1);
  EXPECT_EQ(refreshes, 1);

  // Apply without any change still marks the data unsaved.
  DataSave = true;
  d->cmdApply->click();
  EXPECT_FALSE(DataSave);
}

TEST_F(SetupObject, UnitTooLargeIsRefusedAndNothingApplied) {
  frmSetupObject* d = Open();
  // Station and remark are changed along with the bad unit, to show that the unit is checked
  // before any value is taken.
  d->cmbStation->setEditText(QStringLiteral("Другая"));
  // Above the 32-bit limit of 2147483647. Unlike "abc", which counts as 0, this is refused with a
  // message.
  d->cmbAgregat->setEditText(QStringLiteral("99999999999"));
  d->SetDataText(0, QStringLiteral("новая"));
  d->cmdOK->click();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text, QStringLiteral("Номер агрегата задан неверно!"));
  EXPECT_EQ(Shown()[0].title, QStringLiteral("Описание режима"));
  EXPECT_EQ(Shown()[0].style, vbOKOnly + vbExclamation);
  EXPECT_TRUE(SetupObjectLoaded);
  // The focus may sit on the combo box itself or on a child such as its line edit; both count.
  EXPECT_TRUE(d->focusWidget() == d->cmbAgregat || d->cmbAgregat->isAncestorOf(d->focusWidget()));
  EXPECT_EQ(Station, QStringLiteral("Саяно-Шушенская ГЭС"));
  EXPECT_EQ(Agregat, 4);
  EXPECT_EQ(Remark(0), QStringLiteral("r0"));
  EXPECT_TRUE(DataSave);
  EXPECT_TRUE(StoredKeys().filter(QStringLiteral("Remark/")).isEmpty());
  EXPECT_EQ(refreshes, 0);
}

TEST_F(SetupObject, FocusFollowsObjectFieldToEditAtEachActivation) {
  frmSetupObject* d = Open();
  const struct {
    std::int32_t field;
    QWidget* expected;
  } cases[] = {{1, d->cmbStation}, {2, d->cmbAgregat}, {3, d->cmbMode}, {3, d->cmbMode}};
  for (const auto& c : cases) {
    d->SetDataText(0, QStringLiteral("x"));
    // The focus is moved away before each activation. Without this the second row with 3 would
    // pass even if the activation did nothing.
    d->txtData(0)->setFocus();
    ObjectFieldToEdit = c.field;
    d->Form_Activate();
    QWidget* f = d->focusWidget();
    EXPECT_TRUE(f == c.expected || c.expected->isAncestorOf(f)) << c.field;
  }
  // Any other value leaves the focus where it is.
  d->txtData(4)->setFocus();
  ObjectFieldToEdit = 0;
  d->Form_Activate();
  EXPECT_EQ(d->focusWidget(), d->txtData(4));
}

// Through the window system: coming back from another window of the
// program puts the focus on the field again.
TEST_F(SetupObject, ComingBackFromAnotherWindowFocusesTheField) {
  frmSetupObject* d = Open();
  ObjectFieldToEdit = 3;
  QWidget other;
  other.show();
  // The other window goes first, so that activating the dialog afterwards is a real change of the
  // active window.
  for (QWidget* w : {static_cast<QWidget*>(&other), static_cast<QWidget*>(d)}) {
    // A different field holds the focus just before the return, so only the activation can bring
    // it to the mode.
    if (w == d) d->txtData(4)->setFocus();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  }
  EXPECT_TRUE(d->focusWidget() == d->cmbMode || d->cmbMode->isAncestorOf(d->focusWidget()));
}

TEST_F(SetupObject, EnterStartsANewLineInTheNoteAndPressesOkElsewhere) {
  frmSetupObject* d = Open();
  d->activateWindow();
  auto* note = qobject_cast<QPlainTextEdit*>(d->txtData(27));
  ASSERT_NE(note, nullptr);
  note->setFocus();
  // The focus change has to be delivered before the default state of OK is read, since that state
  // follows the focus.
  QCoreApplication::processEvents();
  note->setPlainText(QStringLiteral("first"));
  note->moveCursor(QTextCursor::End);
  QTest::keyClick(note, Qt::Key_Return);
  QTest::keyClicks(note, QStringLiteral("second"));
  EXPECT_EQ(note->toPlainText(), QStringLiteral("first\nsecond"));
  EXPECT_FALSE(d->cmdOK->isDefault());
  EXPECT_TRUE(SetupObjectLoaded);

  d->txtData(3)->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(d->cmdOK->isDefault());
  QTest::keyClick(d->txtData(3), Qt::Key_Return);
  EXPECT_FALSE(SetupObjectLoaded);
  // The editor separates lines with \n, while the remark holds \r\n.
  EXPECT_EQ(Remark(27), QStringLiteral("first\r\nsecond"));
}

TEST_F(SetupObject, UnitFieldTakesDigitsOnly) {
  frmSetupObject* d = Open();
  d->cmbAgregat->setEditText(QString());
  // Keys sent one by one pass through the input filter: of "1a-,2" the letter, the minus and the
  // comma are dropped, leaving "12".
  QTest::keyClicks(d->cmbAgregat->lineEdit(), QStringLiteral("1a-,2"));
  EXPECT_EQ(d->cmbAgregat->currentText(), QStringLiteral("12"));
}

TEST_F(SetupObject, Screenshot) {
  drawing::UsePinnedFont();
  frmSetupObject* d = Open();
  d->SetDataText(27, QStringLiteral("Примечание к записи\nвторая строка"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(drawing::SaveScreenshot(d, QStringLiteral("frmSetupObject")).isEmpty());
}

}  // namespace
