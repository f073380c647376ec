// The channel setup dialog: loading, apply with its checks, cancel and the
// close box, reset, row enabling by type, colour sets, the synchronisation
// tab, the differential switch, key filters, activation focus, printing.
#include <QFile>

#include "core/modConfig.h"
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "acquisition/SetupChannelsRules.h"
#include "acquisition/modSetupChannelsCommands.h"
#include "core/modRnd.h"
#include "setup_channels_fixture.h"
#include "support/DrawingKit.h"
#include "support/WindowFit.h"

using namespace setupfixture;

namespace {

// Text colour expected on a switched-off row. The three bytes are equal, so it reads the same in
// the program's colour order, with red in the low byte, and in QColor's, with red in the high
// byte.
constexpr int kGrey = 0x808080;

// ---- Apply ----------------------------------------------------------------------

// Everything Apply may write.
struct Snapshot {
  // Entries 0 to 31 hold channels 1 to 32; the last entry holds the input mode, the
  // synchronisation values and the differential flag. Keeping them as text lets one comparison
  // cover numbers and names together.
  std::vector<QString> rows;
  QMap<QString, QString> store;
  // Reads the program's globals and the settings store, not the dialog's controls. Text typed but
  // not applied therefore does not show up here.
  static Snapshot Take() {
    Snapshot s;
    for (int n = 1; n <= 32; ++n)
      s.rows.push_back(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                           .arg(ChannelOn(n))
                           .arg(ChannelType(n))
                           .arg(ChannelKu(n))
                           .arg(ChannelZero(n))
                           .arg(ChannelKS(n))
                           .arg(ChannelF(n))
                           .arg(ChannelColor(n))
                           .arg(ChannelPlace(n) + ChannelDirect(n) + ChannelSensorName(n))
                           .arg(ChannelVolume(n)));
    s.rows.push_back(QStringLiteral("%1 %2 %3 %4 %5 %6")
                         .arg(InputMode)
                         .arg(SynchroAdType)
                         .arg(SynchroAdMode)
                         .arg(SynchroAdChannel)
                         .arg(SynchroAdPorog)
                         .arg(ChannelDifferential));
    s.store = AllSettings();
    return s;
  }
  // Both halves must match, so a refused Apply that left the channel table alone but had already
  // written a setting still counts as a change.
  bool operator==(const Snapshot& o) const { return rows == o.rows && store == o.store; }
};

// One row of the Apply table. The edit runs on the open dialog before the button is pressed. The
// check runs after a successful store, reads the globals, and is null for the refused cases.
struct ApplyCase {
  const char* name;
  std::function<void(frmSetupChannels*)> edit;
  const char* message;  // "" = stored
  std::function<void()> check;
};

// Fills one row the way a user would. The type has to come before the texts, because choosing a
// type overwrites them: type 0, for instance, puts 1 in the coefficient and 2000 in the zero
// field.
void SetRow(frmSetupChannels* d, int n, bool on, int type, const QString& ku,
            const QString& zero = QString()) {
  d->chkChannel(n)->setChecked(on);
  d->cmbChannel(n)->setCurrentIndex(type);  // writes the type defaults
  d->txtKu(n)->setText(ku);
  // A null string, the default argument, leaves the zero that the type has just written. An empty
  // but non-null string would be typed in as an empty field.
  if (!zero.isNull()) d->txtZero(n)->setText(zero);
}

const QString kBadValue = QStringLiteral("Некорректное значение Кпр или нуля канала!");
const QString kBadPorog = QStringLiteral("Некорректное значение порога синхронизации!");

// The cases hold texts with a point; sep() gives the locale's separator for
// the cases that need it typed that way.
std::vector<ApplyCase> ApplyCases() {
  // Refusals come first, with a message and no check; stored cases follow, with an empty message.
  // The threshold is rounded half to even and then held against the range: 8191.4 becomes 8191 and
  // passes, 8191.5 becomes 8192 and is refused. The same rounding turns 12.5 into 12 and 13.5 into
  // 14.
  return {
      {"AllOff",
       [](auto* d) {
         // Rows 1 to 4 are the ones the fixture has switched on, so this leaves no channel on.
         for (int n = 1; n <= 4; ++n) d->chkChannel(n)->setChecked(false);
       },
       "Отключение всех каналов недопустимо!", nullptr},
      {"ZeroCoefficient", [](auto* d) { d->txtKu(2)->setText("0"); },
       "Некорректное значение Кпр или нуля канала!", nullptr},
      {"EmptyCoefficient", [](auto* d) { d->txtKu(3)->setText(""); },
       "Некорректное значение Кпр или нуля канала!", nullptr},
      {"WordCoefficient", [](auto* d) { d->txtKu(3)->setText("abc"); },
       "Некорректное значение Кпр или нуля канала!", nullptr},
      {"GroupedCoefficient", [](auto* d) { d->txtKu(3)->setText("1,234.5"); },
       "Некорректное значение Кпр или нуля канала!", nullptr},
      {"CoefficientBeyondSingle", [](auto* d) { d->txtKu(3)->setText("1e60"); },
       "Некорректное значение Кпр или нуля канала!", nullptr},
      {"ShownZeroWithALetter", [](auto* d) { SetRow(d, 5, true, 2, "3", "1x"); },
       "Некорректное значение Кпр или нуля канала!", nullptr},
      {"TwoMarkers",
       [](auto* d) {
         // Type 3 is the marker type, and no more than one switched-on row may have it.
         SetRow(d, 5, true, 3, "1");
         SetRow(d, 9, true, 3, "1");
       },
       "Недопустимо включение нескольких отметчиков!", nullptr},
      {"BadValueBeforeTwoMarkers",
       [](auto* d) {
         // Both faults are present at once, and the value message must win. It also shows that a
         // marker's coefficient text is examined, although a marker is stored with 1 whatever was
         // typed.
         SetRow(d, 5, true, 3, "1");
         SetRow(d, 9, true, 3, "0");
       },
       "Некорректное значение Кпр или нуля канала!", nullptr},
      {"EmptyThreshold", [](auto* d) { d->txtSynchroAdPorog->setText(""); },
       "Некорректное значение порога синхронизации!", nullptr},
      {"ThresholdAboveTheModule", [](auto* d) { d->txtSynchroAdPorog->setText("8191.5"); },
       "Некорректное значение порога синхронизации!", nullptr},
      {"ThresholdBelowTheModule", [](auto* d) { d->txtSynchroAdPorog->setText("-8193"); },
       "Некорректное значение порога синхронизации!", nullptr},
      {"ThresholdBeyond16Bits", [](auto* d) { d->txtSynchroAdPorog->setText("40000"); },
       "Некорректное значение порога синхронизации!", nullptr},
      // Stored.
      {"PointAndCommaAlike",
       [](auto* d) {
         // Point and comma must give the same 0.124 under both locales of the table, whichever of
         // them is the locale's own separator.
         d->txtKu(2)->setText("0.124");
         d->txtKu(3)->setText("0,124");
       },
       "",
       [] {
         EXPECT_FLOAT_EQ(ChannelKu(2), 0.124f);
         EXPECT_FLOAT_EQ(ChannelKu(3), 0.124f);
       }},
      {"SwitchedOffRowIsNotExamined",
       [](auto* d) {
         // The bad text stays in the field while the row goes off. Apply must then pass, and the
         // unreadable coefficient is stored as 1.
         d->txtKu(3)->setText("abc");
         d->chkChannel(3)->setChecked(false);
       },
       "",
       [] {
         EXPECT_EQ(ChannelOn(3), 0);
         EXPECT_EQ(ChannelActive(3), 0);
         EXPECT_FLOAT_EQ(ChannelKu(3), 1);
       }},
      {"HiddenZeroIsNeitherCheckedNorStored",
       [](auto* d) {
         // The text goes in through the widget although the type hides the field. It must neither
         // raise the message nor reach the table, which gets 0.
         d->txtZero(2)->setText("x");  // vibration: no zero field
       },
       "", [] { EXPECT_FLOAT_EQ(ChannelZero(2), 0); }},
      {"ThresholdHalvesToEven", [](auto* d) { d->txtSynchroAdPorog->setText("12.5"); }, "",
       [] { EXPECT_EQ(SynchroAdPorog, 12); }},
      {"ThresholdHalfUpToEven", [](auto* d) { d->txtSynchroAdPorog->setText("13,5"); }, "",
       [] { EXPECT_EQ(SynchroAdPorog, 14); }},
      {"NegativeThreshold", [](auto* d) { d->txtSynchroAdPorog->setText("-100"); }, "",
       [] { EXPECT_EQ(SynchroAdPorog, -100); }},
      {"ThresholdLimits", [](auto* d) { d->txtSynchroAdPorog->setText("8191.4"); }, "",
       [] { EXPECT_EQ(SynchroAdPorog, 8191); }},
      {"RunoutBeginPointToCode", [](auto* d) { SetRow(d, 1, true, 0, "2", "100"); }, "",
       [] {
         // The begin point is kept in converter codes: coefficient 2 times 100 micrometres,
         // divided by 1.25, gives 160.
         EXPECT_FLOAT_EQ(ChannelKu(1), 2);
         EXPECT_FLOAT_EQ(ChannelKS(1), 160);
       }},
      {"MarkerCoefficientIsOne", [](auto* d) { SetRow(d, 5, true, 3, "5.5"); }, "",
       [] {
         // The typed 5.5 is a valid number, so nothing is refused, but a marker row is stored with
         // coefficient 1.
         EXPECT_EQ(ChannelType(5), 3);
         EXPECT_FLOAT_EQ(ChannelKu(5), 1);
       }},
      {"OneMarkerOnOneOff",
       [](auto* d) {
         // Two rows have the marker type and one of them is off, so the limit of one marker holds.
         // The type of the switched-off row is still stored.
         SetRow(d, 5, true, 3, "1");
         SetRow(d, 9, false, 3, "1");
       },
       "", [] { EXPECT_EQ(ChannelType(9), 3); }},
      {"FormulaTrimmedLowerCase", [](auto* d) { d->txtF(4)->setText("  SIN(X) "); }, "",
       [] { EXPECT_EQ(ChannelF(4), "sin(x)"); }},
      {"HiddenFormulaStoresEmpty",
       [](auto* d) {
         // Two ways to reach a hidden formula: row 3 gets a text its type does not show, and row 4
         // loses the fixture's "x*2" when its type changes to one without the field. Both must end
         // up empty.
         d->txtF(3)->setText("x+1");  // voltage: no formula field
         d->cmbChannel(4)->setCurrentIndex(5);
       },
       "",
       [] {
         EXPECT_EQ(ChannelF(3), "");
         EXPECT_EQ(ChannelF(4), "");
       }},
      {"ShownZeroStored", [](auto* d) { SetRow(d, 3, true, 2, "4", "-2.5"); }, "",
       [] {
         // The zero of this type is stored as typed, sign included, without the conversion to
         // codes that the runout row goes through.
         EXPECT_FLOAT_EQ(ChannelKu(3), 4);
         EXPECT_FLOAT_EQ(ChannelZero(3), -2.5f);
       }},
      {"TextsTrimmed",
       [](auto* d) {
         // Spaces are put before, after and on both sides of the texts, so trimming at either end
         // is covered. The inner space of "Стенд 2" has to survive.
         d->cmbPlace(2)->setEditText("  Стенд 2 ");
         d->cmbDirect(2)->setEditText(" Осевое");
         d->txtSensorName(2)->setText(" ДВ-1  ");
         d->cmbVolume(2)->setCurrentIndex(3);
       },
       "",
       [] {
         EXPECT_EQ(ChannelPlace(2), "Стенд 2");
         EXPECT_EQ(ChannelDirect(2), "Осевое");
         EXPECT_EQ(ChannelSensorName(2), "ДВ-1");
         EXPECT_EQ(ChannelVolume(2), 3);
       }},
  };
}

// A test parameter holds the position of a case and not the case itself. The table is rebuilt
// wherever it is needed, so its order must be the same at each call.
struct ApplyParam {
  const char* locale;
  std::size_t index;
};

// Over the record of a file: a stored table marks it changed.
class ApplyTable : public SetupChannelsTest, public ::testing::WithParamInterface<ApplyParam> {
 protected:
  // The base fixture is set up first and the file path is given afterwards. With a path present, a
  // successful Apply is expected to leave DataSave false.
  void SetUp() override {
    SetupChannelsTest::SetUp();
    PathFileData = QStringLiteral("/data/a.klv");
  }
  // The path is a global, so it is cleared here before the base tear-down; otherwise tests that
  // expect no open file would inherit it.
  void TearDown() override {
    PathFileData.clear();
    SetupChannelsTest::TearDown();
  }
};

// Pairs each locale with each case, so decimal handling is checked under a point and a comma
// locale. The locale pointers refer to string literals and stay valid after the loop.
std::vector<ApplyParam> ApplyParams() {
  std::vector<ApplyParam> p;
  for (const char* loc : {"C", "Russian"})
    for (std::size_t i = 0; i < ApplyCases().size(); ++i) p.push_back({loc, i});
  return p;
}

// Builds names such as C_AllOff or Russian_TwoMarkers. GoogleTest wants unique names of letters,
// digits and underscores, which binds the names chosen in the case table.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyTable, ::testing::ValuesIn(ApplyParams()), [](const auto& info) {
  return std::string(info.param.locale) + "_" + ApplyCases()[info.param.index].name;
});

TEST_P(ApplyTable, RefusesWithOneMessageOrStores) {
  // The locale is changed before the dialog opens, so the fields are filled under the same locale
  // in which the typed texts are later read.
  if (std::string(GetParam().locale) == "Russian")
    SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  // A copy is needed: the table is a temporary that dies at the end of this statement, and a
  // reference to its element would dangle.
  const ApplyCase c = ApplyCases()[GetParam().index];
  SaveConfigReg();  // the store holds the table as it stands
  frmSetupChannels* d = Open();
  c.edit(d);
  // Taken after the edit and before the click, so the later comparison isolates what the OK button
  // itself wrote.
  const Snapshot before = Snapshot::Take();
  d->cmdOK->click();
  const auto boxes = Boxes();
  // A non-empty message marks a refusal: exactly one box, ApplyDone still false, the dialog open
  // and neither the globals nor the store touched.
  if (*c.message) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(boxes[0].title, "Настройка каналов");
    EXPECT_EQ(boxes[0].icon(), vbExclamation);
    EXPECT_FALSE(d->ApplyDone);
    EXPECT_TRUE(SetupChannelsLoaded);  // OK leaves the dialog open
    EXPECT_TRUE(Snapshot::Take() == before);
  } else {
    // The streamed part is evaluated only when the expectation fails, so the first box is not read
    // from an empty list.
    EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    // OK closes the dialog after storing, so the checks from here on read globals and settings and
    // leave the dialog pointer alone.
    EXPECT_FALSE(SetupChannelsLoaded);
    EXPECT_FALSE(DataSave);
    if (c.check) c.check();
    // The store follows the table.
    EXPECT_EQ(GetSetting("Synchro", "SynchroAdPorog"), QString::number(SynchroAdPorog));
    EXPECT_EQ(GetSetting("Channel", "Ku1"), SingleToText(ChannelKu(1)));
    // No colour set was chosen in these cases, and that is stored as 1. A chosen set is stored as
    // its list position plus one.
    EXPECT_EQ(GetSetting("Config", "ColorCombo"), "1");
  }
}

// Follows the runout begin point there and back: micrometres in the field, codes in the table. The
// shown value is codes x 1.25 / coefficient, the stored one is coefficient x micrometres / 1.25.
TEST_F(SetupChannelsTest, RunoutBeginPointSurvivesReopening) {
  frmSetupChannels* d = Open();
  EXPECT_EQ(d->txtZero(1)->text(), "100");  // 160 codes x 1.25 / 2
  d->txtKu(1)->setText("2.5");
  d->txtZero(1)->setText("80");
  d->cmdApply->click();
  EXPECT_FLOAT_EQ(ChannelKS(1), 160);  // 2.5 x 80 / 1.25
  d = Reopen();
  EXPECT_EQ(d->txtKu(1)->text(), "2.5");
  EXPECT_EQ(d->txtZero(1)->text(), "80");
  // A stored runout coefficient of 0 shows the begin point as 0.
  ChannelKu(1) = 0;
  d = Reopen();
  // The conversion divides by the coefficient, so 160 x 1.25 / 0 has no result to show. The field
  // must fall back to 0.
  EXPECT_EQ(d->txtZero(1)->text(), "0");
}

TEST_F(SetupChannelsTest, ApplyRefreshesTheViewsAndKeepsTheDialog) {
  QObject view;
  int builds = 0;
  // Makes the program take the signal view as open without building one. The flag is global and is
  // put back after the click.
  ViewSignalLoaded = true;
  // The hook stands in for the view and counts rebuilds. It captures the counter by reference, so
  // it relies on no rebuild being asked for after the test has returned.
  RegisterViewHook(ViewHook::SignalBuildSignal, &view, [&](int) { ++builds; });
  frmSetupChannels* d = Open();
  // The active channel goes off: the first one on and shown becomes active.
  d->chkChannel(1)->setChecked(false);
  d->cmdApply->click();
  ViewSignalLoaded = false;
  EXPECT_TRUE(d->ApplyDone);
  EXPECT_TRUE(SetupChannelsLoaded);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(ChannelActive(1), 0);
  // The fixture has channels 1 to 4 on. With channel 1 gone, channel 2 is the first candidate, and
  // the count falls from 4 to 3.
  EXPECT_EQ(ActiveChannel, 2);
  EXPECT_EQ(ChannelsOnCount, 3);
  // Colours carry their channel number.
  for (int n = 1; n <= 32; ++n) EXPECT_EQ(ChannelFromColor(ChannelColor(n)), n) << n;
}

TEST_F(SetupChannelsTest, SamplingRateWarningsDoNotStopApply) {
  FreqDescR = 500;
  // The rate was changed in a global, so the recording setup is rebuilt from the globals
  // afterwards. In the other order it would still carry the old rate.
  SetSetup(RecordingSetup::FromGlobals());
  frmSetupChannels* d = Open();
  d->cmdApply->click();
  // Runout and vibration channels are on.
  const auto boxes = Boxes();
  // One warning for the runout channels and one for the vibration channels. They inform and do not
  // refuse: ApplyDone must be true at the end.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Внимание");
  EXPECT_TRUE(boxes[0].text.contains("биения"));
  // The rate the next measurement runs at, and where it is set.
  EXPECT_TRUE(boxes[0].text.startsWith("Частота дискретизации канала - 500 Гц,"))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.endsWith("(F4).")) << boxes[0].text.toStdString();
  EXPECT_TRUE(d->ApplyDone);
}

// ---- Cancel, close box, saved copies ---------------------------------------------------

TEST_F(SetupChannelsTest, CancelAndCloseBoxPutTheColoursBack) {
  // Choosing a colour set writes to the global table at once, before Apply. These copies are what
  // both ways of leaving the dialog must bring back.
  std::vector<std::int32_t> opened;
  for (int n = 1; n <= 32; ++n) opened.push_back(ChannelColor(n));
  QObject view;
  int builds = 0;
  ViewSignalLoaded = true;
  RegisterViewHook(ViewHook::SignalBuildSignal, &view, [&](int) { ++builds; });

  // The same round is run for the Cancel button and for the window's close box, since both must
  // undo the colours and redraw the view.
  for (bool closeBox : {false, true}) {
    frmSetupChannels* d = Open();
    Choose(d->ImageCombo1, 1);  // "Красный"
    // Freshly chosen colours are plain, without the channel number that applied colours carry. The
    // assertion also proves there is something to undo.
    for (int n = 1; n <= 32; ++n) ASSERT_EQ(ChannelColor(n), 0x0000FF);
    // The box of a switched-on row shows red at once; an off row keeps the
    // button face.
    EXPECT_EQ(d->pctColor(1)->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(d->pctColor(9)->palette().color(QPalette::Window), d->palette().color(QPalette::Button));
    // Choosing the colour may already have rebuilt the view, so the counter starts again here and
    // the 1 expected below belongs to the closing.
    builds = 0;
    if (closeBox)
      d->close();
    else
      d->cmdCancel->click();
    EXPECT_FALSE(SetupChannelsLoaded);
    EXPECT_EQ(builds, 1);
    for (int n = 1; n <= 32; ++n) EXPECT_EQ(ChannelColor(n), opened[n - 1]) << n;
    // A window deleted through deleteLater waits for this event. Delivering it here gets the first
    // dialog out of the way before the second round opens one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ViewSignalLoaded = false;
}

// Apply moves the point that Cancel returns to. Red is applied and blue is merely chosen, so
// cancelling must give red and not the colours from before the dialog.
TEST_F(SetupChannelsTest, CancelUndoesOnlyWhatFollowedTheLastApply) {
  frmSetupChannels* d = Open();
  Choose(d->ImageCombo1, 1);  // red
  d->cmdApply->click();
  // Red stands at list position 1, and the stored number counts from 1, hence 2.
  EXPECT_EQ(GetSetting("Config", "ColorCombo"), "2");
  Choose(d->ImageCombo1, 2);  // blue
  d->cmdCancel->click();
  // The applied red comes back with the channel number worked into it, unlike the plain 0x0000FF
  // that choosing the set had written.
  for (int n = 1; n <= 32; ++n) EXPECT_EQ(ChannelColor(n), ColorWithChannel(0x0000FF, n)) << n;
}

TEST_F(SetupChannelsTest, StoredColourSetIsSelectedWithoutApplying) {
  // The list has 8 sets and the stored number counts from 1. So 0 and 9 fall outside and select
  // nothing, while 3 selects position 2.
  for (const char* stored : {"0", "9", "3"}) {
    SaveSetting("Config", "ColorCombo", stored);
    frmSetupChannels* d = Reopen();
    EXPECT_EQ(d->ImageCombo1->currentIndex(), std::string(stored) == "3" ? 2 : -1) << stored;
    // Selecting the stored set on opening must not recolour the channels: they keep the fixture's
    // green.
    EXPECT_EQ(ChannelColor(1), ColorWithChannel(0x00FF00, 1));
    d->cmdApply->click();
    // With nothing selected, Apply stores 1 and so replaces the unusable 0 or 9. A valid 3 is
    // written back unchanged.
    EXPECT_EQ(GetSetting("Config", "ColorCombo"), std::string(stored) == "3" ? "3" : "1");
  }
}

TEST_F(SetupChannelsTest, ColourSets) {
  frmSetupChannels* d = Open();
  ASSERT_EQ(d->ImageCombo1->count(), 8);
  EXPECT_EQ(d->ImageCombo1->itemText(6), "Случайный");
  EXPECT_EQ(d->ImageCombo1->itemData(6).toString(), "Rnd");
  Choose(d->ImageCombo1, 5);  // "Цветной"
  // This set gives the rows different colours. First, eighth and last are sampled to show that the
  // table is read from the right end and reaches row 32.
  EXPECT_EQ(ChannelColor(1), 0x0000FF);
  EXPECT_EQ(ChannelColor(8), 0x0040C0);
  EXPECT_EQ(ChannelColor(32), 0x000456);
  // "Случайный" twice gives different colours, each below 2^24.
  Randomize(7);
  Choose(d->ImageCombo1, 6);
  std::vector<std::int32_t> first;
  for (int n = 1; n <= 32; ++n) first.push_back(ChannelColor(n));
  Choose(d->ImageCombo1, 6);
  // Two independent draws may coincide by chance, so one equal colour out of 32 is tolerated and
  // two are not.
  int same = 0;
  for (int n = 1; n <= 32; ++n) {
    same += ChannelColor(n) == first[n - 1];
    EXPECT_GE(ChannelColor(n), 0);
    EXPECT_LE(ChannelColor(n), 0xFFFFFF);
  }
  EXPECT_LT(same, 2);
  // "Типовой" takes the type shown in the row, applied or not.
  d->cmbChannel(5)->setCurrentIndex(10);
  // Row 5 was just switched to type 10 without Apply, so its colour must come from the control and
  // not from the stored type.
  Choose(d->ImageCombo1, 7);
  EXPECT_EQ(ChannelColor(5), ColorPalette(ColorTypeKit(10)));
  EXPECT_EQ(ChannelColor(1), ColorPalette(ColorTypeKit(0)));
}

TEST_F(SetupChannelsTest, ColourBoxOpensTheLineDialogForAnyButton) {
  std::vector<std::int32_t> asked;
  // Stands in for the line dialog. It records the channel asked for, checks that SetupLineChannel
  // was already set when the call came, and picks a colour as a user would.
  ServicesFromAbove().ShowSetupLine = [&](std::int32_t n) {
    asked.push_back(n);
    EXPECT_EQ(SetupLineChannel, n);
    ChannelColor(n) = 0x123456;  // what the line dialog chose
  };
  frmSetupChannels* d = Open();
  QTest::mouseClick(d->pctColor(2), Qt::RightButton);
  QTest::mouseClick(d->pctColor(3), Qt::LeftButton);
  EXPECT_EQ(asked, (std::vector<std::int32_t>{2, 3}));
  // The chosen 0x123456 has red in its low byte, so the box must show red 0x56, green 0x34 and
  // blue 0x12.
  EXPECT_EQ(d->pctColor(2)->palette().color(QPalette::Window), QColor(0x56, 0x34, 0x12));
  // Without the line dialog nothing opens and nothing changes.
  ServicesFromAbove().ShowSetupLine = nullptr;
  QTest::mouseClick(d->pctColor(4), Qt::LeftButton);
  // The channel number is noted even when there is no line dialog to call; the colour of row 4
  // stays as it was.
  EXPECT_EQ(SetupLineChannel, 4);
  EXPECT_EQ(ChannelColor(4), ColorWithChannel(0x00FF00, 4));
}

// ---- Load and reset ----------------------------------------------------------------------

TEST_F(SetupChannelsTest, LoadingChangesNothing) {
  // Values are put into the table before opening, so the control checks below cannot pass on
  // defaults alone.
  ChannelVolume(3) = 2;
  ChannelZero(3) = -1.5f;
  ChannelType(3) = 12;
  frmSetupChannels* d = Open();
  EXPECT_EQ(d->windowTitle(), "Настройка каналов");
  EXPECT_EQ(d->SSTab1->tabText(0), "Каналы 1-16");
  EXPECT_EQ(d->chkChannel(17)->text(), "17");
  EXPECT_TRUE(d->chkChannel(3)->isChecked());
  EXPECT_EQ(d->cmbChannel(3)->currentIndex(), 12);
  EXPECT_EQ(d->cmbVolume(3)->currentIndex(), 2);
  EXPECT_EQ(d->txtZero(3)->text(), "-1.5");
  EXPECT_EQ(d->txtKu(2)->text(), "10");
  EXPECT_EQ(d->cmbPlace(2)->currentText(), "ВГП");
  EXPECT_EQ(d->txtF(4)->text(), "x*2");
  EXPECT_EQ(d->txtSynchroAdPorog->text(), "1000");
  // The text is compared here, not the position: channel 32 is the item at index 31.
  EXPECT_EQ(d->cmbSynchroAdChannel->currentText(), "32");
  EXPECT_EQ(ChannelColor(3), ColorWithChannel(0x00FF00, 3));
  // The loading flag must be down again after opening, or later type changes would be mistaken for
  // loading and skip their defaults.
  EXPECT_FALSE(d->FormLoading);
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

TEST_F(SetupChannelsTest, ResetClearsTheControlsAndBlackensTheColours) {
  frmSetupChannels* d = Open();
  // Moves the mode away from 0 so that its return to 0 after the reset proves something.
  d->cmbInputMode->setCurrentIndex(3);
  d->cmdReset->click();
  for (int n : {1, 7, 32}) {
    EXPECT_FALSE(d->chkChannel(n)->isChecked());
    EXPECT_EQ(d->cmbChannel(n)->currentIndex(), 0);
    EXPECT_EQ(d->cmbPlace(n)->currentText(), PlaceNames(0));
    EXPECT_EQ(d->cmbDirect(n)->currentText(), DirectNames(0));
    EXPECT_EQ(d->txtKu(n)->text(), "1");
    // Reset writes 0 here, whereas choosing type 0 by hand writes 2000.
    EXPECT_EQ(d->txtZero(n)->text(), "0");
    EXPECT_EQ(d->txtSensorName(n)->text(), "");
    EXPECT_EQ(d->txtZero(n)->toolTip(), "Установка смещения, мкм");
    // Colours are the exception among the reset values: they change in the global table at once,
    // while the switches stay in the controls until Apply.
    EXPECT_EQ(ChannelColor(n), 0);
  }
  EXPECT_EQ(d->cmbInputMode->currentIndex(), 0);
  EXPECT_EQ(d->cmbSynchroAdChannel->currentIndex(), 31);
  EXPECT_EQ(d->txtSynchroAdPorog->text(), "1000");
  EXPECT_EQ(ChannelOn(1), 1);  // nothing stored
  // Reset has switched off the rows, so applying straight away must be refused. Cancel afterwards
  // still finds the colours from the opening.
  d->cmdApply->click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Отключение всех каналов недопустимо!");
  d->cmdCancel->click();
  EXPECT_EQ(ChannelColor(1), ColorWithChannel(0x00FF00, 1));
}

TEST_F(SetupChannelsTest, TypeDefaultsOnlyAfterLoading) {
  frmSetupChannels* d = Open();
  d->txtKu(5)->setText("7");
  d->txtZero(5)->setText("3");
  // The three type changes build on one another: the typed 7 survives types 13 and 6, the typed 3
  // survives type 13 alone, and type 0 replaces both.
  d->cmbChannel(5)->setCurrentIndex(13);  // parameters: both kept
  EXPECT_EQ(d->txtKu(5)->text(), "7");
  EXPECT_EQ(d->txtZero(5)->text(), "3");
  d->cmbChannel(5)->setCurrentIndex(6);  // pressure: coefficient kept, zero 0
  EXPECT_EQ(d->txtKu(5)->text(), "7");
  EXPECT_EQ(d->txtZero(5)->text(), "0");
  d->cmbChannel(5)->setCurrentIndex(0);
  EXPECT_EQ(d->txtKu(5)->text(), "1");
  EXPECT_EQ(d->txtZero(5)->text(), "2000");
}

// ---- Row enabling ----------------------------------------------------------------------------

struct RowShape {
  // Widths are in twips and the test divides by 15 for pixels: 495 gives 33, 795 gives 53, 900
  // gives 60 and 615 gives 41.
  int kuWidth;  // twips
  // Whether the calibrate button beside the coefficient and the zero field are visible for this
  // type.
  bool setKu, zero;
  int zeroWidth;
  bool setK0, formula;
  const char* kuTip;
  const char* zeroTip;
};

// By type; the zero width and tool tip only where the zero field is shown.
const RowShape kShapes[17] = {
    {495, true, true, 900, false, false, "Коэффициент преобразования, мВ/мкм", "Установка смещения, мкм"},
    {795, false, false, 0, false, false, "Коэффициент преобразования, мВ/мкм", ""},
    {795, false, true, 615, true, false, "Коэффициент преобразования, мВ/к", "Установка нуля, мВ"},
    {795, false, false, 0, false, false, "Коэффициент преобразования, мВ/мВ", ""},
    {795, false, false, 0, false, false, "Коэффициент преобразования, мВ/мВ", ""},
    {795, false, false, 0, false, false, "Коэффициент преобразования, мВ/мВ", ""},
    {795, false, true, 615, true, false, "Коэффициент преобразования, мВ/кгс/см2", "Установка нуля, мВ"},
    {795, false, true, 615, true, true, "Коэффициент преобразования, мВ/°C", "Установка нуля, мВ"},
    {795, false, true, 615, true, false, "Коэффициент преобразования, мВ/мкм", "Установка нуля, мВ"},
    {795, false, true, 615, true, false, "Коэффициент преобразования, мВ/Вт", "Установка нуля, мВ"},
    {795, false, true, 615, true, false, "Коэффициент преобразования, мВ/А", "Установка нуля, мВ"},
    {795, false, true, 615, true, false, "Коэффициент преобразования, мВ/Ом", "Установка нуля, мВ"},
    {795, false, true, 795, false, false, "Коэффициент A", "Коэффициент В"},
    {0, false, false, 0, false, false, "", ""},  // 13: see TypeThirteenKeepsTheRow
    {795, false, false, 0, false, false, "Коэффициент преобразования, мВ/(мм/с)", ""},
    {795, false, false, 0, false, false, "Коэффициент преобразования, мВ/(м/с2)", ""},
    {495, true, true, 900, false, false, "Коэффициент преобразования, мВ/мкм", "Установка смещения"},
};

// The parameter is type, row switched on, measurement running. Seventeen types with two values for
// each flag give 68 tests.
class Enabling : public SetupChannelsTest,
                 public ::testing::WithParamInterface<std::tuple<int, bool, bool>> {};

INSTANTIATE_TEST_SUITE_P(TypesSwitchRun, Enabling,
                         ::testing::Combine(::testing::Range(0, 17), ::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           // Gives names such as type0_on_idle or type7_off_running, so a failing
                           // combination can be read from the test name.
                           return "type" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_on" : "_off") +
                                  (std::get<2>(info.param) ? "_running" : "_idle");
                         });

TEST_P(Enabling, RowFollowsTypeSwitchAndRun) {
  const auto [type, on, running] = GetParam();
  // Row 6 starts as the temperature row (everything shown).
  ChannelType(6) = 7;
  ChannelOn(6) = on ? 1 : 0;
  // The checked menu item is what makes the dialog believe that a measurement runs. It is set
  // before opening and held over the type change, so both happen in that state.
  SetChecked(mnuFileRecord, running);
  frmSetupChannels* d = Open();
  d->cmbChannel(6)->setCurrentIndex(type);
  // Cleared before the expectations so that the global does not leak into other tests. The
  // controls keep the state they were given while it was set.
  SetChecked(mnuFileRecord, false);
  const bool editable = on && !running;
  for (QWidget* w : std::initializer_list<QWidget*>{
           d->pctColor(6), d->cmbChannel(6), d->cmbPlace(6), d->cmbDirect(6), d->cmbVolume(6),
           d->txtSensorName(6), d->txtKu(6), d->cmdSetKu(6), d->txtZero(6), d->cmdSetK0(6), d->txtF(6)})
    EXPECT_EQ(w->isEnabled(), editable) << w->objectName().toStdString();
  // The row's switch must stay usable when the row is off, or it could not be switched on again. A
  // running measurement is what locks it.
  EXPECT_EQ(d->chkChannel(6)->isEnabled(), !running);
  // The window says why nothing can be changed, only while a measurement runs.
  EXPECT_EQ(d->lblMeasuring->isVisibleTo(d), running);
  EXPECT_EQ(d->lblMeasuring->text(), QStringLiteral("Идет измерение: изменения недоступны"));
  // The layout check for the message is made in one of the running combinations, where the label
  // is visible.
  if (running && type == 0 && on) {
    for (const fit::Offender& o : fit::Check(d, QStringLiteral("frmSetupChannels"))) {
      EXPECT_NE(o.control, QStringLiteral("lblMeasuring")) << fit::Describe({o});
    }
  }
  // Grey follows the row's switch and not the measurement: a switched-on row that is locked by a
  // running measurement keeps black text.
  const QColor text = on ? QColor(0, 0, 0) : QColor(kGrey);
  EXPECT_EQ(d->chkChannel(6)->palette().color(QPalette::WindowText), text);
  EXPECT_EQ(d->txtKu(6)->palette().color(QPalette::Text), text);

  // Type 13 has no look of its own for several fields and keeps what the earlier type left, so its
  // line in the table is not compared.
  if (type == 13) return;
  const RowShape& s = kShapes[type];
  // A field is its design width, wider only where its number needs it (the
  // AP2035T row's "-6,373"); either way the number shows whole.
  const auto hasWidth = [&](const QLineEdit* e, int twips) {
    // Lower bound for any text: the field may grow for a long number but may not fall below its
    // design width.
    EXPECT_GE(e->width(), twips / 15) << e->objectName().toStdString();
    // One or two characters need no extra room, so here the width must be exact, for example 53
    // pixels for 795 twips.
    if (e->text().size() <= 2) {
      EXPECT_EQ(e->width(), twips / 15) << e->objectName().toStdString();
    }
    for (const fit::Offender& o : fit::Check(d, QStringLiteral("frmSetupChannels")))
      EXPECT_NE(o.control, e->objectName()) << fit::Describe({o});
  };
  EXPECT_TRUE(d->txtKu(6)->isVisibleTo(d));
  hasWidth(d->txtKu(6), s.kuWidth);
  EXPECT_EQ(d->txtKu(6)->toolTip(), QString::fromUtf8(s.kuTip));
  EXPECT_EQ(d->cmdSetKu(6)->isVisibleTo(d), s.setKu);
  EXPECT_EQ(d->txtZero(6)->isVisibleTo(d), s.zero);
  // Width and tip are compared only with the zero field shown; the table holds 0 and an empty tip
  // for the types that hide it.
  if (s.zero) {
    hasWidth(d->txtZero(6), s.zeroWidth);
    EXPECT_EQ(d->txtZero(6)->toolTip(), QString::fromUtf8(s.zeroTip));
  }
  EXPECT_EQ(d->cmdSetK0(6)->isVisibleTo(d), s.setK0);
  EXPECT_EQ(d->txtF(6)->isVisibleTo(d), s.formula);
}

TEST_F(SetupChannelsTest, TypeThirteenKeepsTheRow) {
  frmSetupChannels* d = Open();
  d->chkChannel(6)->setChecked(true);
  // Three different starting looks: type 0 has the wide zero field without its button, type 2 a
  // narrower one with the button, type 12 a middle width without it.
  for (int before : {0, 2, 12}) {
    d->cmbChannel(6)->setCurrentIndex(before);
    const bool zero = d->txtZero(6)->isVisibleTo(d);
    const int width = d->txtZero(6)->width();
    const QString tip = d->txtZero(6)->toolTip();
    const bool k0 = d->cmdSetK0(6)->isVisibleTo(d);
    const int kuWidth = d->txtKu(6)->width();
    d->cmbChannel(6)->setCurrentIndex(13);
    EXPECT_EQ(d->txtZero(6)->isVisibleTo(d), zero) << before;
    EXPECT_EQ(d->txtZero(6)->width(), width) << before;
    EXPECT_EQ(d->txtZero(6)->toolTip(), tip) << before;
    EXPECT_EQ(d->cmdSetK0(6)->isVisibleTo(d), k0) << before;
    EXPECT_EQ(d->txtKu(6)->width(), kuWidth) << before;
    // These two are not inherited: the button that type 0 shows has to disappear, and the formula
    // field must stay hidden.
    EXPECT_FALSE(d->cmdSetKu(6)->isVisibleTo(d)) << before;
    EXPECT_FALSE(d->txtF(6)->isVisibleTo(d)) << before;
  }
}

TEST_F(SetupChannelsTest, CalibrateAllNeedsASwitchedOnRunoutRow) {
  frmSetupChannels* d = Open();
  // The common calibrate button depends on a row of type 0 being switched on, and in the fixture
  // that is row 1.
  EXPECT_TRUE(d->cmdSetup->isEnabled());  // channel 1
  d->chkChannel(1)->setChecked(false);
  EXPECT_FALSE(d->cmdSetup->isEnabled());
  // A type 16 row has its own button but does not count.
  d->chkChannel(7)->setChecked(true);
  // Type 16 shares the row layout of type 0, which makes it the case most easily counted by
  // mistake.
  d->cmbChannel(7)->setCurrentIndex(16);
  EXPECT_FALSE(d->cmdSetup->isEnabled());
  EXPECT_TRUE(d->cmdSetKu(7)->isVisibleTo(d));
  EXPECT_TRUE(d->cmdSetKu(7)->isEnabled());
  d->cmbChannel(7)->setCurrentIndex(0);
  EXPECT_TRUE(d->cmdSetup->isEnabled());
  // While acquisition runs it stays off.
  SetChecked(mnuFileRecord, true);
  // The dialog is opened afresh under the running flag, because the state is taken while it opens.
  // Row 7's change was not applied, but row 1 is still on in the table, so the button is off
  // because of the measurement.
  d = Reopen();
  SetChecked(mnuFileRecord, false);
  EXPECT_FALSE(d->cmdSetup->isEnabled());
  EXPECT_FALSE(d->cmdReset->isEnabled());
  EXPECT_FALSE(d->chkChannelDifferential->isEnabled());
  EXPECT_FALSE(d->cmbInputMode->isEnabled());
}

// ---- Synchronisation and differential inputs --------------------------------------------

TEST_F(SetupChannelsTest, SubModeKeptByPositionAndAnalogueEnabling) {
  frmSetupChannels* d = Open();
  EXPECT_EQ(d->txtInfo->text(), setupchannels::InputModeHelp(0));
  EXPECT_FALSE(d->cmbSynchroAdType->isEnabled());
  d->cmbInputMode->setCurrentIndex(3);
  EXPECT_TRUE(d->txtInfo->text().startsWith("Аналоговая синхронизация начала сбора. После запуска ТВР"));
  for (QWidget* w : std::initializer_list<QWidget*>{d->cmbSynchroAdType, d->cmbSynchroAdMode,
                                                    d->cmbSynchroAdChannel, d->txtSynchroAdPorog})
    EXPECT_TRUE(w->isEnabled());
  // Position 1 is chosen before the type changes. Changing the type swaps the texts of this list,
  // and the position has to survive the refill while the wording follows the new type.
  d->cmbSynchroAdMode->setCurrentIndex(1);  // below the threshold
  d->cmbSynchroAdType->setCurrentIndex(1);  // by transition
  EXPECT_EQ(d->cmbSynchroAdMode->currentIndex(), 1);
  EXPECT_EQ(d->cmbSynchroAdMode->currentText(),
            "Синхронизация при обнаружении перехода сигнала сверху-вниз через пороговое значение");
  d->txtSynchroAdPorog->setText("-50");
  // Leaving mode 3 disables the analogue controls but must not clear them: -50 and the transition
  // type are still there.
  d->cmbInputMode->setCurrentIndex(0);
  EXPECT_FALSE(d->cmbSynchroAdMode->isEnabled());
  EXPECT_EQ(d->txtSynchroAdPorog->text(), "-50");
  EXPECT_EQ(d->cmbSynchroAdType->currentIndex(), 1);
  // Back to mode 3 before applying, so that the stored mode goes with the analogue values checked
  // below.
  d->cmbInputMode->setCurrentIndex(3);
  d->cmdApply->click();
  EXPECT_EQ(InputMode, 3);
  EXPECT_EQ(SynchroAdType, 1);
  EXPECT_EQ(SynchroAdMode, 1);
  EXPECT_EQ(SynchroAdPorog, -50);
  EXPECT_EQ(GetSetting("Synchro", "SynchroAdMode"), "1");
  // Stored sub-mode 1 of the transition type comes back on opening.
  d = Reopen();
  EXPECT_EQ(d->cmbSynchroAdMode->currentIndex(), 1);
  EXPECT_EQ(d->cmbSynchroAdType->currentIndex(), 1);

  // While acquisition runs the analogue controls stay off in mode 3.
  SetChecked(mnuFileRecord, true);
  d = Reopen();
  // Leaving mode 3 and returning runs the enabling again while the measurement flag is set.
  // Choosing the analogue mode must not unlock the fields in that state.
  d->cmbInputMode->setCurrentIndex(1);
  d->cmbInputMode->setCurrentIndex(3);
  SetChecked(mnuFileRecord, false);
  EXPECT_TRUE(d->txtInfo->text().startsWith("Аналоговая"));
  EXPECT_FALSE(d->cmbSynchroAdType->isEnabled());
  EXPECT_FALSE(d->txtSynchroAdPorog->isEnabled());
}

TEST_F(SetupChannelsTest, DifferentialSwitchTakesTheUpperChannelsAway) {
  // Both rows lie in 17 to 32, the half that differential inputs take away. Two of them show that
  // the switch clears more than the first one it meets.
  ChannelOn(20) = ChannelOn(30) = 1;
  frmSetupChannels* d = Open();
  // The dialog stands on the tab that is about to be disabled, so the switch must also move it to
  // the first tab.
  d->SSTab1->setCurrentIndex(1);
  d->chkChannelDifferential->setChecked(true);
  EXPECT_FALSE(d->chkChannel(20)->isChecked());
  EXPECT_FALSE(d->chkChannel(30)->isChecked());
  EXPECT_EQ(d->txtKu(20)->palette().color(QPalette::Text), QColor(kGrey));
  EXPECT_FALSE(d->txtKu(20)->isEnabled());
  EXPECT_FALSE(d->SSTab1->isTabEnabled(1));
  EXPECT_EQ(d->SSTab1->currentIndex(), 0);
  d->chkChannelDifferential->setChecked(false);
  EXPECT_TRUE(d->SSTab1->isTabEnabled(1));
  // Turning the option off gives the tab back but does not restore the switches it cleared.
  EXPECT_FALSE(d->chkChannel(20)->isChecked());
  d->chkChannelDifferential->setChecked(true);
  d->cmdApply->click();
  EXPECT_EQ(ChannelDifferential, 1);
  EXPECT_EQ(ChannelOn(20), 0);
  // Opened with differential inputs stored: the tab is off from the start
  // and no switch changes.
  ChannelOn(20) = 1;
  // An inconsistent table on purpose: differential inputs stored and channel 20 on. Opening shows
  // it as it is; the clearing belongs to the user's click and not to loading.
  d = Reopen();
  EXPECT_FALSE(d->SSTab1->isTabEnabled(1));
  EXPECT_TRUE(d->chkChannel(20)->isChecked());
}

TEST_F(SetupChannelsTest, TabSurvivesReopeningAndHidesTheChannelTools) {
  frmSetupChannels* d = Open();
  const int channelTabHeight = d->SSTab1->height();
  d->SSTab1->setCurrentIndex(2);
  EXPECT_FALSE(d->chkChannelDifferential->isVisible());
  EXPECT_FALSE(d->cmdSetup->isVisible());
  EXPECT_FALSE(d->ImageCombo1->isVisible());
  // The synchronisation tab is taller than the channel tabs by 600 twips, which is 40 pixels.
  EXPECT_EQ(d->SSTab1->height() - channelTabHeight, (7335 - 6735) / 15);
  // The tab number is stored as soon as the tab changes; no Apply has been pressed at this point.
  EXPECT_EQ(GetSetting("Config", "SetupChannelTab"), "2");
  d = Reopen();
  EXPECT_EQ(d->SSTab1->currentIndex(), 2);
  d->SSTab1->setCurrentIndex(0);
  EXPECT_TRUE(d->ImageCombo1->isVisible());
}

// ---- Keys and focus ---------------------------------------------------------------------------

TEST_F(SetupChannelsTest, KeyFilters) {
  frmSetupChannels* d = Open();
  d->cmbInputMode->setCurrentIndex(3);  // the threshold takes keys
  // What is typed and what must remain. The coefficient and zero fields drop letters and spaces
  // but keep signs and separators, so "-2.5e3" turns into "-2.53". The threshold field lets
  // through just the digits of "-12,5+".
  const struct {
    QLineEdit* box;
    const char* typed;
    const char* kept;
  } cases[] = {
      {d->txtKu(2), "1a,-.5 x", "1,-.5"},
      {d->txtZero(1), "-2.5e3", "-2.53"},
      {d->txtSynchroAdPorog, "-12,5+", "125"},
  };
  for (const auto& c : cases) {
    // Typed keys are inserted at the caret, so text left from loading would mix with the result.
    c.box->clear();
    QTest::keyClicks(c.box, QString::fromUtf8(c.typed));
    EXPECT_EQ(c.box->text(), c.kept) << c.typed;
  }
  // The filter must let editing keys through as well; Backspace takes the last digit of 125.
  QTest::keyClick(d->txtSynchroAdPorog, Qt::Key_Backspace);
  EXPECT_EQ(d->txtSynchroAdPorog->text(), "12");
  // Enter in a field presses no button.
  QTest::keyClick(d->txtSensorName(1), Qt::Key_Return);
  EXPECT_TRUE(SetupChannelsLoaded);
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

TEST_F(SetupChannelsTest, FieldsSelectTheirTextOnFocus) {
  frmSetupChannels* d = Open();
  // Focus events reach a widget when its window is active, so the window is activated before the
  // focus is moved.
  d->activateWindow();
  for (QLineEdit* e : {d->txtKu(2), d->txtZero(1), d->txtF(4), d->txtSensorName(3)}) {
    e->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(e->selectedText(), e->text()) << e->objectName().toStdString();
  }
}

// A text longer than its field opens at its start, in every field of the
// window (the place and direction lists' own fields among them), and a
// field that takes the focus selects its whole text with its start in view.
TEST_F(SetupChannelsTest, LongTextsShowTheirStart) {
  const QString longText = QStringLiteral("Крестовина верхняя, подшипник генератора со стороны турбины");
  // Four rows with three long texts each give the twelve fields that the count further down
  // expects.
  for (int n = 1; n <= 4; ++n) {
    ChannelPlace(n) = longText;
    ChannelDirect(n) = longText;
    ChannelSensorName(n) = longText;
  }
  ChannelF(4) = QStringLiteral("x*2+0.5*x*x-0.25*x*x*x+0.125*x*x*x*x-0.0625*x*x*x*x*x");
  frmSetupChannels* d = Open();
  d->grab();  // laid out and painted: each field has scrolled to its caret
  // The caret's left edge in the field when the text's first character
  // stands at the field's left: the first character shows.
  const auto showsStart = [](QLineEdit* e) {
    // A line edit settles its horizontal scroll when it paints, so it is painted once more before
    // the caret is measured.
    e->grab();
    return e->cursorPosition() == 0 &&
           e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() <= e->contentsRect().left() + 6;
  };
  int longFields = 0;
  // The search also finds the inner line edits of the editable combo boxes, so the place and
  // direction fields are covered without being listed.
  for (QLineEdit* e : d->findChildren<QLineEdit*>()) {
    if (!e->isVisibleTo(d) || e->text().isEmpty()) continue;
    // A text that fits shows its start whatever the caret does, so it would prove nothing and is
    // passed over.
    if (e->fontMetrics().horizontalAdvance(e->text()) <= e->width()) continue;
    ++longFields;
    // The inner edit of a combo box is reported under the name of its box, which is the name a
    // reader can find in the dialog.
    const QString name = e->parentWidget() && qobject_cast<QComboBox*>(e->parentWidget())
                             ? e->parentWidget()->objectName()
                             : e->objectName();
    EXPECT_TRUE(showsStart(e)) << name.toStdString() << " caret " << e->cursorPosition();
  }
  // Keeps the loop honest: if the fields were hidden or the texts lost, it would check nothing and
  // still pass.
  EXPECT_GE(longFields, 4 * 3);
  drawing::SaveScreenshot(d, QStringLiteral("frmSetupChannels_long_texts"));
  EXPECT_TRUE(showsStart(d->cmbPlace(1)->lineEdit()));
  // Focus: the whole text selected, its start still in view.
  d->activateWindow();
  for (QLineEdit* e : {d->txtSensorName(2), d->txtF(4)}) {
    e->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(e->selectedText(), e->text()) << e->objectName().toStdString();
    EXPECT_TRUE(showsStart(e)) << e->objectName().toStdString();
  }
  // The status bar's place panel opens the dialog on the place field.
  ActiveChannel = 3;
  // Request 2 means the place field. Activation gives it the focus, and the start of the long text
  // must still be in view afterwards.
  ChannelFieldToEdit = 2;
  d->Form_Activate();
  EXPECT_TRUE(showsStart(d->cmbPlace(3)->lineEdit()));
}

// A place field's tip is the whole place, as loaded, typed or chosen; an
// empty field says what it is for.
TEST_F(SetupChannelsTest, ThePlaceFieldsTipIsTheWholePlace) {
  const QString longText = QStringLiteral("Крестовина верхняя, подшипник генератора со стороны турбины");
  // One long place and one empty place cover both forms of the tip at loading. The edits that
  // follow go through typing, choosing from the list, and clearing.
  ChannelPlace(1) = longText;
  ChannelPlace(2).clear();
  frmSetupChannels* d = Open();
  EXPECT_EQ(d->cmbPlace(1)->toolTip(), longText);
  EXPECT_EQ(d->cmbPlace(2)->toolTip(), QStringLiteral("Место расположения канала"));
  d->cmbPlace(1)->setEditText(longText + QStringLiteral(", стойка 2"));
  EXPECT_EQ(d->cmbPlace(1)->toolTip(), longText + QStringLiteral(", стойка 2"));
  d->cmbPlace(2)->setCurrentIndex(1);
  EXPECT_EQ(d->cmbPlace(2)->toolTip(), d->cmbPlace(2)->itemText(1));
  d->cmbPlace(1)->setEditText(QString());
  EXPECT_EQ(d->cmbPlace(1)->toolTip(), QStringLiteral("Место расположения канала"));
}

TEST_F(SetupChannelsTest, ActivationFocusesTheFieldAskedFor) {
  ActiveChannel = 2;
  frmSetupChannels* d = Open();
  // An editable combo box hands the focus to its inner line edit, so a focus widget inside the
  // expected control counts as well.
  const auto focusIn = [d](QWidget* w) {
    QWidget* f = d->focusWidget();
    return f == w || (f && w->isAncestorOf(f));
  };
  const std::pair<int, QWidget*> fields[] = {{1, d->cmbChannel(2)},
                                             {2, d->cmbPlace(2)},
                                             {3, d->cmbDirect(2)},
                                             {4, d->cmbVolume(2)},
                                             {5, d->txtSensorName(2)}};
  for (const auto& [field, widget] : fields) {
    ChannelFieldToEdit = field;
    d->Form_Activate();
    EXPECT_TRUE(focusIn(widget)) << field;
    // The request is used up by one activation. The next one finds 0 and goes to the switch of the
    // active channel.
    EXPECT_EQ(ChannelFieldToEdit, 0);
    d->Form_Activate();
    EXPECT_TRUE(focusIn(d->chkChannel(2))) << field;
  }
}

TEST_F(SetupChannelsTest, ComingBackFromABoxKeepsTheFocus) {
  ActiveChannel = 1;
  frmSetupChannels* d = Open();
  // The window system's activation reaches the widgets from the event loop.
  const auto activate = [](QWidget* w) {
    // Activation is answered by the window system later, so the helper waits up to two seconds and
    // reports whether it came.
    w->activateWindow();
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000);
  };
  ASSERT_TRUE(activate(d));
  d->txtKu(2)->setFocus();
  // A modal box of the dialog comes and goes.
  QDialog box(d);
  box.setModal(true);
  box.show();
  ASSERT_TRUE(activate(&box));
  box.hide();
  ASSERT_TRUE(activate(d));
  EXPECT_EQ(d->focusWidget(), d->txtKu(2));
  // Coming from another window of the program focuses the switch.
  QWidget other;
  other.show();
  ASSERT_TRUE(activate(&other));
  ASSERT_TRUE(activate(d));
  EXPECT_EQ(d->focusWidget(), d->chkChannel(1));
}

// ---- The program's command and the status bar ---------------------------------------------------

TEST_F(SetupChannelsTest, CommandOpensTheDialogOnce) {
  InstallSetupChannelsCommands();
  Trigger(mnuSetupChannels);
  ASSERT_TRUE(SetupChannelsLoaded);
  frmSetupChannels* d = frmSetupChannels::Instance();
  Trigger(mnuSetupChannels);
  // The second command must find the open dialog and keep it; the same pointer shows that no new
  // one was built.
  EXPECT_EQ(frmSetupChannels::Instance(), d);
  // The active channel is off: the first switched-on one becomes active.
  frmSetupChannels::Unload();
  // Changed directly in the table, with the dialog closed, so it is the opening command that has
  // to move the active channel from 1 to 2.
  ChannelOn(1) = 0;
  Trigger(mnuSetupChannels);
  EXPECT_EQ(ActiveChannel, 2);
}

// ---- Printing -----------------------------------------------------------------------------------------

int PdfPages(const QByteArray& pdf) {
  // Matches a page object but not the /Pages node that groups them, which would otherwise add one
  // to the count.
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
  return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

TEST_F(SetupChannelsTest, PrintsToAPdfFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("channels.pdf");
  // Sends the output to a file in the temporary folder. The callback refers to the local path, so
  // it must be removed before the test ends.
  frmSetupChannels::PrinterSetup = [&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(path);
  };
  frmSetupChannels* d = Open();
  // Cancel in the print dialog prints nothing.
  dialogs::Script::Push(vbCancel);
  // The first click takes the scripted Cancel and the second the scripted OK, so the file must be
  // missing after one and present after the other.
  d->cmdPrint->click();
  EXPECT_FALSE(QFile::exists(path));
  dialogs::Script::Push(vbOK);
  d->cmdPrint->click();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray pdf = f.readAll();
  // Header and trailer together show that the document was finished, not just begun.
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
  EXPECT_EQ(PdfPages(pdf), 1);
  frmSetupChannels::PrinterSetup = nullptr;
}

TEST_F(SetupChannelsTest, LongListingsGoOnToFurtherPages) {
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("long.pdf"));
  // 200 lines of 8 points (about 3.4 mm each) need more than one A4 page.
  std::vector<ListingLine> lines(200, ListingLine{QStringLiteral("Канал"), false});
  ASSERT_TRUE(frmSetupChannels::PrintListing(printer, lines));
  QFile f(dir.filePath("long.pdf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_GE(PdfPages(f.readAll()), 3);
}

TEST_F(SetupChannelsTest, AFailingPrinterAbortsWithoutAMessage) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The folder does not exist, so the printer cannot open its output file and the printing fails
  // at the start.
  printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x/channels.pdf"));
  EXPECT_FALSE(frmSetupChannels::PrintListing(printer, {ListingLine{QStringLiteral("x"), true}}));
  // A failed print must not leave the printer with a job open, and the failure is reported through
  // the return value, not a box.
  EXPECT_NE(printer.printerState(), QPrinter::Active);
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

// ---- Screenshots ----------------------------------------------------------------------------------------

TEST_F(SetupChannelsTest, Screenshots) {
  // A fixed font is chosen before the dialog is built, so text widths in the pictures do not
  // depend on the machine's default font.
  drawing::UsePinnedFont();
  // Gives the second tab a switched-on row, adds the types 12 and 16 with their own field layouts,
  // and picks the mode in which the analogue controls are enabled.
  ChannelOn(20) = 1;
  ChannelType(20) = 12;
  ChannelType(3) = 16;
  InputMode = 3;
  frmSetupChannels* d = Open();
  for (int tab = 0; tab < 3; ++tab) {
    d->SSTab1->setCurrentIndex(tab);
    // Lets the layout and painting that follow a tab change finish before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_FALSE(drawing::SaveScreenshot(d, QStringLiteral("frmSetupChannels_tab%1").arg(tab)).isEmpty());
  }
}

}  // namespace
