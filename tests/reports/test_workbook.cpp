#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "Openpyxl.h"
#include "reports/modWorkbook.h"

using workbook::CellValue;

namespace {

QByteArray Sha(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList Names(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A template as a user makes it: two sheets, the second active; comments
// with an author line; a formula, a styled target, neighbours.
const char* kMakeTemplate = R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws1 = wb.active
ws1.title = "Титул"
ws1["A1"] = "титул"
ws1["A1"].comment = Comment("Автор:\nСм1", "Автор")
ws2 = wb.create_sheet("Данные")
ws2["A1"] = "Шапка"
ws2["B7"] = 0
ws2["B7"].number_format = "0.00"
ws2["B7"].comment = Comment("Иванов:\n  См1  ", "Иванов")
ws2["C7"] = "сосед"
ws2["A9"] = 1
ws2["A9"].comment = Comment("См1", "x")
ws2["C5"] = 1
ws2["C5"].comment = Comment("T", "x")
ws2["B5"] = 1
ws2["B5"].comment = Comment("T", "x")
ws2["D3"] = "=SUM(1,2)"
ws2["D3"].comment = Comment("F", "x")
ws2["E12"].comment = Comment("*?~Mode", "x")
ws2["F2"] = 1
ws2["F2"].comment = Comment("Star*\nвторая строка", "x")
wb.active = 1
wb.save(sys.argv[1])
)PY";

// Names of the zip entries whose contents differ between two files.
const char* kDiffEntries = R"PY(
import sys, zipfile
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
names = sorted(set(a.namelist()) | set(b.namelist()))
print(" ".join(n for n in names if n not in a.namelist() or n not in b.namelist() or a.read(n) != b.read(n)))
)PY";

}  // namespace

TEST(NewWorkbook, CellsReadBackAsTextFormattedValuesWithComments) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Report.xlsx"));
  workbook::NewWorkbook wb;
  wb.Set(3, 1, CellValue::Text(QStringLiteral("Номинальный режим")));
  wb.SetComment(3, 1, QStringLiteral("Файл: a.klv"));
  wb.Set(1, 2, CellValue::Text(QStringLiteral("=1+1")));
  wb.Set(2, 2, CellValue::Long(40000));
  wb.Set(2, 3, CellValue::Long(-3));
  wb.Set(3, 3, CellValue::Double(-2.5));
  wb.Set(1, 70, CellValue::Text(QStringLiteral("0/-")));
  wb.SetComment(1, 70, QStringLiteral("Cреднее"));  // Latin C kept as it stands
  QString error;
  ASSERT_TRUE(wb.SaveAs(path, error)) << error.toStdString();
  EXPECT_EQ(Names(dir.path()), QStringList{QStringLiteral("Report.xlsx")});

  const QJsonObject cells = openpyxl::Cells(path);
  struct Case {
    const char* at;
    QJsonValue value;
    const char* type;
    QJsonValue comment;
  } cases[] = {
      {"A3", QStringLiteral("Номинальный режим"), "s", QStringLiteral("Файл: a.klv")},
      {"B1", QStringLiteral("=1+1"), "s", QJsonValue::Null},
      {"B2", 40000, "n", QJsonValue::Null},
      {"C2", -3, "n", QJsonValue::Null},
      {"C3", -2.5, "n", QJsonValue::Null},
      {"BR1", QStringLiteral("0/-"), "s", QStringLiteral("Cреднее")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    const QJsonObject cell = cells.value(QLatin1String(c.at)).toObject();
    EXPECT_EQ(cell.value(QStringLiteral("v")), c.value);
    EXPECT_EQ(cell.value(QStringLiteral("t")).toString(), QLatin1String(c.type));
    EXPECT_EQ(cell.value(QStringLiteral("f")).toString(), QStringLiteral("@"));
    EXPECT_EQ(cell.value(QStringLiteral("c")), c.comment);
  }
  EXPECT_EQ(cells.size(), 7);  // the six cells and the sheet name
}

// Each comment's box as the sheet's drawing places it, and the workbook read
// back with the comments: a comment thousands of columns to the right lies
// beside its cell, past the columns' widths to its left; a control
// character in a comment (a file's odd name) leaves the workbook readable,
// in the _xHHHH_ form spreadsheet programs show as the character.
TEST(NewWorkbook, CommentsLieBesideTheirCellsHoweverFarRight) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Report.xlsx"));
  workbook::NewWorkbook wb;
  // 20 characters make column C 26 wide: 26 * 7 + 0.5 -> 182, + 5 = 187 px;
  // the other columns keep 64 px.
  wb.Set(2, 3, CellValue::Text(QStringLiteral("Крестовина верхняя 1")));
  wb.Set(1, 1, CellValue::Long(1));
  wb.SetComment(1, 1, QStringLiteral("Частота вращения"));
  wb.Set(5, 2000, CellValue::Text(QStringLiteral("0/-")));
  wb.SetComment(5, 2000, QStringLiteral("Амплитуда/Фаза"));
  wb.Set(6, 1, CellValue::Long(2));
  wb.SetComment(6, 1, QStringLiteral("Файл: a") + QChar(1) + QStringLiteral("b.klv"));
  QString error;
  ASSERT_TRUE(wb.SaveAs(path, error)) << error.toStdString();

  const QByteArray boxes = openpyxl::Run(QStringLiteral(R"PY(
import sys, re, zipfile
vml = zipfile.ZipFile(sys.argv[1]).read("xl/drawings/vmlDrawing1.vml").decode()
for shape in re.findall(r"<v:shape .*?</v:shape>", vml):
    get = lambda pattern: re.search(pattern, shape).group(1)
    print(get(r"<x:Row>(\d+)"), get(r"<x:Column>(\d+)"), get(r"margin-left:([\d.]+)pt"),
          get(r"margin-top:([\d.]+)pt"), get(r"<x:Anchor>([^<]*)"), sep="|")
)PY"),
                                         {path});
  // Row and column from 0; the box one column right and one row up (at the
  // top edge 2 px down), 15 px into its first column, 128 x 74 px: its left
  // edge and top in points (3/4 px), its anchor as first column, offset,
  // first row, offset, last column, offset, last row, offset.
  // Column 1999's box: columns 0..1999 are 1999 x 64 + 187 px, + 15 =
  // 128138 px; 143 px from there reach 15 px into column 2002; 84 px from
  // 10 px into row 3 reach 4 px into row 7.
  EXPECT_EQ(boxes.toStdString(),
            "0|0|59.25|1.5|1, 15, 0, 2, 2, 79, 3, 16\n"
            "4|1999|96103.5|52.5|2000, 15, 3, 10, 2002, 15, 7, 4\n"
            "5|0|59.25|67.5|1, 15, 4, 10, 2, 79, 8, 4\n");

  const QJsonObject cells = openpyxl::Cells(path);
  EXPECT_EQ(cells.value(QStringLiteral("A1")).toObject().value(QStringLiteral("c")),
            QStringLiteral("Частота вращения"));
  EXPECT_EQ(cells.value(QStringLiteral("BXX5")).toObject().value(QStringLiteral("c")),
            QStringLiteral("Амплитуда/Фаза"));
  EXPECT_EQ(cells.value(QStringLiteral("A6")).toObject().value(QStringLiteral("c")),
            QStringLiteral("Файл: a_x0001_b.klv"));
  workbook::TemplateWorkbook back;
  ASSERT_TRUE(back.Open(path, error)) << error.toStdString();
  EXPECT_EQ(back.Find(QStringLiteral("Амплитуда/Фаза")), std::make_pair(5, 2000));
}

// A workbook of a long report's size: thousands of comments make parts of
// megabytes, each of which must read back whole, every byte checked against
// the CRC the archive gives for it, every comment at its cell.
TEST(NewWorkbook, ManyCommentsReadBackWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Report.xlsx"));
  workbook::NewWorkbook wb;
  constexpr int kRows = 60, kCols = 70;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      wb.Set(r, c, CellValue::Long(r * 1000 + c));
      wb.SetComment(r, c, QStringLiteral("Файл: %1-%2.klv").arg(r).arg(c));
    }
  QString error;
  ASSERT_TRUE(wb.SaveAs(path, error)) << error.toStdString();

  // The archive's own check of each part, then the sizes that make the
  // parts larger than a few hundred kilobytes.
  const QByteArray parts = openpyxl::Run(QStringLiteral(R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(z.testzip())
for name in ("xl/drawings/vmlDrawing1.vml", "xl/comments1.xml"):
    print(len(z.read(name)) > 600000)
)PY"),
                                         {path});
  EXPECT_EQ(parts.toStdString(), "None\nTrue\nTrue\n");

  const QJsonObject cells = openpyxl::Cells(path);
  int wrong = 0;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      const QJsonObject cell = cells.value(workbook::ColumnLetters(c) + QString::number(r)).toObject();
      if (cell.value(QStringLiteral("v")) != QJsonValue(r * 1000 + c) ||
          cell.value(QStringLiteral("c")) != QJsonValue(QStringLiteral("Файл: %1-%2.klv").arg(r).arg(c)))
        ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(cells.size(), kRows * kCols + 1);
}

// A report is the user's file like any other: the mode the user's umask
// gives a new file (not the private mode of the temporary it was written
// as), and the mode of the file it replaces.
TEST(NewWorkbook, TakesTheUsualModeOfTheUsersFiles) {
  QTemporaryDir dir;
  const mode_t before = ::umask(022);
  workbook::NewWorkbook wb;
  wb.Set(1, 1, CellValue::Long(7));
  QString error;
  const QString path = dir.filePath(QStringLiteral("Report.xlsx"));
  ASSERT_TRUE(wb.SaveAs(path, error)) << error.toStdString();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  ASSERT_TRUE(wb.SaveAs(path, error)) << error.toStdString();
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ::umask(before);
}

TEST(NewWorkbook, ReplacesAFileAndFailsCleanly) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Report.xlsx"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
  }
  workbook::NewWorkbook wb;
  wb.Set(1, 1, CellValue::Long(7));
  QString error;
  ASSERT_TRUE(wb.SaveAs(path, error)) << error.toStdString();
  EXPECT_EQ(openpyxl::Cells(path).value(QStringLiteral("A1")).toObject().value(QStringLiteral("v")), 7);

  // A folder that does not exist, and a target that is a folder: an error,
  // and no temporary file left.
  EXPECT_FALSE(wb.SaveAs(dir.filePath(QStringLiteral("missing/Report.xlsx")), error));
  EXPECT_FALSE(error.isEmpty());
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Busy.xlsx")));
  error.clear();
  EXPECT_FALSE(wb.SaveAs(dir.filePath(QStringLiteral("Busy.xlsx")), error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(Names(dir.path()), QStringList{QStringLiteral("Report.xlsx")});
}

TEST(TemplateWorkbook, FindsTagsLiterallyInRowMajorOrderOnTheActiveSheet) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Шаблон.xlsx"));
  openpyxl::Run(QString::fromUtf8(kMakeTemplate), {path});
  workbook::TemplateWorkbook t;
  QString error;
  ASSERT_TRUE(t.Open(path, error)) << error.toStdString();
  EXPECT_EQ(t.ActiveSheetName(), QStringLiteral("Данные"));
  struct Case {
    const char* tag;
    const char* at;  // nullptr: not found
  } cases[] = {
      {"См1", "$B$7"},       // trimmed line after the author line; A9 comes later
      {"T", "$B$5"},         // B5 before C5 in its row
      {"F", "$D$3"},         //
      {"*?~Mode", "$E$12"},  // taken literally
      {"вторая строка", "$F$2"},
      {"см1", nullptr},     // case counts
      {"*", nullptr},       // no wildcards
      {"Star", nullptr},    // whole line only
      {"Иванов:", "$B$7"},  // the author line is a line like any other
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const auto at = t.Find(QString::fromUtf8(c.tag));
    if (c.at == nullptr) {
      EXPECT_FALSE(at.has_value());
    } else {
      ASSERT_TRUE(at.has_value());
      EXPECT_EQ(workbook::AbsoluteAddress(at->first, at->second), QLatin1String(c.at));
    }
  }
}

TEST(TemplateWorkbook, FillsTargetsAndKeepsEverythingElse) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Шаблон.xlsx"));
  const QString out = dir.filePath(QStringLiteral("Отчет.xlsx"));
  openpyxl::Run(QString::fromUtf8(kMakeTemplate), {path});
  const QByteArray before = Sha(path);

  workbook::TemplateWorkbook t;
  QString error;
  ASSERT_TRUE(t.Open(path, error)) << error.toStdString();
  ASSERT_TRUE(t.Set(7, 2, CellValue::Double(2.5), error));
  ASSERT_TRUE(t.Set(3, 4, CellValue::Long(40000), error));  // over a formula
  ASSERT_TRUE(t.Set(12, 5, CellValue::Text(QStringLiteral("=1+1")), error));
  ASSERT_TRUE(t.Set(20, 8, CellValue::Text(QStringLiteral("новая")), error));  // no row, no cell yet
  ASSERT_TRUE(t.Set(1, 3, CellValue::Text(QStringLiteral("между")), error));   // a new cell among others
  EXPECT_FALSE(t.SaveAs(path, error));                                         // never over the template
  ASSERT_TRUE(t.SaveAs(out, error)) << error.toStdString();
  EXPECT_EQ(Sha(path), before);

  const QJsonObject cells = openpyxl::Cells(out);
  auto cell = [&](const char* at) { return cells.value(QLatin1String(at)).toObject(); };
  EXPECT_EQ(cell("B7").value(QStringLiteral("v")), 2.5);
  EXPECT_EQ(cell("B7").value(QStringLiteral("f")).toString(), QStringLiteral("0.00"));
  EXPECT_EQ(cell("B7").value(QStringLiteral("c")).toString(), QStringLiteral("Иванов:\n  См1  "));
  EXPECT_EQ(cell("C7").value(QStringLiteral("v")).toString(), QStringLiteral("сосед"));
  EXPECT_EQ(cell("D3").value(QStringLiteral("v")), 40000);
  EXPECT_EQ(cell("D3").value(QStringLiteral("t")).toString(), QStringLiteral("n"));
  EXPECT_EQ(cell("E12").value(QStringLiteral("v")).toString(), QStringLiteral("=1+1"));
  EXPECT_EQ(cell("E12").value(QStringLiteral("t")).toString(), QStringLiteral("s"));
  EXPECT_EQ(cell("H20").value(QStringLiteral("v")).toString(), QStringLiteral("новая"));
  EXPECT_EQ(cell("C1").value(QStringLiteral("v")).toString(), QStringLiteral("между"));
  EXPECT_EQ(cell("A1").value(QStringLiteral("v")).toString(), QStringLiteral("Шапка"));
  EXPECT_EQ(cells.value(QStringLiteral("__sheet__")).toString(), QStringLiteral("Данные"));

  // Only the filled sheet differs from the template.
  EXPECT_EQ(QString::fromUtf8(openpyxl::Run(QString::fromUtf8(kDiffEntries), {path, out})).trimmed(),
            QStringLiteral("xl/worksheets/sheet2.xml"));
}

TEST(TemplateWorkbook, DropsTheCalcChainEntryOfAReplacedFormula) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.xlsx"));
  const QString out = dir.filePath(QStringLiteral("o.xlsx"));
  openpyxl::Run(QString::fromUtf8(kMakeTemplate), {path});
  // Spreadsheet programs keep a calculation chain; add one by hand: the
  // formula of D3 on the second sheet and one of the first sheet.
  openpyxl::Run(QStringLiteral(R"PY(
import sys, zipfile
src = zipfile.ZipFile(sys.argv[1])
items = {n: src.read(n) for n in src.namelist()}
src.close()
items["xl/calcChain.xml"] = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="D3" i="2"/><c r="A2" i="1"/></calcChain>'
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in items.items():
        z.writestr(n, b)
)PY"),
                {path});
  workbook::TemplateWorkbook t;
  QString error;
  ASSERT_TRUE(t.Open(path, error)) << error.toStdString();
  ASSERT_TRUE(t.Set(3, 4, CellValue::Long(1), error));
  ASSERT_TRUE(t.SaveAs(out, error)) << error.toStdString();
  const QByteArray chain = openpyxl::Run(QStringLiteral(R"PY(
import sys, zipfile
print(zipfile.ZipFile(sys.argv[1]).read("xl/calcChain.xml").decode())
)PY"),
                                         {out});
  EXPECT_FALSE(chain.contains("D3"));
  EXPECT_TRUE(chain.contains("r=\"A2\" i=\"1\""));
}

TEST(TemplateWorkbook, RefusesHostileFiles) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.xlsx"));
  openpyxl::Run(QString::fromUtf8(kMakeTemplate), {good});
  // Each case rewrites the good template in one hostile way.
  const char* kRewrite = R"PY(
import sys, zipfile
mode, src, dst = sys.argv[1], sys.argv[2], sys.argv[3]
if mode == "notzip":
    open(dst, "wb").write(b"PK\x03\x04 not really a zip")
    sys.exit(0)
items = {n: zipfile.ZipFile(src).read(n) for n in zipfile.ZipFile(src).namelist()}
if mode == "doctype":
    items["xl/worksheets/sheet2.xml"] = b'<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaa"><!ENTITY b "&a;&a;&a;">]><worksheet><sheetData/></worksheet>'
if mode == "bomb":
    items["xl/media/big.bin"] = b"\0" * (101 * 1024 * 1024)
if mode == "many":
    for i in range(10001):
        items["x/%d" % i] = b""
if mode == "nobook":
    del items["xl/workbook.xml"]
with zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in items.items():
        z.writestr(n, b)
)PY";
  for (const char* mode : {"notzip", "doctype", "bomb", "many", "nobook"}) {
    SCOPED_TRACE(mode);
    const QString bad = dir.filePath(QLatin1String(mode) + QStringLiteral(".xlsx"));
    openpyxl::Run(QString::fromUtf8(kRewrite), {QLatin1String(mode), good, bad});
    workbook::TemplateWorkbook t;
    QString error;
    EXPECT_FALSE(t.Open(bad, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(t.Find(QStringLiteral("См1")).has_value());
    EXPECT_FALSE(t.Set(1, 1, CellValue::Long(1), error));
  }
}

// Seeds for the template fuzzer (run by the test script with
// KELVORA_FUZZ_SEED_DIR set): a whole template, and its sheet and comment
// parts for the fuzzer's part mode.
TEST(TemplateWorkbook, WriteFuzzSeeds) {
  const QString seeds = qEnvironmentVariable("KELVORA_FUZZ_SEED_DIR");
  if (seeds.isEmpty()) GTEST_SKIP() << "only when seeding the fuzzer";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.xlsx"));
  openpyxl::Run(QString::fromUtf8(kMakeTemplate), {path});
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QFile whole(seeds + QStringLiteral("/whole"));
  ASSERT_TRUE(whole.open(QIODevice::WriteOnly));
  whole.write(QByteArray(1, '\0') + in.readAll());
  const QByteArray parts = openpyxl::Run(QStringLiteral(R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
sys.stdout.buffer.write(b"\x01" + z.read("xl/worksheets/sheet2.xml") + b"\0" + z.read("xl/comments/comment2.xml"))
)PY"),
                                         {path});
  QFile partsFile(seeds + QStringLiteral("/parts"));
  ASSERT_TRUE(partsFile.open(QIODevice::WriteOnly));
  partsFile.write(parts);
}
