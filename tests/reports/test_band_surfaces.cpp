// The band values of a vibration-displacement channel, one sine of known
// swing, as the parameter bar, the parameter page, the parameter table and
// the protocol show them: the same numbers everywhere, the sine's own where
// the FFT block holds the whole window, and no value at all (never 0)
// without a spectrum.
#include <QRegularExpression>

#include "core/modAccount.h"
#include "report_fixture.h"
#include "reports/modReportProtokol.h"
#include "reports/modReportsCommands.h"
#include "signalview/ParameterBar.h"
#include "views/parameters/ParameterTable.h"
#include "views/parameters/ParametersPage.h"

using namespace reporttest;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// What the views showed of one file, read while it was the record.
struct ViewTexts {
  QStringList bar;    // the texts of panels 1..4 (overall, bands 1..3)
  QStringList table;  // the table's band-mean cells of the channel, bands 0..3
  QString page;       // the parameter page's text
};

// The number in a text ("" when it holds none).
QString NumberIn(const QString& text) {
  static const QRegularExpression digits(QStringLiteral("[0-9][0-9\\s\\x{00A0}]*"));
  const QRegularExpressionMatch m = digits.match(text, text.indexOf(QLatin1Char(':')) + 1);
  if (!m.hasMatch()) return QString();
  QString n = m.captured(0);
  n.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}]")));
  return n;
}

class BandSurfacesTest : public ReportTest {};

TEST_F(BandSurfacesTest, BarPageTableAndProtocolShowTheSameBandValues) {
  // 1,000 Hz, 4,000 frames, a mark every 200 frames (the window 3,601 frames
  // from the first mark to the last, stretched onto 4,096 points); a 10 Hz
  // sine of 1,000 codes on channel 1: two whole cycles per revolution.
  const struct {
    const char* name;
    int block;
    float ku;
    int swing;  // expected µm peak to peak of the sine; 0: the band is not measured
  } cases[] = {
      {"a", 4096, 1.25f, 2000},  // the block holds the whole window
      {"b", 1024, 1.25f, -1},    // a shorter block: the band that holds the tone leads
      {"c", 0, 1.25f, 0},        // "Нет": no spectrum, no band value
      {"d", 4096, 0.0f, 2500},   // a sensitivity of 0 counts as 1
  };
  for (const auto& c : cases) {
    Rec r;
    r.blockSizeFFT = c.block;
    Chan displacement;
    displacement.type = 1;
    displacement.ku = c.ku;
    displacement.code = [](int f) {
      return static_cast<int>(std::lround(1000.0 * std::sin(kTwoPi * 10.0 * (f - 1) / 1000.0 + 0.3)));
    };
    r.channels[1] = displacement;
    Chan marker;
    marker.type = 3;
    marker.code = Mark;
    r.channels[2] = marker;
    Write(QString::fromLatin1(c.name) + QStringLiteral(".klv"), r);
  }
  std::vector<ViewTexts> shown;
  host.onOpen = [&] {
    ViewTexts s;
    ActiveChannel = 1;
    AccountSpectrChannel(1, true);
    AccountParameterBar();
    const ParameterBarRun bar = BuildParameterBar(1200);
    for (int p = 0; p < 4; ++p) s.bar << bar.panels[static_cast<std::size_t>(p)].text.value_or(QString());
    ASSERT_TRUE(AccountPageValues(true));
    s.page = ParametersPageText(false).value_or(QString());
    AccountChannelParameters(1);
    for (const table::Column& column : table::ColumnSetOf(1)->columns)
      if (column.cell == table::Cell::BandMean)
        s.table << table::CellText(column, 1, 1, table::AnalysisRange());
    shown.push_back(s);
  };
  PathFileData = Path(QStringLiteral("a.klv"));
  dialogs::Script::Clear();
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbNo);  // do not open the report
  mnuReportProtokol_Click();
  const QString report = Path(QStringLiteral("Report.xlsx"));
  ASSERT_TRUE(QFileInfo::exists(report));
  ASSERT_EQ(shown.size(), std::size(cases));
  const QJsonObject cells = openpyxl::Cells(report);
  const char* const kColumns[] = {"C", "D", "E", "F"};  // overall, bands 1..3 of channel 1
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const ViewTexts& s = shown[i];
    SCOPED_TRACE(c.name);
    const int row = 3 + 3 * static_cast<int>(i);
    QStringList protocol;
    for (const char* col : kColumns) {
      const QString ref = QString::fromLatin1(col) + QString::number(row);
      const QJsonValue v = Cell(cells, ref)["v"];
      protocol << (v.isDouble() ? QString::number(v.toInt()) : v.toString());
    }
    // The same numbers everywhere (the bar and the table show the means, as
    // the protocol writes them without the maxima).
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(NumberIn(s.bar[b]), protocol[b]) << "bar, band " << b << ": " << s.bar[b].toStdString();
      EXPECT_EQ(s.table[b], protocol[b]) << "table, band " << b;
    }
    EXPECT_EQ(NumberIn(QStringLiteral(":") + s.page), protocol[0]) << s.page.toStdString();
    ASSERT_FALSE(protocol[0].isEmpty());
    const double overall = protocol[0].toDouble();
    if (c.swing == 0) {
      // No spectrum: the bands have no value, the overall level has its own.
      for (int b = 1; b <= 3; ++b) EXPECT_TRUE(protocol[b].isEmpty()) << "band " << b;
      EXPECT_NEAR(overall, 2000, 20);
      continue;
    }
    for (int b = 1; b <= 3; ++b) ASSERT_FALSE(protocol[b].isEmpty()) << "band " << b;
    const double band2 = protocol[2].toDouble();
    EXPECT_GT(band2, protocol[1].toDouble());
    EXPECT_GT(band2, protocol[3].toDouble());
    if (c.swing > 0) {
      EXPECT_NEAR(overall, c.swing, 0.01 * c.swing);
      EXPECT_NEAR(band2, c.swing, 0.02 * c.swing);
    }
  }
}

}  // namespace
