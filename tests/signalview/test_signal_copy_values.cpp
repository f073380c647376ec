// The record's values as text on the clipboard: number texts, blocks and
// line ends, the headings, and the command with its wait window (progress,
// cancel, input only there, the record's length taken at the start).
#include <QClipboard>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "core/frmWait.h"
#include "edit_fixture.h"
#include "model/modFormat.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "signalview/modSignalEditCommands.h"
#include "signalview/modSignalEditCopy.h"

using namespace edittest;

namespace {

class CopyValues : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    InitTables();
    Station = QStringLiteral("Саяно-Шушенская ГЭС");
    Agregat = 5;
    Mode = QStringLiteral("Холостой ход");
    RecordDateTime = 45000.5;  // 15.03.2023 12:00:00
    RotationText = QStringLiteral("150 об/мин");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  }
  void TearDown() override { ResetSettingsLocale(); }
  // The text's lines, split at LF (a CR before it kept).
  static QStringList Lines(const QString& text) { return text.split(u'\n'); }
  static QString Build() {
    SignalValuesText t;
    for (std::int32_t b = 1; b <= t.BlockCount(); ++b) t.AppendBlock(b);
    return t.Take();
  }
};

TEST(NumberText, AgreesWithTheStoresNumberTexts) {
  const double values[] = {0.0,
                           12.5,
                           250.0,
                           -1.25,
                           1.0 / 3.0,
                           -2.0 / 3.0,
                           1e-5,
                           0.0001,
                           0.00012,
                           1e14,
                           1e15,
                           123456789012345.0,
                           1234567890123456.0,
                           0.1,
                           -0.000011,
                           3.0e-300,
                           1.7e308,
                           99999999999999.99,
                           9.9999999999999999,
                           1e100};
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
    SetSettingsLocale(locale);
    for (double v : values) {
      QString ours;
      AppendNumberText(ours, v, locale.decimalPoint(), locale.negativeSign());
      EXPECT_EQ(ours, DoubleToText(v)) << v;
    }
  }
  ResetSettingsLocale();
}

TEST_F(CopyValues, BlocksOfFramesAndNothingBeyondTheRecord) {
  for (const std::int32_t n : {1000, 1500, 2048}) {
    SCOPED_TRACE(n);
    std::vector<std::int16_t> codes(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 0; i <= n; ++i)
      codes[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i + 1);
    codes[static_cast<std::size_t>(n)] = 9999;  // frame N + 1
    Put(1, codes, n);
    ChannelKu(1) = 1.25f;  // values = codes
    SignalValuesText t;
    EXPECT_EQ(t.BlockCount(), (n + 1023) / 1024);
    t.AppendBlock(1);
    const QString first = t.Take();
    const QStringList lines = Lines(first);
    EXPECT_EQ(lines.size(), 6 + 3 + std::min(n, 1024) + 1);  // the last LF leaves an empty piece
    if (n == 1500) {
      SignalValuesText u;
      u.AppendBlock(1);
      u.AppendBlock(2);
      const QStringList all = Lines(u.Take());
      EXPECT_EQ(all.size(), 6 + 3 + 1500 + 1);
      EXPECT_EQ(all[all.size() - 2], QStringLiteral("1500\r"));
    }
    const QString whole = Build();
    EXPECT_FALSE(whole.contains(QStringLiteral("9999")));
    EXPECT_TRUE(whole.endsWith(QString::number(n) + QStringLiteral("\r\n")));
  }
}

// A record whose arrays end in frames that were never recorded (a block of a
// continuous recording, 1,500 of 2,048 frames): only the recorded frames are
// values of the record.
TEST_F(CopyValues, FramesNotRecordedAreNotCopied) {
  std::vector<std::int16_t> codes(2048, 0);
  for (std::int32_t i = 0; i < 1500; ++i)
    codes[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i + 1);
  Put(1, codes);
  ChannelKu(1) = 1.25f;  // values = codes
  SetSignalDataNRecorded(1500);
  {
    SignalValuesText t;
    EXPECT_EQ(t.Frames(), 1500);
    EXPECT_EQ(t.BlockCount(), 2);
  }
  const QStringList all = Lines(Build());
  EXPECT_EQ(all.size(), 6 + 3 + 1500 + 1);
  EXPECT_EQ(all[all.size() - 2], QStringLiteral("1500\r"));
  SetSignalDataNRecorded(SignalDataN);  // the other tests' records are recorded whole
}

TEST_F(CopyValues, ValuesHeadingsAndLineEnds) {
  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  ChannelType(1) = 1;
  ChannelPlace(1) = QStringLiteral("Турбинный подшипник");
  ChannelDirect(1) = QStringLiteral("+X");
  ChannelZeroCode(1) = 0;
  ChannelKu(1) = 10.0f;
  Put(1, {100, -100, 0});
  QString text = Build();
  const QStringList lines = Lines(text);
  ASSERT_EQ(lines.size(), 13);
  EXPECT_EQ(lines[0], QStringLiteral("Kelvora v1.20.674\r"));
  EXPECT_EQ(lines[1], QStringLiteral("Станция: Саяно-Шушенская ГЭС\r"));
  EXPECT_EQ(lines[2], QStringLiteral("Гидроагрегат №5\r"));
  EXPECT_EQ(lines[3], QStringLiteral("Режим: Холостой ход\r"));
  EXPECT_EQ(lines[4], QStringLiteral("Дата и время: ") + GeneralDateText(45000.5));  // LF alone
  EXPECT_EQ(lines[5], QStringLiteral("Частота вращения: 150 об/мин\r"));
  EXPECT_EQ(lines[6], QStringLiteral("Тип измерения: ") + ChannelTypeNames(1) + u'\r');
  EXPECT_EQ(lines[7], QStringLiteral("Место: Турбинный подшипник\r"));
  EXPECT_EQ(lines[8], QStringLiteral("Направление: +X\r"));
  EXPECT_EQ(lines[9], QStringLiteral("12,5\r"));
  EXPECT_EQ(lines[10], QStringLiteral("-12,5\r"));
  EXPECT_EQ(lines[11], QStringLiteral("0\r"));
  EXPECT_EQ(lines[12], QString());
  EXPECT_EQ(text.count(u'\n'), text.count(u'\r') + 1);  // only the date line lacks its CR

  // Half the coefficient: 250, no separator; a coefficient of 0 counts as 1
  // and the zero code is taken off.
  ChannelKu(1) = 0.5f;
  EXPECT_EQ(Lines(Build())[9], QStringLiteral("250\r"));
  ChannelKu(1) = 0.0f;
  ChannelZeroCode(1) = 20;
  EXPECT_EQ(Lines(Build())[9], QStringLiteral("100\r"));  // (100 − 20) × 1.25
}

TEST_F(CopyValues, OverlayCopiesTheShownChannelsSideBySide) {
  Imposition = true;
  for (int c = 1; c <= 32; ++c) ChannelActive(c) = c == 2 || c == 5 ? 1 : 0;
  ChannelOn(5) = 1;
  ChannelType(2) = 0;
  ChannelType(5) = 14;
  ChannelKu(2) = ChannelKu(5) = 1.25f;
  Put(2, {7, 8});
  Put(5, {-3, 4});
  const QStringList lines = Lines(Build());
  EXPECT_EQ(lines[6], QStringLiteral("Тип измерения: ") + ChannelTypeNames(0) +
                          QStringLiteral("\tТип измерения: ") + ChannelTypeNames(14) + u'\r');
  EXPECT_EQ(lines[9], QStringLiteral("7\t-3\r"));
  EXPECT_EQ(lines[10], QStringLiteral("8\t4\r"));

  // No channel shown: three empty heading lines and an empty line a frame.
  for (int c = 1; c <= 32; ++c) ChannelActive(c) = 0;
  const QString empty = Build();
  EXPECT_TRUE(empty.endsWith(QStringLiteral("\r\n\r\n\r\n\r\n\r\n")));
  EXPECT_EQ(Lines(empty).size(), 6 + 3 + 2 + 1);
}

TEST_F(CopyValues, CommandPutsTheTextOnTheClipboard) {
  Put(1, std::vector<std::int16_t>(3000, 4));
  ChannelKu(1) = 1.0f;
  mnuSignalCopyData_Click();
  const QString text = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Kelvora v")));
  EXPECT_EQ(Lines(text).size(), 6 + 3 + 3000 + 1);
  EXPECT_TRUE(text.endsWith(QStringLiteral("5\r\n")));
  EXPECT_FALSE(WaitLoaded);
  EXPECT_EQ(WaitText, QStringLiteral("Копирование данных сигнала в буфер обмена"));
}

TEST_F(CopyValues, CancelLeavesTheClipboardAsItWas) {
  Put(1, std::vector<std::int16_t>(5000, 4));
  bool modal = false;
  int maximum = 0;
  // Runs between the blocks, while the command lets events through.
  QTimer::singleShot(0, [&] {
    frmWait* w = frmWait::Instance();
    ASSERT_NE(w, nullptr);
    modal = w->windowModality() == Qt::ApplicationModal && w->isVisible();
    maximum = w->ProgressBar->maximum();
    w->cmdCancel->click();
  });
  mnuSignalCopyData_Click();
  EXPECT_TRUE(modal);
  EXPECT_EQ(maximum, 5);
  EXPECT_TRUE(WaitCancel);
  EXPECT_FALSE(WaitLoaded);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(CopyValues, TheRecordsLengthIsTakenAtTheStart) {
  Put(1, std::vector<std::int16_t>(3000, 4));
  SignalData(1, 3001) = 6;
  // A longer record announced while the text is built is not read.
  QTimer::singleShot(0, [] { SignalDataN = 3001; });
  mnuSignalCopyData_Click();
  const QString text = QGuiApplication::clipboard()->text();
  EXPECT_EQ(Lines(text).size(), 6 + 3 + 3000 + 1);
  EXPECT_FALSE(text.contains(QStringLiteral("7.5")));  // frame 3001: 6 × 1.25
}

}  // namespace
