// The vibration sensor calibration on the simulated module: the prompt, the
// reading of the input's peak-to-peak swing into the next empty cell, the
// coefficient and spread, Backspace, the report and the settings.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "core/modCommands.h"
#include "service_fixture.h"
#include "tools/ToolWidgets.h"
#include "tools/service/frmServiceDetectSensorVibro.h"

using namespace servicetest;

namespace {

// Runs the vibration calibration from the prompt to the clipboard report on a simulated input. OK
// measures into the next empty cell and a double click into the current one. Both ask first, read
// the peak-to-peak swing, divide it by the coefficient and work out the mean and spread again.
// Message boxes are answered from a script, so each answer must be pushed before the click that
// opens its box. The sensor's name and remark are globals, while channel and coefficient live in
// the settings between openings.
const QString kSensor = QStringLiteral("Sensor");

class VibroCalibration : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    SensorVibroName = QStringLiteral("ВД-3");
    // The leading blank matters: the report puts the remark straight after the result.
    SensorVibroRem = QStringLiteral(" стенд ВС");
    // 1 V peak to peak on input 4: 800 codes; a sensor of exactly the
    // nominal 10 mV/µm at a 100 µm double amplitude.
    sim.Set(4, "square 0.5 20 0.5; dc 1");
  }
  void TearDown() override {
    frmServiceDetectSensorVibro::Unload();
    ServiceTest::TearDown();
  }
  frmServiceDetectSensorVibro* Open() {
    w = frmServiceDetectSensorVibro::Load();
    // Index 4 is the simulated input 4; the report counts from one and calls it channel 5.
    w->cmbChannel->setCurrentIndex(4);
    return w;
  }
  QString Cell(int r, int c) const { return CellText(w->MSFlexGrid, r, c); }
  void Ok() {
    dialogs::Script::Push(vbOK);
    w->cmdOK->click();
  }

  SimInputs sim;
  frmServiceDetectSensorVibro* w = nullptr;
};

TEST_F(VibroCalibration, OpensWithTheStoredChannelAndCoefficient) {
  SaveSetting(kSensor, QStringLiteral("SensorVibroN"), QStringLiteral("40"));
  SaveSetting(kSensor, QStringLiteral("SensorVibroKu"), QStringLiteral("0"));
  w = frmServiceDetectSensorVibro::Load();
  // 40 is not in the list and a coefficient of 0 is unusable, so the window opens with the first
  // channel and 10.
  EXPECT_EQ(w->cmbChannel->currentIndex(), 0);
  EXPECT_EQ(w->txtKu->text(), QStringLiteral("10"));
  EXPECT_EQ(w->txtSensor->text(), QStringLiteral("ВД-3"));
  EXPECT_EQ(Cell(0, 0), QStringLiteral("Гц \\ мкм"));
  // Row 0 and column 0 are headings. The readings fill rows 1 to 8 by frequency and columns 1 to 6
  // by double amplitude, from 10 to 400 µm.
  EXPECT_EQ(Cell(0, 6), QStringLiteral("400"));
  EXPECT_EQ(Cell(8, 0), QStringLiteral("150"));
  EXPECT_FALSE(w->cmdReset->isEnabled());
  EXPECT_FALSE(w->cmdCopy->isEnabled());
  frmServiceDetectSensorVibro::Unload();
  FlushDeletes();

  SaveSetting(kSensor, QStringLiteral("SensorVibroN"), QStringLiteral("6"));
  SaveSetting(kSensor, QStringLiteral("SensorVibroKu"), QStringLiteral("2,5"));
  w = frmServiceDetectSensorVibro::Load();
  EXPECT_EQ(w->cmbChannel->currentIndex(), 6);
  EXPECT_EQ(w->txtKu->text(), QStringLiteral("2,5"));
  w->cmbChannel->setCurrentIndex(3);
  w->txtKu->setText(QStringLiteral("20"));
  w->txtSensor->setText(QStringLiteral("ВД-4"));
  // The fields are kept on closing: the name goes to its global and to the settings, the channel
  // and coefficient to the settings.
  frmServiceDetectSensorVibro::Unload();
  FlushDeletes();
  EXPECT_EQ(SensorVibroName, QStringLiteral("ВД-4"));
  EXPECT_EQ(GetSetting(kSensor, QStringLiteral("SensorVibroName")), QStringLiteral("ВД-4"));
  EXPECT_EQ(GetSetting(kSensor, QStringLiteral("SensorVibroN")), QStringLiteral("3"));
  EXPECT_EQ(GetSetting(kSensor, QStringLiteral("SensorVibroKu")), QStringLiteral("20"));
}

TEST_F(VibroCalibration, OkPromptsAndFillsColumnByColumn) {
  Open();
  Ok();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, QStringLiteral("Установите:\r\nЧастота: 1 Гц\r\nАмплитуда (2А): 10 мкм"));
  EXPECT_EQ(Boxes()[0].title, QStringLiteral("Тарировка"));
  EXPECT_EQ(Boxes()[0].style, vbOKCancel | vbInformation);
  // 800 codes over the coefficient 10 give 80. The constant part of the signal drops out, since
  // only the swing counts.
  EXPECT_EQ(Cell(1, 1), QStringLiteral("80"));
  EXPECT_FALSE(WarningLoaded);
  // All cells share one channel and one coefficient, so both are locked from the first reading
  // until Reset.
  EXPECT_FALSE(w->cmbChannel->isEnabled());
  EXPECT_FALSE(w->txtKu->isEnabled());
  EXPECT_TRUE(w->cmdReset->isEnabled());
  EXPECT_TRUE(w->cmdCopy->isEnabled());
  // 80 at 10 µm: 8.00.
  EXPECT_EQ(PlainText(w->txtInfo), QStringLiteral("Коэффициент преобразования: 8,00 мВ/мкм\r\nРазброс: 0 %"));

  Ok();
  EXPECT_EQ(Cell(2, 1), QStringLiteral("80"));
  // Six more after the first two complete the eight frequencies of the first column; the second
  // column is still empty.
  for (int i = 0; i < 6; ++i) Ok();
  EXPECT_EQ(Cell(8, 1), QStringLiteral("80"));
  EXPECT_EQ(Cell(1, 2), QString());
  Ok();  // the ninth: 1 Hz at 20 µm
  EXPECT_EQ(Cell(1, 2), QStringLiteral("80"));
  EXPECT_TRUE(dialogs::Script::ShownDialogs().back().text.endsWith(
      QStringLiteral("Частота: 1 Гц\r\nАмплитуда (2А): 20 мкм")));
  // Eight values of 8.00 and one of 4.00: mean 7.56, spread 400.
  EXPECT_EQ(PlainText(w->txtInfo),
            QStringLiteral("Коэффициент преобразования: 7,56 мВ/мкм\r\nРазброс: 400 %"));

  // Cancel measures nothing.
  dialogs::Script::Push(vbCancel);
  w->cmdOK->click();
  // Cell 2, 2 is the next empty one, where a measurement would have gone.
  EXPECT_EQ(Cell(2, 2), QString());
}

// Opened before a measurement, the window reads nothing while one runs
// (nor while the stationary mode or a report holds the record): OK and a
// double click are refused with the hold's box, no prompt and no cell.
TEST_F(VibroCalibration, NothingIsReadWhileAMeasurementRuns) {
  Open();
  SetChecked(mnuFileRecord, true);
  dialogs::Script::Push(vbOK);
  w->cmdOK->click();
  // A double click takes the current cell, so it is aimed away from cell 1, 1, which OK would
  // fill. The checks below can then tell the two apart.
  w->MSFlexGrid->setCurrentCell(2, 2);
  dialogs::Script::Push(vbOK);
  w->MSFlexGrid_DblClick();
  SetChecked(mnuFileRecord, false);
  // One box for each attempt; had a prompt followed the refusal there would be more.
  ASSERT_EQ(Boxes().size(), 2u);
  for (const auto& box : Boxes()) EXPECT_TRUE(box.text.startsWith(QStringLiteral("Идет измерение:")));
  EXPECT_EQ(Cell(1, 1), QString());
  EXPECT_EQ(Cell(2, 2), QString());
  // Afterwards it reads as before.
  Ok();
  EXPECT_EQ(Cell(1, 1), QStringLiteral("80"));
}

TEST_F(VibroCalibration, SineSwingOverTheCoefficient) {
  // ±1.25 V: 2000 codes peak to peak; at 30 mV/µm 66.7, rounded down.
  sim.Set(4, "sine 1.25 50");
  Open();
  w->txtKu->setText(QStringLiteral("30"));
  // Row 3 is 5 Hz and column 4 is 100 µm. The double click fills this cell although the ones
  // before it are empty.
  w->MSFlexGrid->setCurrentCell(3, 4);
  dialogs::Script::Push(vbOK);
  w->MSFlexGrid_DblClick();
  EXPECT_TRUE(Boxes().back().text.endsWith(QStringLiteral("Частота: 5 Гц\r\nАмплитуда (2А): 100 мкм")));
  EXPECT_EQ(Cell(3, 4), QStringLiteral("66"));
  // The result uses the stored whole number: 66 / 100 = 0.66.
  EXPECT_EQ(PlainText(w->txtInfo), QStringLiteral("Коэффициент преобразования: 0,66 мВ/мкм\r\nРазброс: 0 %"));
}

TEST_F(VibroCalibration, NoValueWithoutAReadingOrACoefficient) {
  Open();
  // The swing is divided by this coefficient, so zero yields no value, although the prompt is
  // still shown.
  w->txtKu->setText(QStringLiteral("0"));
  Ok();
  EXPECT_EQ(Cell(1, 1), QString());
  // A try that gives no value locks nothing, and the channel can still be changed.
  EXPECT_TRUE(w->cmbChannel->isEnabled());
  w->txtKu->setText(QStringLiteral("10"));
  // Makes the simulated module fail the read. The cell stays blank, as with the zero coefficient.
  sim.Fail("ReadData=1");
  Ok();
  EXPECT_EQ(Cell(1, 1), QString());
  EXPECT_FALSE(WarningLoaded);
  EXPECT_EQ(Boxes().size(), 2u);  // the two prompts, no message
  EXPECT_FALSE(w->cmdReset->isEnabled());
}

TEST_F(VibroCalibration, SpreadCountsARatioOfZero) {
  Open();
  // The 100 µm column visited from the top: 0.80, 0, 0.90.
  SetCellText(w->MSFlexGrid, 1, 4, QStringLiteral("80"));
  SetCellText(w->MSFlexGrid, 2, 4, QStringLiteral("0"));
  SetCellText(w->MSFlexGrid, 3, 4, QStringLiteral("90"));
  w->AccountVibro();
  // (0.80 + 0 + 0.90) / 3 = 0.57. The spread is the largest ratio less the smallest, times 100: 90
  // with the zero counted.
  EXPECT_EQ(PlainText(w->txtInfo),
            QStringLiteral("Коэффициент преобразования: 0,57 мВ/мкм\r\nРазброс: 90 %"));
  // A blank cell, unlike a zero, is left out: the mean of 0.80 and 0.90 is 0.85 and the spread 10.
  SetCellText(w->MSFlexGrid, 2, 4, QString());
  w->AccountVibro();
  EXPECT_EQ(PlainText(w->txtInfo),
            QStringLiteral("Коэффициент преобразования: 0,85 мВ/мкм\r\nРазброс: 10 %"));
}

TEST_F(VibroCalibration, BackspaceBlanksTheCurrentCell) {
  Open();
  Ok();
  w->MSFlexGrid->setCurrentCell(1, 1);
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
  // Sent straight to the table, so the test does not depend on which widget has the focus.
  QCoreApplication::sendEvent(w->MSFlexGrid, &backspace);
  EXPECT_EQ(Cell(1, 1), QString());
  EXPECT_TRUE(w->txtInfo->toPlainText().isEmpty());
  // Blanking the only reading empties the result but does not unlock the channel and coefficient.
  // Reset does that.
  EXPECT_TRUE(w->cmdReset->isEnabled());
  EXPECT_TRUE(w->cmdCopy->isEnabled());
  EXPECT_FALSE(w->cmbChannel->isEnabled());
  EXPECT_FALSE(w->txtKu->isEnabled());

  w->cmdReset->click();
  EXPECT_TRUE(w->cmbChannel->isEnabled());
  EXPECT_TRUE(w->txtKu->isEnabled());
  EXPECT_FALSE(w->cmdReset->isEnabled());
  // Reset also goes back to the first cell.
  EXPECT_EQ(w->MSFlexGrid->currentRow(), 1);
  EXPECT_EQ(w->MSFlexGrid->currentColumn(), 1);
}

TEST_F(VibroCalibration, FullTableMeasuresNothingMore) {
  Open();
  for (int r = 1; r <= 8; ++r)
    for (int c = 1; c <= 6; ++c) SetCellText(w->MSFlexGrid, r, c, QStringLiteral("1"));
  // No answer is pushed, because with no empty cell left OK must not open a box. The current cell
  // ends on the last one.
  w->cmdOK->click();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(w->MSFlexGrid->currentRow(), 8);
  EXPECT_EQ(w->MSFlexGrid->currentColumn(), 6);
}

TEST_F(VibroCalibration, ReportRunsTheResultIntoTheRemark) {
  Open();
  w->MSFlexGrid->setCurrentCell(1, 4);
  dialogs::Script::Push(vbOK);
  w->MSFlexGrid_DblClick();
  w->cmdCopy->click();
  // Each of the six cells is followed by a tab, blank or not. With the tab after the frequency
  // that makes seven a row: these six and the one added in the loop.
  const QString blankRow = QStringLiteral("\t\t\t\t\t\t");
  QString expected = QStringLiteral(
      "Дата: 05.03.2024\tВремя: 9:07:05\r\n"
      "Канал №5\tДатчик: ВД-3\r\n"
      "Гц \\ мкм\t10\t20\t50\t100\t200\t400\t\r\n"
      "1\t\t\t\t80\t\t\t\r\n");
  for (const char* f : {"2", "5", "10", "20", "50", "100", "150"})
    expected += QString::fromLatin1(f) + blankRow + QStringLiteral("\t\r\n");
  // 80 / 100 = 0.80, and a single reading has no spread. The remark follows the percent sign with
  // no line break.
  expected += QStringLiteral("Коэффициент преобразования: 0,80 мВ/мкм\r\nРазброс: 0 % стенд ВС");
  EXPECT_EQ(Clipboard(), expected);
}

}  // namespace
