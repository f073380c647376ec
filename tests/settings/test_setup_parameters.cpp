// The general parameters dialog: the fourteen field checks (under the C and
// the Russian locale), what Apply takes and stores, the sampling-rate and
// pole-count rules, the remembered tab, the colour rows and the reset.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cmath>

#include "settings/frmSetupParameters.h"
#include "settings_fixture.h"
#include "support/DrawingKit.h"
#include "support/TestNames.h"

using namespace settingstest;

namespace {

// Types texts into the general parameters dialog, clicks its buttons and compares the globals, the
// stored keys, the refresh counts and the message boxes afterwards. SetUp describes a record of
// 32768 frames at 10000 Hz from a machine with 48 poles, and the tests change the parts they need
// before calling Open, which loads the dialog from the globals. Answers for message boxes and the
// colour chooser are queued before the click that asks for them, because the click returns only
// after the answer is taken.
class SetupParameters : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    ClearanceBegin = 1000;
    ClearanceEnd = 2000;
    ScanTime = 1000;
    FreqDesc = FreqDescR = 10000;
    SignalDataN = 32768;
    // Differs from 10000 / 32768, about 0.305, so a spacing left alone can be told from one
    // computed again.
    StepDesc = 0.25;
    Polus = 48;
    // Fits the 48 poles: 6000 / 48 = 125 revolutions a minute, and a sixtieth of that is the
    // frequency in Hz on the next line.
    FreqRotorN = 125.0;
    FreqOneGarmonic = 125.0 / 60.0;
  }
  void TearDown() override {
    frmSetupParameters::Unload();
    SettingsTest::TearDown();
  }
  frmSetupParameters* Open() {
    frmSetupParameters* d = frmSetupParameters::Show();
    QCoreApplication::processEvents();
    return d;
  }
  // Takes the dialog down and flushes its deletion; the caller's next Open loads a new one.
  void Reopen() {
    frmSetupParameters::Unload();
    FlushDeletes();
  }
  // Keys read as section/name. The slash belongs to the prefix, so a section whose name merely
  // begins the same way does not match.
  static bool StoredUnder(const char* section) {
    for (const QString& k : StoredKeys())
      if (k.startsWith(QLatin1String(section) + QLatin1Char('/'))) return true;
    return false;
  }
};

// ---- The fourteen checks -------------------------------------------------------------

struct CheckCase {
  // The first six members are the texts for the fields, in the order in which the dialog checks
  // them. In each row the fields before the failing one are acceptable, so the expected message
  // belongs to that field.
  const char* begin;
  const char* end;
  const char* scan;
  const char* bienie;
  const char* vibro;
  const char* vitok;
  const char* title;
  const char* text;
  // Object name of the widget that must hold the focus after the refusal. When the two clearances
  // are in the wrong order, it is the first of them.
  const char* focus;
};

// Every other field holds an acceptable value; the first failing check
// decides.
const CheckCase kChecks[] = {
    {"abc", "2000", "500", "1000", "2000", "10000", "Начальный зазор",
     "Величина начального зазора должна быть числовым значением!", "txtClearanceBegin"},
    {"", "2000", "500", "1000", "2000", "10000", "Начальный зазор",
     "Величина начального зазора должна быть числовым значением!", "txtClearanceBegin"},
    {"99999999999", "2000", "500", "1000", "2000", "10000", "Начальный зазор",
     "Величина начального зазора должна быть числовым значением!", "txtClearanceBegin"},
    {"-5", "2000", "500", "1000", "2000", "10000", "Начальный зазор",
     "Величина начального зазора не может быть отрицательным значением!", "txtClearanceBegin"},
    {"100", "x", "500", "1000", "2000", "10000", "Конечный зазор",
     "Величина конечного зазора должна быть числовым значением!", "txtClearanceEnd"},
    {"100", "-1", "500", "1000", "2000", "10000", "Конечный зазор",
     "Величина конечного зазора не может быть отрицательным значением!", "txtClearanceEnd"},
    {"2000", "2000", "500", "1000", "2000", "10000", "Начальный зазор",
     "Величина начального зазора должна быть меньше величины конечного зазора!", "txtClearanceBegin"},
    {"2500", "2000", "500", "1000", "2000", "10000", "Начальный зазор",
     "Величина начального зазора должна быть меньше величины конечного зазора!", "txtClearanceBegin"},
    {"100", "200", "мс", "1000", "2000", "10000", "Время сканирования каналов",
     "Время сканирования каналов должна быть числовым значением!", "txtScanTime"},
    {"100", "200", "-3", "1000", "2000", "10000", "Время сканирования каналов",
     "Величина времени сканирования каналов не может быть отрицательным значением!", "txtScanTime"},
    {"100", "200", "0", "1000", "2000", "10000", "Время сканирования каналов",
     "Величина времени сканирования каналов не может быть меньше 1 мс.", "txtScanTime"},
    {"100", "200", "500", "", "2000", "10000", "Внимание",
     "Допустимая частота дискретизации канала биения, должна быть числовым значением!",
     "txtFreqDescGoodBienie"},
    {"100", "200", "500", "-1", "2000", "10000", "Внимание",
     "Величина допустимой частоты дискретизации канала биения, не может быть отрицательным значением!",
     "txtFreqDescGoodBienie"},
    {"100", "200", "500", "1000", "True", "10000", "Внимание",
     "Допустимая частота дискретизации канала вибрации, должна быть числовым значением!",
     "txtFreqDescGoodVibro"},
    {"100", "200", "500", "1000", "-7", "10000", "Внимание",
     "Величина допустимой частоты дискретизации канала вибрации, не может быть отрицательным значением!",
     "txtFreqDescGoodVibro"},
    {"100", "200", "500", "1000", "2000", "1e12", "Внимание",
     "Допустимая частота дискретизации канала виток, должна быть числовым значением!",
     "txtFreqDescGoodVitok"},
    {"100", "200", "500", "1000", "2000", "-1", "Внимание",
     "Величина допустимой частоты дискретизации канала виток, не может быть отрицательным значением!",
     "txtFreqDescGoodVitok"},
};

// The parameter is a locale name; the whole table runs once under each locale, so the verdicts
// must not depend on the decimal separator.
class ParameterChecks : public SetupParameters, public ::testing::WithParamInterface<const char*> {};

// Seventeen rows reach the fourteen different messages. An empty field, letters and a number
// beyond 32 bits share the "not a number" message, and equal clearances are refused just like
// reversed ones.
TEST_P(ParameterChecks, FirstFailingFieldIsNamedFocusedAndNothingIsTaken) {
  QLocale::setDefault(QLocale(QLatin1String(GetParam())));
  for (const CheckCase& c : kChecks) {
    frmSetupParameters* d = Open();
    d->txtClearanceBegin->setText(QString::fromUtf8(c.begin));
    d->txtClearanceEnd->setText(QString::fromUtf8(c.end));
    d->txtScanTime->setText(QString::fromUtf8(c.scan));
    d->txtFreqDescGoodBienie->setText(QString::fromUtf8(c.bienie));
    d->txtFreqDescGoodVibro->setText(QString::fromUtf8(c.vibro));
    d->txtFreqDescGoodVitok->setText(QString::fromUtf8(c.vitok));
    // Pole count and switch get acceptable new values. They must stay at 48 and true below, which
    // shows that no field is taken until every check has passed.
    d->txtPolus->setText(QStringLiteral("72"));
    d->chkVisibleChannels->setChecked(false);
    // Drops boxes kept from the previous row, so that exactly one is expected after the click.
    dialogs::Script::ClearShown();
    d->cmdOK->click();
    SCOPED_TRACE(std::string(c.begin) + " " + c.end + " " + c.scan + " " + c.bienie + " " + c.vibro + " " +
                 c.vitok);
    // Has to stop the test on failure, because the lines below read the first box.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].title, QString::fromUtf8(c.title));
    EXPECT_EQ(Shown()[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(Shown()[0].style, vbOKOnly + vbExclamation);
    ASSERT_NE(d->focusWidget(), nullptr);
    EXPECT_EQ(d->focusWidget()->objectName(), QLatin1String(c.focus));
    // OK left the dialog open; no global took a value, no key was written.
    EXPECT_TRUE(SetupParametersLoaded);
    EXPECT_EQ(ClearanceBegin, 1000);
    EXPECT_EQ(ClearanceEnd, 2000);
    EXPECT_EQ(ScanTime, 1000);
    EXPECT_EQ(Polus, 48);
    EXPECT_TRUE(VisibleChannels);
    EXPECT_FALSE(StoredUnder("Parameters"));
    EXPECT_FALSE(StoredUnder("Color"));
    EXPECT_EQ(refreshes, 0);
    // A refusal leaves the dialog open, so it is taken down here to give the next row a fresh one.
    Reopen();
  }
}

// Names each run after its locale, so that a failure shows which one it was.
INSTANTIATE_TEST_SUITE_P(Locales, ParameterChecks, ::testing::Values("C", "ru_RU"),
                         [](const auto& info) { return testnames::Name(info.param); });

// ---- Applying ---------------------------------------------------------------------------

TEST_F(SetupParameters, ApplyTakesEveryFieldAndStoresSwitchesAsTrueFalse) {
  // With this locale "1000,5" reads as a number with a fraction.
  QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
  frmSetupParameters* d = Open();
  // Factory switches shown as stored defaults.
  EXPECT_TRUE(d->chkVisibleChannels->isChecked());
  EXPECT_FALSE(d->chkFileLastLoad->isChecked());
  EXPECT_TRUE(d->chkReminderOverload->isChecked());
  EXPECT_EQ(d->txtScanTime->text(), QStringLiteral("1000"));

  // Always rounding up would give 1001 here, while dropping the fraction would give 2001 for the
  // end value; the two fields together fix the rule.
  d->txtClearanceBegin->setText(QStringLiteral("1000,5"));  // the even neighbour: 1000
  d->txtClearanceEnd->setText(QStringLiteral("2001,5"));    // 2002
  d->txtScanTime->setText(QStringLiteral("1"));             // the smallest scan time
  // Zero is accepted for a permitted rate, since only negative numbers are refused there. The scan
  // time, in contrast, must be at least 1.
  d->txtFreqDescGoodBienie->setText(QStringLiteral("0"));
  d->txtFreqDescGoodVibro->setText(QStringLiteral("2500"));
  d->txtFreqDescGoodVitok->setText(QStringLiteral("20000"));
  d->chkReminderOverload->setChecked(false);
  d->chkFileLastLoad->setChecked(true);
  // This switch is kept as an integer: its global becomes 1 and the key holds "1", where the other
  // switches hold "True" or "False".
  d->chkClearData->setChecked(true);
  d->chkStatusFilterBienie->setChecked(true);
  d->cmdApply->click();

  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(ClearanceBegin, 1000);
  EXPECT_EQ(ClearanceEnd, 2002);
  EXPECT_EQ(ScanTime, 1);
  EXPECT_EQ(FreqDescGoodBienie, 0);
  EXPECT_EQ(FreqDescGoodVibro, 2500);
  EXPECT_EQ(FreqDescGoodVitok, 20000);
  EXPECT_FALSE(ReminderOverload);
  EXPECT_TRUE(FileLastLoad);
  EXPECT_TRUE(StatusFilterBienie);
  EXPECT_EQ(SolidClerData, 1);
  EXPECT_EQ(Key("Parameters", "ReminderOverload"), QStringLiteral("False"));
  EXPECT_EQ(Key("Parameters", "FileLastLoad"), QStringLiteral("True"));
  EXPECT_EQ(Key("Parameters", "VisibleChannels"), QStringLiteral("True"));
  EXPECT_EQ(Key("Parameters", "StatusFilterBienie"), QStringLiteral("True"));
  EXPECT_EQ(Key("Parameters", "SolidClerData"), QStringLiteral("1"));
  EXPECT_EQ(Key("Parameters", "ClearanceBegin"), QStringLiteral("1000"));
  EXPECT_EQ(Key("Parameters", "ClearanceEnd"), QStringLiteral("2002"));
  EXPECT_EQ(Key("Parameters", "ScanTime"), QStringLiteral("1"));
  EXPECT_EQ(Key("Parameters", "FreqDescGoodVitok"), QStringLiteral("20000"));
  // Seventeen switches, the integer switch, three rates and the three
  // numbers of the first tab; thirteen colours.
  int parameters = 0, colors = 0;
  // Each comparison adds 1 for a matching key. The remembered tab is stored under Config, so it
  // does not enter the count of 24.
  for (const QString& k : StoredKeys()) {
    parameters += k.startsWith(QLatin1String("Parameters/"));
    colors += k.startsWith(QLatin1String("Color/"));
  }
  EXPECT_EQ(parameters, 17 + 1 + 3 + 3);
  EXPECT_EQ(colors, 13);
  EXPECT_EQ(host.toolbarChannels, 1);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(refreshesWithNotice, 1);
  // Apply keeps the dialog; the stored values read back as applied.
  EXPECT_TRUE(SetupParametersLoaded);
  // Reads the globals back from the store, which shows that the text "False" turns into false
  // again and is not taken as merely present.
  LoadConfigReg();
  EXPECT_FALSE(ReminderOverload);
  EXPECT_EQ(ClearanceEnd, 2002);
}

TEST_F(SetupParameters, SamplingRateAndPoleCountRules) {
  struct Case {
    const char* rate;
    // Number of frames in the record; 0 stands for no record.
    std::int32_t dataN;
    std::int32_t freqDesc;  // expected FreqDesc and FreqDescR
    double stepDesc;
  };
  // The limits are tested from both sides: 122 and 100000 are taken, 121 and 100001 leave the old
  // rate. With a record the spacing becomes rate / frames, so 122 / 1000 = 0.122.
  const Case rates[] = {
      {"121", 32768, 10000, 0.25},    {"122", 1000, 122, 0.122}, {"100000", 32768, 100000, 100000.0 / 32768},
      {"100001", 32768, 10000, 0.25}, {"", 32768, 10000, 0.25},  {"abc", 32768, 10000, 0.25},
      {"5000", 0, 5000, 0.25},  // no record: the spacing stays
  };
  for (const Case& c : rates) {
    // An accepted row changes these globals, so each row starts again from the same rate and
    // spacing.
    FreqDesc = FreqDescR = 10000;
    StepDesc = 0.25;
    SignalDataN = c.dataN;
    SetSignalDataNRecorded(c.dataN);
    ModeRec = 1;
    // The duration at the old rate. For 1000 frames it is 0.1 s, and after the change to 122 Hz it
    // must be 1000 / 122, about 8.2 s.
    TimeRecord = c.dataN / 10000.0;
    frmSetupParameters* d = Open();
    d->txtFreqDesc->setText(QString::fromUtf8(c.rate));
    d->cmdOK->click();
    // OK closes the dialog even when the rate is not usable; the old rate simply stays.
    EXPECT_FALSE(SetupParametersLoaded) << c.rate;
    EXPECT_EQ(FreqDesc, c.freqDesc) << c.rate;
    EXPECT_EQ(FreqDescR, c.freqDesc) << c.rate;
    EXPECT_DOUBLE_EQ(StepDesc, c.stepDesc) << c.rate;
    // The record lasts its frames at the rate it has now.
    EXPECT_DOUBLE_EQ(TimeRecord, static_cast<double>(c.dataN) / c.freqDesc) << c.rate;
    FlushDeletes();
  }
  // Unlike the fourteen checked fields, a bad rate is passed over without a message.
  EXPECT_TRUE(Shown().empty());

  struct Pole {
    const char* text;
    // The pole count in force before the dialog opens, then the one expected after OK.
    std::int32_t before, polus;
    double freqRotorN;
  };
  // 50 Hz mains: 6000 / poles rpm. The same count again recomputes nothing
  // (the marker speed 1.0 stays).
  const Pole poles[] = {{"72", 48, 72, 6000.0 / 72},
                        {"72", 72, 72, 1.0},
                        {"2", 48, 48, 1.0},
                        {"", 48, 48, 1.0},
                        {"3", 48, 3, 2000.0}};
  // 72 poles give 83.33 revolutions a minute and 3 poles give 2000. The texts "2" and "" leave
  // both the 48 poles and the speed as they were.
  for (const Pole& p : poles) {
    Polus = p.before;
    // None of the pole counts here leads to a speed of 1.0, so finding it afterwards proves that
    // nothing was computed.
    FreqRotorN = 1.0;
    FreqOneGarmonic = 1.0 / 60;
    frmSetupParameters* d = Open();
    d->txtPolus->setText(QString::fromUtf8(p.text));
    d->cmdOK->click();
    EXPECT_EQ(Polus, p.polus) << p.text;
    EXPECT_DOUBLE_EQ(FreqRotorN, p.freqRotorN) << p.text;
    // The frequency has to move together with the speed: a sixtieth of it, whether the speed was
    // computed or kept.
    EXPECT_DOUBLE_EQ(FreqOneGarmonic, p.freqRotorN / 60) << p.text;
    FlushDeletes();
  }
  // 72 poles: 83.33... rpm, 1.388... Hz (checked above); the record's own
  // values are never stored.
  EXPECT_EQ(Key("Config", "FreqDesc"), QStringLiteral("<none>"));
  EXPECT_EQ(Key("Config", "Polus"), QStringLiteral("<none>"));
}

// ---- The remembered tab ------------------------------------------------------------------

TEST_F(SetupParameters, OpensOnTheTabShownLastAlsoAfterCancel) {
  struct Case {
    const char* stored;
    int shown;
  };
  // The dialog has tabs 0 to 3. A number outside that range, a text that is no number and a
  // missing key all lead to tab 0.
  const Case cases[] = {{"<none>", 0}, {"2", 2}, {"3", 3}, {"7", 0}, {"-1", 0}, {"x", 0}};
  for (const Case& c : cases) {
    if (std::string(c.stored) == "<none>")
      DeleteSetting(QStringLiteral("Config"), QStringLiteral("ParametersTab"));
    else
      SaveSetting(QStringLiteral("Config"), QStringLiteral("ParametersTab"), QString::fromUtf8(c.stored));
    frmSetupParameters* d = Open();
    EXPECT_EQ(d->SSTab1->currentIndex(), c.shown) << c.stored;
    // Showing the tab stores it again.
    EXPECT_EQ(Key("Config", "ParametersTab"), QString::number(c.shown)) << c.stored;
    Reopen();
  }
  frmSetupParameters* d = Open();
  // The tab is stored at the moment it changes, not by Apply, which is why Cancel does not undo
  // it.
  d->SSTab1->setCurrentIndex(1);
  EXPECT_EQ(Key("Config", "ParametersTab"), QStringLiteral("1"));
  d->cmdCancel->click();
  FlushDeletes();
  EXPECT_EQ(Open()->SSTab1->currentIndex(), 1);
  EXPECT_FALSE(StoredUnder("Parameters"));
}

// ---- Colours ------------------------------------------------------------------------------

TEST_F(SetupParameters, ColourRowsInOrderWithTheirGlobals) {
  frmSetupParameters* d = Open();
  // The rows are measured by their geometry, so their tab is brought to the front and events are
  // processed first.
  d->SSTab1->setCurrentIndex(3);
  QCoreApplication::processEvents();
  // Top to bottom: rows 0, 1, 2, 3, 8, 4, 5, ...
  const int order[] = {0, 1, 2, 3, 8, 4, 5, 6, 7, 9, 10, 11, 12};
  // Each row's top must lie below the previous one's, so a swatch index is not its position:
  // swatch 8 stands fifth.
  for (int r = 1; r < 13; ++r)
    EXPECT_LT(d->pctColor(order[r - 1])->geometry().top(), d->pctColor(order[r])->geometry().top()) << r;
  EXPECT_EQ(d->Label1(4)->text(), QStringLiteral("Сетка"));
  EXPECT_EQ(d->Label1(8)->text(), QStringLiteral("Горизонтальная линия начальной точки положения вала"));
  // Factory colours: 0xBBGGRR.
  EXPECT_EQ(d->SwatchColor(0), 0x00FFFF);
  // Blue, because the highest byte holds the blue part.
  EXPECT_EQ(d->SwatchColor(8), 0xFF0000);
  EXPECT_EQ(d->SwatchColor(4), 0x3F3F3F);
  EXPECT_EQ(d->pctColor(5)->palette().color(QPalette::Window), QColor(255, 0, 0));  // ColorLineSynchro, red
  EXPECT_EQ(d->Label1(0)->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(d->pctColor(12)->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(SetupParameters, ChosenColourIsStoredOnlyByApply) {
  frmSetupParameters* d = Open();
  // The chooser's answer is written red first, while the swatch value keeps red in the lowest
  // byte. Hence "#ff0000" becomes 0x0000FF, which is 255.
  dialogs::Script::PushText(QStringLiteral("#ff0000"));
  d->SelectColor(4);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].kind, dialogs::Kind::Color);
  EXPECT_EQ(Shown()[0].defaultText, QStringLiteral("#3f3f3f"));  // starts on the swatch's colour
  EXPECT_EQ(d->SwatchColor(4), 255);                             // red: 0x0000FF
  // Picking a colour changes the swatch only; the global waits for Apply.
  EXPECT_EQ(ColorGrid, 0x3F3F3F);
  // Cancel drops the swatch.
  d->cmdCancel->click();
  FlushDeletes();
  EXPECT_EQ(ColorGrid, 0x3F3F3F);
  EXPECT_EQ(Key("Color", "ColorGrid"), QStringLiteral("<none>"));
  d = Open();
  EXPECT_EQ(d->SwatchColor(4), 0x3F3F3F);
  // A cancelled chooser keeps the swatch; a chosen one is stored by Apply.
  dialogs::Script::PushText(QString());
  d->SelectColor(4);
  EXPECT_EQ(d->SwatchColor(4), 0x3F3F3F);
  dialogs::Script::PushText(QStringLiteral("#102030"));
  d->SelectColor(4);
  d->cmdApply->click();
  // Three different parts make the byte order visible, which a grey cannot: "#102030" becomes
  // 0x302010. The key holds the same value in decimal, 3153936.
  EXPECT_EQ(ColorGrid, 0x302010);
  EXPECT_EQ(Key("Color", "ColorGrid"), QString::number(0x302010));
}

TEST_F(SetupParameters, SwatchesAnswerAnyButtonCaptionsTheLeftHoverUnderlines) {
  frmSetupParameters* d = Open();
  d->SSTab1->setCurrentIndex(3);
  // Sends a bare release without a press, because the choice is made on release. No button is
  // listed as held, as it has just been let go.
  auto release = [](QWidget* w, Qt::MouseButton b) {
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), b, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  };
  // A move with no button down stands for hovering, and sending it straight to the widget avoids
  // depending on the real pointer.
  auto move = [](QWidget* w) {
    QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  };
  dialogs::Script::PushText(QStringLiteral("#00ff00"));
  release(d->pctColor(2), Qt::RightButton);
  EXPECT_EQ(d->SwatchColor(2), 0x00FF00);
  release(d->Label1(3), Qt::RightButton);  // nothing
  dialogs::Script::PushText(QStringLiteral("#0000ff"));
  release(d->Label1(3), Qt::LeftButton);
  EXPECT_EQ(d->SwatchColor(3), 0xFF0000);
  // Two choosers for three releases: the right button on a caption opened none.
  EXPECT_EQ(Shown().size(), 2u);
  // -1 means that no caption is underlined.
  EXPECT_EQ(d->UnderlinedLabel(), -1);
  move(d->Label1(6));
  EXPECT_EQ(d->UnderlinedLabel(), 6);
  // Hovering over a swatch underlines the caption of the same row, and the mark leaves row 6.
  move(d->pctColor(9));
  EXPECT_EQ(d->UnderlinedLabel(), 9);
}

// ---- Reset ------------------------------------------------------------------------------------

TEST_F(SetupParameters, ResetBothWays) {
  SaveSetting(QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("/data/a.klv"));
  SaveSetting(QStringLiteral("Recent"), QStringLiteral("2"), QStringLiteral("/data/b.klv"));
  SaveSetting(QStringLiteral("Parameters"), QStringLiteral("ScanTime"), QStringLiteral("750"));
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("ГЭС"));
  // Differs from the 1000 of SetUp, so the later checks can tell the value in memory from a
  // default.
  ScanTime = 750;
  frmSetupParameters* d = Open();

  // First question answered Cancel: nothing goes.
  dialogs::Script::Push(vbCancel);
  d->cmdReset->click();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text,
            QStringLiteral("Удалить все настройки и восстановить все параметры по умолчанию?"));
  EXPECT_EQ(Shown()[0].title, QStringLiteral("Внимание"));
  // The second button, Cancel, is the default, so pressing Enter at once deletes nothing.
  EXPECT_EQ(Shown()[0].style, vbOKCancel + vbExclamation + vbDefaultButton2);
  EXPECT_EQ(Key("Config", "Station"), QStringLiteral("ГЭС"));

  // OK, then Cancel: only the recent files and Channel|Active1 remain; the
  // program and the dialog go on with the values in memory.
  dialogs::Script::ClearShown();
  // Answers are taken in the order they are queued: OK for the deletion, Cancel for the restart.
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbCancel);
  d->cmdReset->click();
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[1].text,
            QStringLiteral("Настройки удалены и восстановлены все параметры по умолчанию,\r\n"
                           "необходимо перезапустить программу."));
  EXPECT_EQ(Shown()[1].style, vbOKCancel + vbInformation);
  QStringList expected;
  // The test saved slots 1 and 2 only, yet all nine are expected, so the reset writes the empty
  // slots as well.
  for (int i = 1; i <= 9; ++i) expected << QStringLiteral("Recent/%1").arg(i);
  expected << QStringLiteral("Channel/Active1");
  QStringList stored = StoredKeys();
  // Both lists are sorted so that the comparison does not depend on the order of the store.
  std::sort(stored.begin(), stored.end());
  std::sort(expected.begin(), expected.end());
  // Comparing the whole list also proves that the remembered tab is gone, although opening the
  // dialog had stored it.
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(Key("Recent", "2"), QStringLiteral("/data/b.klv"));
  EXPECT_EQ(Key("Channel", "Active1"), QStringLiteral("1"));
  EXPECT_EQ(ScanTime, 750);
  EXPECT_TRUE(SetupParametersLoaded);
  // Settings are written as ever afterwards.
  EXPECT_FALSE(SettingWritesHeld());
  // The field still shows the 750 it was loaded with, and Apply puts the deleted key back from it.
  d->cmdApply->click();
  EXPECT_EQ(Key("Parameters", "ScanTime"), QStringLiteral("750"));
}

TEST_F(SetupParameters, Screenshot) {
  drawing::UsePinnedFont();
  frmSetupParameters* d = Open();
  for (int t = 0; t < 4; ++t) {
    d->SSTab1->setCurrentIndex(t);
    // The window is fitted again for each tab before its picture is taken.
    d->adjustSize();
    QCoreApplication::processEvents();
    // Underlines a caption on the colour tab, so that the picture shows the hover state without a
    // pointer.
    if (t == 3) d->UnderLineLabelColor(4);
    EXPECT_FALSE(drawing::SaveScreenshot(d, QStringLiteral("frmSetupParameters_tab%1").arg(t)).isEmpty());
  }
}

}  // namespace
