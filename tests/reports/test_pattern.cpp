#include <QCryptographicHash>
#include <QFile>

#include "model/base/modClock.h"
#include "report_fixture.h"
#include "reports/modReportPattern.h"

using namespace reporttest;

namespace {

// Tags with an author line, on the second (active) sheet; the first sheet
// holds a tag that must stay untouched; a formula in a target; tags that
// differ only by letter case or a wildcard.
const char* kMakeTemplate = R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
t = wb.active
t.title = "Титул"
t["B2"] = "титул"
t["B2"].comment = Comment("Kelvora/Режим А/Биение/ВГП/ВБ/См", "x")
ws = wb.create_sheet("Данные")
def tag(ref, text, value=None):
    if value is not None:
        ws[ref] = value
    ws[ref].comment = Comment(text, "Автор")
tag("B2", "Автор:\nKelvora/Режим А/Биение/ВГП/ВБ/См", "=1+1")
tag("B3", "Kelvora/Режим А/Биение/ВГП/ВБ/ОУ")
tag("B4", "Kelvora/Режим А/Виброскорость/НГП/ВБ/ОУ/С")
tag("B5", "kelvora/Режим А/Биение/ВГП/ВБ/См", "как было")
tag("B6", "Kelvora/Реж*/Биение/ВГП/ВБ/См", "как было")
tag("C2", "Kelvora/Реж*?~/7/Вертушка/И")
tag("C3", "Kelvora/Реж*?~/7/Вертушка/О")
tag("C4", "Kelvora/Реж*?~/7/Вертушка/Р")
tag("C5", "Kelvora/Реж*?~/7/Вертушка/Ч")
ws["D1"] = "сосед"
wb.active = 1
wb.save(sys.argv[1])
)PY";

// A current meter on channel 7 (A 0.5, B 0.1), hidden in the views: a pulse
// every 250 frames from frame index 100 at 1000 Hz, 16 pulses: 15
// intervals over 3.75 s = 240 rpm, 4 per second, 240 / 60 × 0.5 + 0.1 =
// 2.1 m/s.
Rec CurrentMeter() {
  Rec r;
  r.mode = QStringLiteral("Реж*?~");
  Chan meter;
  meter.type = 12;
  meter.ku = 0.5f;
  meter.zero = 0.1f;
  meter.shown = false;
  meter.code = [](int f) { return (f - 1) >= 100 && (f - 1 - 100) % 250 < 4 ? 4000 : 0; };
  r.channels[7] = meter;
  return r;
}

QByteArray Sha(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class PatternTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    openpyxl::Run(QString::fromUtf8(kMakeTemplate), {templatePath});
  }
  void Run(std::initializer_list<int> answers) {
    PathFileData = Path(QStringLiteral("a.klv"));
    dialogs::Script::Clear();
    dialogs::Script::PushText(templatePath);
    for (int a : answers) dialogs::Script::Push(a);
    const ScopedClock clock([] { return QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30)); });
    mnuReportPattern_Click();
  }
  QString Filled() const { return Path(QStringLiteral("Шаблон 2026-12-13 10-20-30.xlsx")); }

  QTemporaryDir templates;
  QString templatePath = QDir(templates.path()).filePath(QStringLiteral("Шаблон.xlsx"));
};

TEST_F(PatternTest, TaggedCellsOfTheActiveSheetGetEachFilesValues) {
  Write(QStringLiteral("a.klv"), FourChannels());
  Write(QStringLiteral("b.klv"), CurrentMeter());
  WriteGarbage(QStringLiteral("c.klv"));
  const QByteArray before = Sha(templatePath);

  Run({vbOK /* the reader's message for c.klv */, vbOK});

  EXPECT_EQ(Sha(templatePath), before);
  ASSERT_EQ(opened, QStringList{Filled()});
  const QJsonObject cells = openpyxl::Cells(Filled());
  EXPECT_EQ(cells["__sheet__"].toString(), QStringLiteral("Данные"));
  // floor(101 × 1.25 / 3) = 42 over the formula; the runout band as text.
  EXPECT_EQ(Cell(cells, "B2")["v"].toDouble(), 42.0);
  EXPECT_EQ(Cell(cells, "B2")["t"].toString(), QStringLiteral("n"));
  EXPECT_EQ(Cell(cells, "B2")["c"].toString(), QStringLiteral("Автор:\nKelvora/Режим А/Биение/ВГП/ВБ/См"));
  EXPECT_EQ(Text(cells, "B3"), QStringLiteral("500 / 500"));
  EXPECT_EQ(Cell(cells, "B4")["v"].toInt(), 282);
  // Tags match literally: letter case and wildcards count.
  EXPECT_EQ(Text(cells, "B5"), QStringLiteral("как было"));
  EXPECT_EQ(Text(cells, "B6"), QStringLiteral("как было"));
  // The hidden current meter, found by its number.
  EXPECT_EQ(Text(cells, "C2"), QStringLiteral("15,000"));
  EXPECT_EQ(Text(cells, "C3"), QStringLiteral("240,00"));
  EXPECT_EQ(Text(cells, "C4"), QStringLiteral("2,100"));
  EXPECT_EQ(Text(cells, "C5"), QStringLiteral("4,00"));
  EXPECT_EQ(Text(cells, "D1"), QStringLiteral("сосед"));

  // The other sheet is as it was.
  const QString other = QString::fromUtf8(openpyxl::Run(
      QStringLiteral("import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1])['Титул']['B2'].value)"),
      {Filled()}));
  EXPECT_EQ(other.trimmed(), QStringLiteral("титул"));

  const auto& last = dialogs::Script::ShownDialogs().back();
  EXPECT_EQ(last.icon(), vbInformation);
  EXPECT_TRUE(last.text.startsWith(QStringLiteral("Отчет сформирован!")));
  EXPECT_TRUE(last.text.contains(QStringLiteral("Не прочитано файлов: 1")));
}

TEST_F(PatternTest, CancelKeepsWhatWasWrittenAndOpensIt) {
  Write(QStringLiteral("a.klv"), FourChannels());
  Rec b = FourChannels();
  b.channels[1].code = Square(201, 601);  // offset floor(201 × 1.25 / 3) = 83
  Write(QStringLiteral("b.klv"), b);
  host.onOpen = [this] {
    if (host.opened == 2) WaitCancel = true;
  };
  Run({vbOK});
  ASSERT_EQ(opened, QStringList{Filled()});
  const QJsonObject cells = openpyxl::Cells(Filled());
  EXPECT_EQ(Cell(cells, "B2")["v"].toDouble(), 83.0);  // the later file's channel 1 was done
  EXPECT_TRUE(dialogs::Script::ShownDialogs().back().text.startsWith(
      QStringLiteral("Отчет сформирован не полностью.")));
}

// The current meters are computed as the other channels are: the window
// answers while they are computed, and their values reach the cells.
TEST_F(PatternTest, CurrentMetersAreComputedWhileTheWindowAnswers) {
  Write(QStringLiteral("a.klv"), CurrentMeter());
  const CancelDuringChannel cancel(host, 1, "Vertuschka", &VertuschkaRpm(7));
  Run({vbOK});
  EXPECT_TRUE(cancel.pressed);
  EXPECT_TRUE(cancel.answered);
  ASSERT_EQ(opened, QStringList{Filled()});
  const QJsonObject cells = openpyxl::Cells(Filled());
  EXPECT_EQ(Text(cells, "C2"), QStringLiteral("15,000"));
  EXPECT_EQ(Text(cells, "C3"), QStringLiteral("240,00"));
  EXPECT_EQ(Text(cells, "C4"), QStringLiteral("2,100"));
  EXPECT_EQ(Text(cells, "C5"), QStringLiteral("4,00"));
  EXPECT_TRUE(dialogs::Script::ShownDialogs().back().text.startsWith(
      QStringLiteral("Отчет сформирован не полностью.")));
}

// A data folder the filled template cannot be written to is refused at
// once, before the template is asked for and before any file is loaded.
TEST_F(PatternTest, AFolderThatTakesNoFilesIsRefusedBeforeAnyFileIsLoaded) {
  Write(QStringLiteral("a.klv"), FourChannels());
  SetFolderWriteCheck([](const QString&, QString* reason) {
    *reason = QStringLiteral("папка находится на носителе только для чтения");
    return false;
  });
  PathFileData = Path(QStringLiteral("a.klv"));
  dialogs::Script::Clear();
  dialogs::Script::ClearShown();
  mnuReportPattern_Click();
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  const dialogs::Shown refusal = dialogs::Script::ShownDialogs().back();
  EXPECT_EQ(refusal.icon(), vbCritical);
  EXPECT_TRUE(refusal.text.contains(QStringLiteral("папка находится на носителе только для чтения")));
  EXPECT_EQ(host.opened, 0);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files), QStringList{});
}

TEST_F(PatternTest, NoTemplateChosenEndsSilently) {
  Write(QStringLiteral("a.klv"), FourChannels());
  PathFileData = Path(QStringLiteral("a.klv"));
  dialogs::Script::Clear();
  dialogs::Script::ClearShown();
  dialogs::Script::PushText(QString());
  mnuReportPattern_Click();
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 1u);  // the file dialog alone
  EXPECT_EQ(host.opened, 0);
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PatternTest, ATemplateThatIsNoWorkbookIsReported) {
  Write(QStringLiteral("a.klv"), FourChannels());
  QFile bad(templatePath);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
  bad.write("not a zip");
  bad.close();
  Run({vbOK});
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().icon(), vbCritical);
  EXPECT_EQ(host.opened, 0);
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
