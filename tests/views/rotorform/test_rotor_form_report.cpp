// The rotor-form report and the console that shows it.
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTest>

#include "core/KeyedStatusBar.h"
#include "rotor_fixture.h"
#include "views/rotorform/FormaRotorReport.h"
#include "views/rotorform/frmViewConsole.h"
#include "views/rotorform/modRotorFormCommands.h"

using namespace rotortest;

namespace {

// Every test starts from a reset model with a known record time and path, because the report
// prints both at its head and the expected text spells them out.
class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRotorModel();
    // The whole part counts days and the fraction is the time of day, so .5 comes out as 12:00:00
    // in the report.
    RecordDateTime = 45000.5;  // 15 March 2023, noon
    PathFileData = QStringLiteral("/data/rotor.klv");
  }
  void TearDown() override {
    // The console is one window reached through Instance(), so it is closed here, and pending
    // events are run, to keep one test's text out of the next.
    frmViewConsole::Unload();
    QCoreApplication::processEvents();
  }
};

// Two forms of three poles.
void FillTwoForms() {
  FormaRotorCount = 2;
  Polus = FormaRotorPoles = 3;
  // Rows are forms 1 and 2, columns are poles. 1234.5 checks the no-break space between thousands,
  // and 99.999 checks rounding up to 100,00.
  const double rms[2][3] = {{100.0, 1234.5, 99.999}, {101.0, 102.0, 103.0}};
  // Row 0 is the average form, which the report prints after the numbered forms. Its -0.876 and
  // 0.376 lie just past the exact means -0.875 and 0.375, so two-decimal rounding gives -0,88 and
  // 0,38 without a tie.
  const double pct[3][3] = {{0.5, -0.876, 0.376}, {1.5, -2.25, 0.75}, {-0.5, 0.5, 0.0}};
  for (int f = 1; f <= 2; ++f)
    for (int p = 1; p <= 3; ++p) FormaRotorPoleRms(f, p) = rms[f - 1][p - 1];
  for (int f = 0; f <= 2; ++f)
    for (int p = 1; p <= 3; ++p) FormaRotorPercent(f, p) = pct[f][p - 1];
  FormaRotorPoleRmsMean(1) = 478.166;
  FormaRotorPoleRmsMean(2) = 102.0;
  // The lowest and highest percentage of each pole over the two forms. The report's last column is
  // their difference: for pole 2, 0.5 - (-2.25) = 2,75.
  const double lo[3] = {-0.5, -2.25, 0.0}, hi[3] = {1.5, 0.5, 0.75};
  for (int p = 1; p <= 3; ++p) {
    FormaRotorPoleMin(p) = lo[p - 1];
    FormaRotorPoleMax(p) = hi[p - 1];
  }
  // Deliberately not the mean of 2.25 and 0.5, which is 1.375: the report has to print the stored
  // value of form 0 and not average the forms itself.
  FormaRotorDistortion(0) = 1.75;
  FormaRotorDistortion(1) = 2.25;
  FormaRotorDistortion(2) = 0.5;
  FormaRotorHarmAmp(1, 1) = 0.75;
  FormaRotorHarmPhase(1, 1) = 90;
  FormaRotorHarmAmp(2, 1) = 0.126;
  // Amplitudes are cut to two decimals (0.126 prints as 0,13), but the phase is printed with all
  // its digits.
  FormaRotorHarmPhase(2, 1) = 123.456;
  FormaRotorSpeed(0) = 50;
  FormaRotorSpeed(1) = 49.5;
  FormaRotorSpeed(2) = 50.5;
}

}  // namespace

TEST_F(Report, TwoFormsOfThreePoles) {
  FillTwoForms();
  QString harmonics;
  // FillTwoForms sets harmonic 1 alone, so rows 2 to 9 hold a zero amplitude and phase for each of
  // the two forms.
  for (int k = 2; k <= 9; ++k) harmonics += QString::number(k) + QStringLiteral("\t0,00\t0\t0,00\t0\t\r\n");
  const QString expected =
      QStringLiteral(
          "Дата: 15.03.2023 12:00:00\r\n/data/rotor.klv\r\n\r\n"
          "СКЗ ЭДС полюсов\r\n"
          "Полюс\t1ф\t2ф\t\r\n"
          "№01\t100,00\t101,00\t\r\n"
          "№02\t1\u00A0234,50\t102,00\t\r\n"
          "№03\t100,00\t103,00\t\r\n"
          "Среднее\t478,17\t102,00\t"
          "\r\n\r\nПроцентные значения ЭДС полюсов\r\n"
          "Полюс\t1ф\t2ф\tСредн\tМин\tМакс\tРазбр\r\n"
          "№01\t1,50\t-0,50\t0,50\t-0,50\t1,50\t2,00\r\n"
          "№02\t-2,25\t0,50\t-0,88\t-2,25\t0,50\t2,75\r\n"
          "№03\t0,75\t0,00\t0,38\t0,00\t0,75\t0,75\r\n"
          "\r\nСтепень искажения форм\r\n\t1ф\t2ф\tСредн\r\np, %\t2,25\t0,50\t1,75\r\n"
          "\r\nГармоники спектра форм\r\n\t1ф\t\t2ф\t\t\r\nГарм\tАмпл\tФаза\tАмпл\tФаза\t\r\n"
          "1\t0,75\t90\t0,13\t123,456\t\r\n") +
      harmonics +
      QStringLiteral("\r\nЧастоты вращения (об/мин)\r\n\t1ф\t2ф\tСредн\r\nn\t49,50\t50,50\t50,00\t");
  // Compared as UTF-8 strings, so that a mismatch prints as readable text.
  EXPECT_EQ(FormaRotorReport().toStdString(), expected.toStdString());
}

TEST_F(Report, NoFormsNoPolesAndMoreThanTheArraysHold) {
  FormaRotorCount = 0;
  Polus = FormaRotorPoles = 0;
  const QString empty = FormaRotorReport();
  // With no forms and no poles the headings remain and the mean row follows directly, without any
  // columns.
  EXPECT_TRUE(empty.contains(QStringLiteral("Полюс\t\r\nСреднее\t\r\n\r\n")));
  EXPECT_TRUE(empty.contains(QStringLiteral("Полюс\tСредн\tМин\tМакс\tРазбр\r\n\r\n")));
  // The distortion and speed rows still print the value of form 0, here zero.
  EXPECT_TRUE(empty.contains(QStringLiteral("\tСредн\r\np, %\t0,00\r\n")));
  EXPECT_TRUE(empty.endsWith(QStringLiteral("\tСредн\r\nn\t0,00\t")));
  // A pole count from the settings beyond the arrays: the report stops at
  // the last pole they hold.
  FormaRotorCount = 1;
  Polus = FormaRotorPoles = 250;
  const QString many = FormaRotorReport();
  EXPECT_TRUE(many.contains(QStringLiteral("№199\t")));
  EXPECT_FALSE(many.contains(QStringLiteral("№200")));
}

TEST_F(Report, ConsoleShowsTheLastReportOnly) {
  OutTextToConsole(QStringLiteral("Первый"), QStringLiteral("a\tb\r\nc"));
  frmViewConsole* console = frmViewConsole::Instance();
  ASSERT_NE(console, nullptr);
  EXPECT_TRUE(ViewConsoleLoaded);
  // The text box keeps line ends as a single \n, so the \r\n of the input does not come back.
  EXPECT_EQ(console->txtConsole->toPlainText(), QStringLiteral("a\tb\nc"));
  EXPECT_EQ(console->StatusBar->Text(QStringLiteral("Title")), QStringLiteral("Первый"));
  FillTwoForms();
  mnuFormaConsole_Click();
  // A second report reuses the open window and replaces both the text and the status bar title;
  // the window's own title stays the same.
  EXPECT_EQ(frmViewConsole::Instance(), console);
  EXPECT_EQ(console->txtConsole->toPlainText(), AsShown(FormaRotorReport()));
  EXPECT_EQ(console->StatusBar->Text(QStringLiteral("Title")), QStringLiteral("Форма ротора"));
  EXPECT_EQ(console->windowTitle(), QStringLiteral("Консоль"));
}

TEST_F(Report, ConsoleIsReadOnlyWhiteOnBlackUnwrapped) {
  OutTextToConsole(QStringLiteral("t"), QStringLiteral("строка"));
  QPlainTextEdit* box = frmViewConsole::Instance()->txtConsole;
  // Keys go straight to the text box; if it accepted them, the text would no longer equal the one
  // word put in.
  QTest::keyClicks(box, QStringLiteral("xyz"));
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(box->toPlainText(), QStringLiteral("строка"));
  // Read-only must still allow selecting and copying.
  box->selectAll();
  box->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("строка"));
  EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::black));
  EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::white));
  EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::NoWrap);
  // Columns line up: narrow and wide glyphs, Latin and Cyrillic, take one width.
  const QFontMetrics metrics(box->font());
  const int width = metrics.horizontalAdvance(QLatin1Char('i'));
  EXPECT_GT(width, 0);
  for (const QChar c : QStringLiteral("W.1 Шы"))
    EXPECT_EQ(metrics.horizontalAdvance(c), width) << QString(c).toStdString();
}

TEST_F(Report, ConsoleLayout) {
  OutTextToConsole(QStringLiteral("t"), QStringLiteral("x"));
  frmViewConsole* console = frmViewConsole::Instance();
  console->resize(500, 300);
  const int bar = console->StatusBar->height();
  EXPECT_EQ(console->txtConsole->geometry(), QRect(0, 0, 500, 300 - bar));
  // Lower than the status bar: the text box keeps its height, not its width.
  console->resize(420, bar - 4);
  // The height left over would be (bar - 4) - bar = -4, so the box keeps 300 - bar from the
  // earlier resize while its width follows to 420.
  EXPECT_EQ(console->txtConsole->geometry(), QRect(0, 0, 420, 300 - bar));
}
