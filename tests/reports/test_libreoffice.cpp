// A protocol as a spreadsheet program reads it: headless LibreOffice turns
// Report.xlsx into csv, and the values stand where they belong.
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "report_fixture.h"
#include "reports/modReportProtokol.h"
#include "support/Spawn.h"

using namespace reporttest;

namespace {

// The csv as rows of fields (plain commas, quoted fields unquoted).
QList<QStringList> ReadCsv(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QList<QStringList> rows;
  // Blank lines are dropped, so the newline that ends the file adds no row, and row indexes count
  // only lines with text.
  for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    QStringList fields;
    QString cur;
    bool quoted = false;
    for (const QChar c : line) {
      // Quotes are dropped and only switch the state: "300,00 об/мин (100%) " stays one field with
      // its comma and its trailing space.
      if (c == u'"')
        quoted = !quoted;
      else if (c == u',' && !quoted) {
        fields << cur;
        cur.clear();
      } else if (c != u'\r')
        cur += c;
    }
    // No comma follows the last field, so it is added here; "a,b" gives two fields.
    fields << cur;
    rows << fields;
  }
  return rows;
}

TEST_F(ReportTest, LibreOfficeReadsTheProtocolsValuesInPlace) {
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  Write(QStringLiteral("a.klv"), FourChannels());
  PathFileData = Path(QStringLiteral("a.klv"));
  // The answers are queued before the command runs, because it takes them in this order while it
  // is running.
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbCancel);
  mnuReportProtokol_Click();
  const QString report = Path(QStringLiteral("Report.xlsx"));
  ASSERT_TRUE(QFileInfo::exists(report));

  // A fresh profile keeps the user's own settings out of the conversion; the same folder also
  // receives the csv.
  QTemporaryDir profile;
  // In the filter options 44 and 34 are the codes of the comma and the double quote and 76 is
  // UTF-8, which is the form ReadCsv expects.
  const testsupport::ProgramRun p =
      testsupport::RunProgram(soffice, {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                                        QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                        QStringLiteral("--outdir"), profile.path(), report});
  ASSERT_TRUE(p.started);
  ASSERT_FALSE(p.timedOut) << "LibreOffice did not end within its bound";
  const QString csv = QDir(profile.path()).filePath(QStringLiteral("Report.csv"));
  ASSERT_TRUE(QFileInfo::exists(csv)) << p.err.toStdString();

  const QList<QStringList> rows = ReadCsv(csv);
  ASSERT_EQ(rows.size(), 3);
  // Indexes count from zero: values[2] is column C of sheet row 3.
  const QStringList& values = rows[2];
  ASSERT_GE(values.size(), 79);
  EXPECT_EQ(values[0], QStringLiteral("Режим А"));
  EXPECT_EQ(values[2], QStringLiteral("500 / 500"));  // C3
  EXPECT_EQ(values[5], QStringLiteral("42"));         // F3, the offset
  EXPECT_EQ(values[7], QStringLiteral("300,00 об/мин (100%) "));
  EXPECT_EQ(values[8], QStringLiteral("18"));  // N, the revolutions the values were read over
  EXPECT_EQ(values[10], QStringLiteral("282"));
  EXPECT_EQ(rows[1][2], QStringLiteral("0-20Гц"));
  // Index 78 is column CA, since A to Z take 0 to 25, AA to AZ 26 to 51 and BA to BZ 52 to 77.
  EXPECT_EQ(rows[0][78], QStringLiteral("Ток"));
}

}  // namespace
