// The runout sensor calibration on the simulated module: each OK reads the
// input's level (the input's volts rewritten between OKs), beeps, and fills
// the table; the recommendation, the report and the failures.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "service_fixture.h"
#include "tools/ToolWidgets.h"
#include "tools/service/frmServiceDetectSensor.h"
#include "tools/service/frmServiceDetectSensorVibro.h"

using namespace servicetest;

namespace {

// Drives the calibration window through its own widgets and compares the table cells, status line,
// message boxes, tones and clipboard with worked values. SetUp fills the global settings before it
// loads the window, because the window takes its sensor name, remark and admitted deviation from
// them. A reading is one pass through ReadAt: the simulated voltage is set first, then OK is
// clicked, and the outcome can be checked as soon as the click returns. Readings build on each
// other, since a coefficient needs the level of the previous gap, so the order of the ReadAt calls
// in a test matters.
class RunoutCalibration : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    SensorName = QStringLiteral("ДБ-1");
    SensorRem = QStringLiteral("стенд 2");
    RazbrosIOP = 10;
    w = frmServiceDetectSensor::Load();
    w->cmbChannel->setCurrentIndex(2);  // channel 3: input 2
  }
  void TearDown() override {
    frmServiceDetectSensor::Unload();
    ServiceTest::TearDown();
  }

  // One OK with the input at `volts`.
  void ReadAt(const std::string& volts) {
    sim.Set(2, "dc " + volts);
    w->cmdOK->click();
  }
  // Row 0 holds the headings and row r the gap (r - 1) x 500 µm, so row 31 is 15000 µm. Columns 1
  // to 3 are the level, the coefficient and the spread.
  QString Cell(int r, int c) const { return CellText(w->MSFlexGrid, r, c); }

  SimInputs sim;
  frmServiceDetectSensor* w = nullptr;
};

TEST_F(RunoutCalibration, OpensReadyForTheFirstGap) {
  EXPECT_EQ(w->txtSensor->text(), QStringLiteral("ДБ-1"));
  EXPECT_EQ(w->txtRemark->text(), QStringLiteral("стенд 2"));
  EXPECT_EQ(w->txtRazbros->text(), QStringLiteral("10"));
  EXPECT_EQ(Cell(0, 0), QStringLiteral("Зазор, мкм"));
  EXPECT_EQ(Cell(0, 3), QStringLiteral("Разброс, %"));
  EXPECT_EQ(Cell(1, 0), QStringLiteral("0"));
  EXPECT_EQ(Cell(31, 0), QStringLiteral("15000"));
  EXPECT_EQ(w->StatusText(), QStringLiteral("Установите зазор: 0 мкм"));
  EXPECT_TRUE(w->cmdOK->isEnabled());
  EXPECT_FALSE(w->cmdReset->isEnabled());
  EXPECT_FALSE(w->cmdCopy->isEnabled());
}

TEST_F(RunoutCalibration, LevelsCoefficientsAndSpreadsStepByStep) {
  // 9 V = 7200 codes; then 400, 521 and 281 codes less: 1.00, 1.30 and 0.70
  // mV/µm. (520 codes are 1.3 exactly, but the coefficient is cut from its
  // 32-bit value 1.29999995: they would show 1,29.)
  bool okDuring = true;
  // The captured values start as the opposite of what is expected, so a hook that never runs fails
  // the checks.
  bool closeDuring = true;
  Qt::CursorShape cursorDuring = Qt::ArrowCursor;
  // Runs in the middle of the beep, the one moment when the busy state can be observed from inside
  // a click. It holds references to locals, so they must outlive the tones played here.
  tones.during = [&] {
    okDuring = w->cmdOK->isEnabled();
    closeDuring = w->cmdClose->isEnabled();
    cursorDuring =
        QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor;
  };
  ReadAt("9");
  EXPECT_FALSE(okDuring);
  EXPECT_FALSE(closeDuring);
  EXPECT_EQ(cursorDuring, Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Cell(1, 1), QStringLiteral("9000"));
  // The first gap has no predecessor, so there is a level but no interval to take a coefficient
  // from.
  EXPECT_EQ(Cell(1, 2), QString());
  EXPECT_EQ(w->StatusText(), QStringLiteral("Установите зазор: 500 мкм"));
  EXPECT_FALSE(w->cmbChannel->isEnabled());
  EXPECT_TRUE(w->cmdReset->isEnabled());
  EXPECT_TRUE(w->cmdCopy->isEnabled());
  EXPECT_TRUE(w->cmdOK->isEnabled());

  ReadAt("8.5");
  EXPECT_EQ(Cell(2, 1), QStringLiteral("8500"));
  EXPECT_EQ(Cell(2, 2), QStringLiteral("1,00"));
  // A single interval gives a coefficient, but spreads and the recommendation wait for a second
  // one.
  EXPECT_EQ(Cell(2, 3), QString());
  EXPECT_TRUE(w->txtInfo->toPlainText().isEmpty());

  // 6800 - 521 = 6279 codes, at 1.25 mV a code 7848.75 mV, shown as 7848. The coefficient is 521 x
  // 1.25 / 500 = 1.3025, cut to 1.30.
  ReadAt("7.84875");
  EXPECT_EQ(Cell(3, 1), QStringLiteral("7848"));
  EXPECT_EQ(Cell(3, 2), QStringLiteral("1,30"));
  // The spread of the earlier row appears only now: both rows are measured against the recommended
  // 1.00, which gives 0 and +30 %.
  EXPECT_EQ(Cell(2, 3), QStringLiteral("0"));
  EXPECT_EQ(Cell(3, 3), QStringLiteral("30"));

  // 6279 - 281 = 5998 codes are 7497.5 mV, shown as 7497; 281 x 1.25 / 500 = 0.7025 is cut to
  // 0.70.
  ReadAt("7.4975");
  EXPECT_EQ(Cell(4, 1), QStringLiteral("7497"));
  EXPECT_EQ(Cell(4, 2), QStringLiteral("0,70"));
  EXPECT_EQ(Cell(4, 3), QStringLiteral("-30"));
  const QString info = QStringLiteral(
      "Рекомендуемый Кпр = 1,00 мВ/мкм,\r\nдля диапазона 0-500 мкм\r\nпри допустимом отклонении: ±10%");
  EXPECT_EQ(PlainText(w->txtInfo), info);
  EXPECT_EQ(w->StatusText(), QStringLiteral("Установите зазор: 2000 мкм"));
  // The number is also the zero-based index of the next gap: 4 x 500 = 2000 µm, as the status line
  // asks.
  EXPECT_EQ(w->StepNumber, 4);
  ASSERT_EQ(tones.calls.size(), 4u);
  for (const RecordingTones::Call& c : tones.calls) {
    EXPECT_EQ(c.hz, 2000);
    EXPECT_EQ(c.ms, 100);
    EXPECT_FALSE(c.async);
  }
  EXPECT_TRUE(Boxes().empty());

  // A copy may be taken in the middle of a run. The expected date and time are constants, so the
  // text matches only under a fixed clock.
  w->cmdCopy->click();
  QString expected = QStringLiteral(
      "Дата: 05.03.2024\tВремя: 9:07:05\r\n"
      "Канал №3\tДатчик: ДБ-1\r\n"
      "Зазор, мкм\tУровень, мВ\tКпр, мВ/мкм\tРазброс, %\r\n"
      "0\t9000\t\t\r\n"
      "500\t8500\t1,00\t0\r\n"
      "1000\t7848\t1,30\t30\r\n"
      "1500\t7497\t0,70\t-30\r\n");
  // The 27 gaps not yet measured keep their rows, with three empty columns after the gap.
  for (int gap = 2000; gap <= 15000; gap += 500)
    expected += QString::number(gap) + QStringLiteral("\t\t\t\r\n");
  // The remark closes the report with no line break after it.
  expected += info + QStringLiteral("\r\nстенд 2");
  EXPECT_EQ(Clipboard(), expected);
}

// A failed range must not end the search. Over three intervals the mean is 1.0667 and 1.20 lies
// 12.5 % above it; over four the mean is 1.10 and the deviations shrink to about 9.1 %, within the
// admitted 10.
TEST_F(RunoutCalibration, FourIntervalsPassAfterThreeFailed) {
  // 1.00, 1.00, 1.20, 1.20 mV/µm.
  for (const char* v : {"9", "8.5", "8", "7.4", "6.8"}) ReadAt(v);
  EXPECT_EQ(PlainText(w->txtInfo),
            QStringLiteral("Рекомендуемый Кпр = 1,10 мВ/мкм,\r\nдля диапазона 0-2000 мкм\r\n"
                           "при допустимом отклонении: ±10%"));
  // -0.10 / 1.10 is -9.09 %, cut toward zero; rounding down would show -10.
  EXPECT_EQ(Cell(2, 3), QStringLiteral("-9"));
  EXPECT_EQ(Cell(3, 3), QStringLiteral("-9"));
  EXPECT_EQ(Cell(4, 3), QStringLiteral("9"));
  EXPECT_EQ(Cell(5, 3), QStringLiteral("9"));
}

TEST_F(RunoutCalibration, LibraryFailureIsReportedAndTheSameGapIsReadAgain) {
  ReadAt("9");
  sim.Fail("ReadData=1");
  ReadAt("8.5");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].title, QStringLiteral("Kelvora"));
  EXPECT_EQ(Boxes()[0].icon(), vbCritical);
  EXPECT_TRUE(Boxes()[0].text.startsWith(QStringLiteral("Error #20"))) << Boxes()[0].text.toStdString();
  EXPECT_EQ(tones.calls.size(), 2u);  // the beep follows a failed reading too
  // The step advances only on a good reading, so the window keeps asking for 500 µm.
  EXPECT_EQ(w->StepNumber, 1);
  EXPECT_EQ(Cell(2, 1), QString());
  EXPECT_EQ(w->StatusText(), QStringLiteral("Установите зазор: 500 мкм"));
  EXPECT_TRUE(w->cmdOK->isEnabled());
  EXPECT_TRUE(w->cmdClose->isEnabled());

  sim.Fail("");
  ReadAt("8.5");
  EXPECT_EQ(Cell(2, 1), QStringLiteral("8500"));
  // The coefficient comes from 9000 - 8500 mV, so the failed attempt left the level of the first
  // gap intact.
  EXPECT_EQ(Cell(2, 2), QStringLiteral("1,00"));
  EXPECT_EQ(w->StepNumber, 2);
}

TEST_F(RunoutCalibration, NoBoxInTheStationaryMode) {
  // Set after the window was loaded, so the mode has to be looked up when the reading fails, not
  // at opening.
  Mode = QStringLiteral("Стационарный режим");
  sim.Fail("ReadData=1");
  ReadAt("9");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(w->StepNumber, 0);
}

TEST_F(RunoutCalibration, DeadSensorStopsTheRun) {
  ReadAt("5");
  // 3 codes are 3.75 mV over 500 µm, or 0.0075 mV/µm, which is cut to 0.00 and counts as a dead
  // sensor.
  ReadAt("4.99625");  // 3 codes less
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, QStringLiteral("Датчик неработает (Ку=0 мВ/мкм)!"));
  EXPECT_EQ(Boxes()[0].title, QStringLiteral("Ошибка"));
  EXPECT_EQ(Boxes()[0].icon(), vbCritical);
  EXPECT_EQ(w->StatusText(), QStringLiteral("Датчик неработает (Ку=0 мВ/мкм)!"));
  EXPECT_FALSE(w->cmdOK->isEnabled());
  EXPECT_TRUE(w->cmdReset->isEnabled());
  // The level is written before the run stops, while the coefficient stays blank and the step does
  // not advance.
  EXPECT_EQ(Cell(2, 1), QStringLiteral("4996"));  // 3997 codes
  EXPECT_EQ(Cell(2, 2), QString());
  EXPECT_EQ(w->StepNumber, 1);

  // The report lists all rows; the unmeasured ones carry their gap alone.
  w->cmdCopy->click();
  const QString report = Clipboard();
  EXPECT_TRUE(report.contains(QStringLiteral("\r\n0\t5000\t\t\r\n500\t4996\t\t\r\n1000\t\t\t\r\n")));
  // With no recommendation its place in the report is an empty line, hence the two line breaks
  // before the remark.
  EXPECT_TRUE(report.endsWith(QStringLiteral("15000\t\t\t\r\n\r\nстенд 2")));

  // Reset is the way out of the stopped state: it clears the table, frees the channel choice and
  // starts again from gap 0.
  w->cmdReset->click();
  EXPECT_TRUE(w->cmdOK->isEnabled());
  EXPECT_TRUE(w->cmbChannel->isEnabled());
  EXPECT_EQ(Cell(1, 1), QString());
  EXPECT_EQ(w->StatusText(), QStringLiteral("Установите зазор: 0 мкм"));
}

TEST_F(RunoutCalibration, NegativeDeviationLeavesTheSpreadsAndTheRecommendationBlank) {
  w->txtRazbros->setText(QStringLiteral("-5"));  // pasted: the key filter lets no sign in
  EXPECT_EQ(RazbrosIOP, -5);
  // Even a deviation of 0 exceeds a limit of -5, so no range passes and there is no coefficient to
  // measure spreads against.
  for (const char* v : {"9", "8.5", "8"}) ReadAt(v);
  EXPECT_EQ(Cell(3, 2), QStringLiteral("1,00"));
  EXPECT_EQ(Cell(2, 3), QString());
  EXPECT_EQ(Cell(3, 3), QString());
  EXPECT_TRUE(w->txtInfo->toPlainText().isEmpty());
}

TEST_F(RunoutCalibration, LastGapCopiesTheReportByItself) {
  // 0.5 V less at every gap: 400 codes, 1.00 mV/µm throughout.
  for (int s = 0; s <= 30; ++s) ReadAt(std::to_string(7.5 - 0.5 * s));
  // 31 readings leave the step at 30, the index of the last gap, because there is no further gap
  // to move to.
  EXPECT_EQ(w->StepNumber, 30);
  EXPECT_FALSE(w->cmdOK->isEnabled());
  EXPECT_EQ(w->StatusText(), QStringLiteral("Тарировка закончена, копия в буфере обмена."));
  EXPECT_EQ(Cell(31, 1), QStringLiteral("-7500"));
  // The copy button was not clicked; the last reading put the report on the clipboard.
  const QString report = Clipboard();
  EXPECT_TRUE(report.contains(QStringLiteral("\r\n15000\t-7500\t1,00\t0\r\n")));
  EXPECT_TRUE(
      report.contains(QStringLiteral("Рекомендуемый Кпр = 1,00 мВ/мкм,\r\nдля диапазона 0-15000 мкм")));
}

// Esc closes both calibration windows as "Закрыть" does, the table's focus
// included.
TEST_F(RunoutCalibration, EscClosesTheWindowWhereverTheFocusIs) {
  // Functions rather than pointers, because each pass closes its window and the next one needs a
  // fresh widget.
  const std::function<QWidget*()> targets[] = {
      [] { return frmServiceDetectSensor::Show()->MSFlexGrid; },
      [] { return frmServiceDetectSensor::Show()->txtSensor; },
      [] { return frmServiceDetectSensorVibro::Show()->MSFlexGrid; },
      [] { return frmServiceDetectSensorVibro::Show()->txtKu; },
  };
  int i = 0;
  for (const auto& target : targets) {
    SCOPED_TRACE(i++);
    QWidget* focus = target();
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    // Lets pending deletions finish before the loaded state is checked.
    FlushDeletes();
    EXPECT_FALSE(frmServiceDetectSensor::IsLoaded());
    EXPECT_FALSE(frmServiceDetectSensorVibro::IsLoaded());
    // Cleans up if Esc failed, so that one failure does not spill into the next target. After a
    // success it runs on a window already closed.
    frmServiceDetectSensor::Unload();
    frmServiceDetectSensorVibro::Unload();
    FlushDeletes();
  }
}

TEST_F(RunoutCalibration, SettingsOfTheWindow) {
  w->txtRazbros->setText(QStringLiteral("15"));
  // The deviation takes effect and is saved as the text changes, without closing the window.
  EXPECT_EQ(RazbrosIOP, 15);
  EXPECT_EQ(GetSetting(QStringLiteral("Sensor"), QStringLiteral("RazbrosIOP")), QStringLiteral("15"));
  w->txtRazbros->setText(QString());  // not a number: nothing changes
  EXPECT_EQ(RazbrosIOP, 15);
  w->txtRazbros->setText(QStringLiteral("99999999999"));  // beyond 32 bits: the same
  EXPECT_EQ(RazbrosIOP, 15);
  w->txtSensor->setText(QStringLiteral("ДБ-7"));
  w->txtRemark->setText(QStringLiteral("после ремонта"));
  // The name and the remark are checked after unloading; w must not be used from here on.
  frmServiceDetectSensor::Unload();
  FlushDeletes();
  EXPECT_EQ(SensorName, QStringLiteral("ДБ-7"));
  EXPECT_EQ(GetSetting(QStringLiteral("Sensor"), QStringLiteral("SensorName")), QStringLiteral("ДБ-7"));
  EXPECT_EQ(GetSetting(QStringLiteral("Sensor"), QStringLiteral("SensorRem")),
            QStringLiteral("после ремонта"));
}

}  // namespace
