// The parameter table: the listed rows, each set's cells from hand-worked
// values, the analysis range of the temperatures, the widths and font by
// the window's width, the two-line headers and the fit in a half-screen
// window, the column switches of "Вид", the copy, and the shared results
// left as the active channel's, which no other row touches.
#include <QAction>
#include <QByteArray>
#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTableWidget>
#include <cmath>
#include <cstring>
#include <functional>

#include "compute/ChannelResults.h"
#include "compute/modAccount.h"
#include "model/RecordWritePath.h"
#include "parameters_fixture.h"
#include "support/WindowFit.h"
#include "views/parameters/ParameterTable.h"

namespace {

using namespace paramtest;
using table::Cell;
using table::Column;

class ParameterTable : public ParametersFixture {
 protected:
  // The table window of `width` pixels, built.
  static frmViewTable* Open(int width) {
    frmViewTable* w = frmViewTable::Load();
    w->resize(width, 300);
    QCoreApplication::processEvents();
    w->BuildData();
    return w;
  }
  // Every shown text of the table whole in its column (its widest line,
  // margins of a pixel a side), or a name or its header shortened with its
  // whole text in the tool tip. Returns the shown columns' sum.
  static int TextsWhole(const frmViewTable* w, const std::string& where) {
    const QFontMetrics fm(w->MSFlexGrid1->font());
    const table::ColumnSet* set = table::ColumnSetOf(ChannelType(ActiveChannel));
    int sum = 0;
    for (int k = 0; k < w->GridCols; ++k) {
      if (w->MSFlexGrid1->isColumnHidden(k)) continue;
      const int width = w->MSFlexGrid1->columnWidth(k);
      sum += width;
      for (int r = 0; r < w->GridRows; ++r) {
        const QTableWidgetItem* item = w->MSFlexGrid1->item(r, k);
        int need = 0;
        for (const QString& line : item->text().split(QLatin1Char('\n')))
          need = std::max(need, fm.horizontalAdvance(line) + 2);
        if (need <= width) continue;
        const bool shortenedName = table::ShowsName(set->columns[static_cast<std::size_t>(k)].cell) &&
                                   item->toolTip() == item->text();
        EXPECT_TRUE(shortenedName) << where << " [" << r << "," << k << "] " << item->text().toStdString();
      }
    }
    return sum;
  }
  static void Channels(std::int32_t type, std::initializer_list<int> shown) {
    for (int c : shown) {
      ChannelOn(c) = ChannelActive(c) = 1;
      ChannelType(c) = type;
      ChannelPlace(c) = QStringLiteral("М%1").arg(c);
    }
  }
};

TEST_F(ParameterTable, ListsTheShownChannelsOfTheActiveChannelsType) {
  EmptyRecord(4096, 4096);
  Channels(0, {1, 2, 3});
  ChannelActive(1) = 0;  // the active channel itself is not shown
  ChannelOn(4) = 0;      // off
  ChannelType(4) = 0;
  ChannelActive(4) = 1;
  ChannelOn(5) = ChannelActive(5) = 1;  // another type
  frmViewTable* w = Open(600);
  EXPECT_EQ(w->GridRows, 3);
  EXPECT_EQ(w->GridCols, 9);
  EXPECT_EQ(w->CellText(0, 0), QStringLiteral("Тип"));
  EXPECT_EQ(w->CellText(0, 4), QStringLiteral("ОУ (0-20 Гц), мкм"));
  EXPECT_EQ(w->CellText(1, 0), QStringLiteral("Биение"));
  EXPECT_EQ(w->CellText(1, 1), QStringLiteral("М2"));
  EXPECT_EQ(w->CellText(2, 1), QStringLiteral("М3"));
  EXPECT_TRUE(Enabled(mnuTableView));

  ChannelActive(2) = ChannelActive(3) = 0;  // nobody left: the empty grid
  w->BuildData();
  EXPECT_EQ(w->GridRows, 2);
  EXPECT_EQ(w->GridCols, 2);
  EXPECT_EQ(w->MSFlexGrid1->rowCount(), 2);
  EXPECT_EQ(w->MSFlexGrid1->columnCount(), 2);
  EXPECT_EQ(w->CellText(1, 1), QString());
  EXPECT_FALSE(Enabled(mnuTableView));

  Channels(0, {2});
  ChannelType(1) = 3;  // a phase marker has no set
  w->BuildData();
  EXPECT_EQ(w->GridRows, 2);
  EXPECT_EQ(w->GridCols, 2);
  EXPECT_FALSE(Enabled(mnuTableView));
  EXPECT_DOUBLE_EQ(w->FontSize(), 8);
}

TEST_F(ParameterTable, CellsFromHandWorkedValues) {
  const struct {
    const char* what;
    Column column;
    std::function<void()> set;
    const char* text;
  } cases[] = {
      {"band 1, mean 0",
       {"", 0, Cell::RunoutBand},
       [] {
         VolumeFieldMax(1) = 57;
         VolumeFieldMean(1) = 0;
       },
       "57"},
      {"band 1",
       {"", 0, Cell::RunoutBand},
       [] {
         VolumeFieldMax(1) = 57;
         VolumeFieldMean(1) = 42;
       },
       "57 / 42"},
      // (100 − 140) · 1.25 / 10 = −5; (100 − 136) · 1.25 / 10 = −4.5 → −5.
      {"offset",
       {"", 0, Cell::RunoutOffset},
       [] {
         ChannelZeroCode(1) = 100;
         ChannelKS(1) = 140;
         ChannelKu(1) = 10;
       },
       "-5"},
      {"offset -4.5",
       {"", 0, Cell::RunoutOffset},
       [] {
         ChannelZeroCode(1) = 100;
         ChannelKS(1) = 136;
         ChannelKu(1) = 10;
       },
       "-5"},
      {"offset without the begin point",
       {"", 0, Cell::RunoutOffset},
       [] {
         AccountOffset = false;
         ChannelZeroCode(1) = 100;
         ChannelKS(1) = 136;
         ChannelKu(1) = 10;
       },
       "12"},
      {"offset, Ku 0",
       {"", 0, Cell::RunoutOffset},
       [] {
         ChannelZeroCode(1) = 8;
         ChannelKS(1) = 0;
         ChannelKu(1) = 0;
       },
       "10"},
      {"amplitude 2.5", {"", 0, Cell::HarmonicAmplitude}, [] { ProbeAmp(0) = 2.5f; }, "2"},
      {"amplitude 3.5", {"", 0, Cell::HarmonicAmplitude}, [] { ProbeAmp(0) = 3.5f; }, "4"},
      // On input range 1 an amplitude of .5 is a line of 2 before the gain's
      // division: its phase was measured.
      {"amplitude .5",
       {"", 0, Cell::HarmonicAmplitude1},
       [] {
         ProbeAmp(0) = 0.5f;
         ChannelVolume(1) = 1;
       },
       ",5"},
      // A line of 1.0 or less has no phase measured: amplitude and phase "?".
      {"amplitude .7", {"", 0, Cell::HarmonicAmplitude1}, [] { ProbeAmp(0) = 0.7f; }, "?"},
      {"amplitude 1", {"", 0, Cell::HarmonicAmplitude}, [] { ProbeAmp(0) = 1.0f; }, "?"},
      {"phase of amplitude 1",
       {"", 0, Cell::HarmonicPhase},
       [] {
         ProbeAmp(0) = 1.0f;
         ProbePhase(0) = 37;
       },
       "?"},
      {"amplitude .25 on range 1",
       {"", 0, Cell::HarmonicAmplitudeStandard},
       [] {
         ProbeAmp(0) = 0.25f;
         ChannelVolume(1) = 1;
       },
       "?"},
      {"amplitude 12.25", {"", 0, Cell::HarmonicAmplitude1}, [] { ProbeAmp(0) = 12.25f; }, "12,3"},
      {"amplitude standard", {"", 0, Cell::HarmonicAmplitudeStandard}, [] { ProbeAmp(0) = 12.5f; }, "12,50"},
      {"phase",
       {"", 0, Cell::HarmonicPhase},
       [] {
         ProbeAmp(0) = 2.0f;
         ProbePhase(0) = 37;
       },
       "37"},
      {"sko", {"", 0, Cell::Sko}, [] { VolumeFieldSko = 6.5; }, "6"},
      {"band 3", {"", 0, Cell::BandMean, {}, 3}, [] { VolumeFieldMean(3) = 9; }, "9"},
      {"coefficient A", {"", 0, Cell::CoefficientA}, [] { ChannelKu(1) = 0.124f; }, "0,124"},
      {"coefficient B", {"", 0, Cell::CoefficientB}, [] { ChannelZero(1) = -1.5f; }, "-1,5"},
      {"pulses", {"", 0, Cell::Impulses}, [] { VertuschkaImpulse(1) = 17; }, "17"},
      {"600 rpm", {"", 0, Cell::Rpm}, [] { VertuschkaRpm(1) = 600; }, "600,00"},
      {"600 rpm in Hz", {"", 0, Cell::Hz}, [] { VertuschkaRpm(1) = 600; }, "10,00"},
      {"velocity", {"", 0, Cell::Speed}, [] { VertuschkaSpeed(1) = 1.5f; }, "1,500"},
      // Temperatures: (800 · 1.25 / 4 − 10.5) / 1 = 239.5 → 239; −8 at range
      // 1 is −2.5 → −3; Ku 0 and divider 0 count as 1.
      {"temperature max",
       {"", 0, Cell::TemperatureMax},
       [] {
         ChannelVolume(1) = 1;
         ChannelMax(1) = 800;
         ChannelZero(1) = 10.5f;
         ChannelKu(1) = 0;
         DimensionDivider = 0;
       },
       "239"},
      {"temperature mean",
       {"", 0, Cell::TemperatureMean},
       [] {
         ChannelVolume(1) = 1;
         ChannelMean(1) = -8;
       },
       "-3"},
      {"temperature in thousands",
       {"", 0, Cell::TemperatureMean},
       [] {
         ChannelMean(1) = 2000;
         DimensionDivider = 1000;
       },
       "2"},
  };
  for (const auto& c : cases) {
    SetUp();
    c.set();
    EXPECT_EQ(table::CellText(c.column, 1, 1, {}), QString::fromUtf8(c.text)) << c.what;
    // A first harmonic without a value says why.
    if (table::IsHarmonic(c.column.cell)) {
      EXPECT_EQ(table::CellTip(c.column, 1).isEmpty(), QString::fromUtf8(c.text) != QStringLiteral("?"))
          << c.what;
    }
  }
}

TEST_F(ParameterTable, AnalysisRangeOfTheTemperatures) {
  ViewBegin = 1;
  ViewEnd = 4000;
  const struct {
    std::int32_t selBegin, selEnd, begin, end;
  } cases[] = {{10, 5000, 10, 4000},
               {10, 3000, 10, 3000},
               {0, 0, 1, 4000},
               {1, 300, 1, 300},        // from the view's first frame: a selection like any other
               {5000, 6000, 1, 4000}};  // after the view: no selection
  for (const auto& c : cases) {
    SelectBegin = c.selBegin;
    SelectEnd = c.selEnd;
    const table::FrameRange r = table::AnalysisRange();
    EXPECT_EQ(r.begin, c.begin) << c.selBegin;
    EXPECT_EQ(r.end, c.end) << c.selBegin;
  }
}

// The codes at the begin and end frames of the range as values, and the
// largest and the mean code over the same frames (not over the view, nor
// what an earlier computation left); a frame outside the record leaves its
// cell empty and is not read, and a view reaching past the recorded frames
// ends at the last of them.
TEST_F(ParameterTable, TemperatureCellsReadTheRangesEndsAndStayEmptyOutsideTheRecord) {
  EmptyRecord(8192, 1000);
  Channels(7, {1});
  StatusFilterConst = false;  // the zero code 0
  SignalData(1, 5) = 2400;    // in the view, before the selection
  SignalData(1, 10) = 800;
  for (std::int32_t f = 2001; f <= 4000; ++f) SignalData(1, f) = 1600;
  SignalData.MarkAllChanged();
  ChannelMax(1) = 3200;
  ChannelMean(1) = 7;
  ViewEnd = 4000;
  SelectBegin = 10;
  SelectEnd = 5000;
  frmViewTable* w = Open(600);
  EXPECT_EQ(w->CellText(0, 5), QStringLiteral("Начальное"));
  EXPECT_EQ(w->CellText(1, 0), QStringLiteral("1"));
  EXPECT_EQ(w->CellText(1, 1), QStringLiteral("Температура"));
  EXPECT_EQ(w->CellText(1, 5), QStringLiteral("1000"));
  // Frames 10..4000: 800 once and 1600 2,000 times, 1.25 a code; the mean
  // code 3,200,800 / 3,991 = 802.004 is 1002.5.
  EXPECT_EQ(w->CellText(1, 6), QStringLiteral("2000"));
  EXPECT_EQ(w->CellText(1, 7), QStringLiteral("1002"));
  EXPECT_EQ(w->CellText(1, 8), QStringLiteral("2000"));
  SelectBegin = SelectEnd = 0;
  ViewEnd = 9000;  // beyond the record's 8192 frames: read as its part inside them
  w->BuildData();
  EXPECT_EQ(w->CellText(1, 5), QStringLiteral("0"));
  EXPECT_EQ(w->CellText(1, 6), QStringLiteral("3000"));
  EXPECT_EQ(w->CellText(1, 8), QStringLiteral("0"));  // frame 8192's code
  // Recorded up to frame 4000: the view ends there, on the code 1600.
  SetSignalDataNRecorded(4000);
  ViewEnd = 9000;
  w->BuildData();
  EXPECT_EQ(w->CellText(1, 8), QStringLiteral("2000"));
  SetSignalDataNRecorded(8192);
  ViewBegin = 0;
  w->BuildData();
  EXPECT_EQ(w->CellText(1, 5), QString());
}

// Runout on a constant record of code 100: the zero code is 100.
TEST_F(ParameterTable, RunoutOffsetOfAConstantRecord) {
  EmptyRecord(4096, 4096);
  for (std::int32_t f = 1; f <= 4096; ++f) SignalData(1, f) = 100;
  SignalData.MarkAllChanged();
  Channels(0, {1});
  ChannelKS(1) = 140;
  ChannelKu(1) = 10;
  frmViewTable* w = Open(600);
  EXPECT_EQ(ChannelZeroCode(1), 100);
  EXPECT_EQ(w->CellText(1, 5), QStringLiteral("-5"));
}

// Current meters: the refresh step's values, no channel parameters.
TEST_F(ParameterTable, CurrentMeterRows) {
  Channels(12, {1, 3});
  VertuschkaImpulse(3) = 5;
  VertuschkaRpm(3) = 600;
  VertuschkaSpeed(3) = 0.25f;
  ChannelKu(3) = 0.5f;
  frmViewTable* w = Open(600);
  ASSERT_EQ(w->GridRows, 3);
  const QStringList row2 = {"2", "3", "М3", "", "0,5", "0", "5", "600,00", "10,00", "0,250"};
  for (int k = 0; k < row2.size(); ++k) EXPECT_EQ(w->CellText(2, k), row2[k]) << k;
}

// Type 16 (five columns, design widths 600 and four of 1000 twips, 4685
// twips with 17 each): at 937 pixels (14055 twips, three times that) the
// font triples and the columns fill the window; at 1250 pixels the font
// stops at 28 points. At 200 pixels the font stays and the names shorten
// to fill the window; at 120 pixels, narrower than the shortest names and
// the value, the columns keep those (the grid scrolls).
TEST_F(ParameterTable, WidthsAndFontFollowAWideWindowOnly) {
  EmptyRecord(4096, 4096);
  Channels(16, {1});
  const struct {
    int width;
    double font;
    bool fills;
  } cases[] = {{120, 8, false}, {200, 8, true}, {937, 24, true}, {1250, 28, true}};
  for (const auto& c : cases) {
    frmViewTable* w = Open(c.width);
    EXPECT_NEAR(w->FontSize(), c.font, 0.01) << c.width;
    const int sum = TextsWhole(w, std::to_string(c.width));
    const int inner = w->MSFlexGrid1->width() - 2 * w->MSFlexGrid1->frameWidth();
    if (c.fills) {
      // Each column's share is rounded down: less than a pixel a column.
      EXPECT_LE(sum, inner) << c.width;
      EXPECT_GT(sum, inner - w->GridCols) << c.width;
    } else {
      EXPECT_GT(sum, inner) << c.width;
    }
    frmViewTable::Unload();
  }
}

// The table's font is the interface's (8 points at least), at 9 and 11
// points: every text whole in its column, or a name shortened with its
// whole text in the tool tip.
TEST_F(ParameterTable, FontFollowsTheInterface) {
  EmptyRecord(4096, 4096);
  Channels(16, {1});
  const QFont saved = QApplication::font();
  for (const double points : {7.0, 9.0, 11.0}) {
    QFont font = saved;
    font.setPointSizeF(points);
    QApplication::setFont(font);
    frmViewTable* w = Open(200);
    EXPECT_NEAR(w->FontSize(), std::max(points, 8.0), 0.01);
    TextsWhole(w, std::to_string(points) + " pt");
    frmViewTable::Unload();
  }
  QApplication::setFont(saved);
}

// A header shows its unit (after its last comma) and a bracketed part on
// lines of their own; one without either stays whole. Every header of
// every set comes back from its lines joined by a space.
TEST(ParameterTableHeaders, TheUnitAndTheBracketsGoOnLinesOfTheirOwn) {
  const std::pair<QString, QString> cases[] = {
      {"1-30 Гц, мкм", "1-30 Гц,\nмкм"},
      {"ОУ (0-200 Гц), мм/с", "ОУ\n(0-200 Гц),\nмм/с"},
      {"Частота, об/мин", "Частота,\nоб/мин"},
      {"Ф (1 гарм.)", "Ф\n(1 гарм.)"},
      {"СКО", "СКО"},
      {"Коэф. А", "Коэф. А"},
      {"", ""},
  };
  for (const auto& [header, shown] : cases)
    EXPECT_EQ(table::HeaderText(header), shown) << header.toStdString();
  for (const int type : {0, 1, 7, 12, 14, 15, 16})
    for (const Column& c : table::ColumnSetOf(type)->columns)
      EXPECT_EQ(table::HeaderText(c.header).replace(QLatin1Char('\n'), QLatin1Char(' ')), c.header);
}

// Where the columns need the room, a header takes a word a line; its lines
// joined by a space give it back.
TEST(ParameterTableHeaders, AWordALineWhereTheColumnsNeedTheRoom) {
  EXPECT_EQ(table::HeaderWords(QStringLiteral("ОУ (0-200 Гц), мкм")),
            QStringLiteral("ОУ\n(0-200\nГц),\nмкм"));
  EXPECT_EQ(table::HeaderWords(QStringLiteral("Направление")), QStringLiteral("Направление"));
  for (const int type : {0, 1, 7, 12, 14, 15, 16})
    for (const Column& c : table::ColumnSetOf(type)->columns)
      EXPECT_EQ(table::HeaderWords(c.header).replace(QLatin1Char('\n'), QLatin1Char(' ')), c.header);
}

// Widths worked by hand: the preferred widths when they fit; between the
// whole texts and the preferred widths, or between the least and the whole
// texts, each column keeps the same share of its room, rounded down; the
// least when not even those fit.
TEST(ParameterTableWidths, ColumnsShareTheWindowLevelByLevel) {
  const std::vector<int> least = {10, 20, 30}, whole = {30, 20, 30}, preferred = {50, 20, 10};
  const struct {
    int avail;
    std::vector<int> widths;
  } cases[] = {
      {200, {50, 20, 30}},                      // everything preferred
      {100, {50, 20, 30}}, {90, {40, 20, 30}},  // 10 of the 20 between whole and preferred
      {80, {30, 20, 30}},                       // the whole texts
      {70, {20, 20, 30}},                       // 10 of the 20 between least and whole
      {60, {10, 20, 30}},                       // the least
      {40, {10, 20, 30}},                       // the least, wider than the window
  };
  for (const auto& c : cases)
    EXPECT_EQ(table::FitColumnWidths(least, whole, preferred, c.avail), c.widths) << c.avail;
  // 7.5 each, rounded down; a hidden column stays 0.
  EXPECT_EQ(table::FitColumnWidths({0, 0, 0}, {0, 10, 10}, {0, 10, 10}, 15), (std::vector<int>{0, 7, 7}));
  EXPECT_EQ(table::FitColumnWidths({0, 10, 0}, {0, 10, 0}, {0, 50, 40}, 50), (std::vector<int>{0, 30, 20}));
}

// A window of half the screen (the layouts that put two views side by
// side) holds the widest set, the displacement's, with values of five
// digits, at 9 and 11 points: no sideways scrolling, every header line and
// value whole, the header row two lines high.
TEST_F(ParameterTable, TheWidestSetFitsAHalfScreenWindowAt9And11Points) {
  EmptyRecord(8192, 8192);
  for (std::int32_t f = 1; f <= 8192; ++f) {
    const double t = (f - 1) / 8192.0;
    for (int c = 1; c <= 3; ++c)
      SignalData(c, f) = static_cast<std::int16_t>(std::lround(30000 * std::sin(2 * M_PI * 8 * c * t)));
  }
  SignalData.MarkAllChanged();
  Channels(1, {1, 2, 3});
  for (int c = 1; c <= 3; ++c) {
    ChannelPlace(c) = QStringLiteral("Крестовина");
    ChannelDirect(c) = QStringLiteral("Радиальное");
    ChannelSensorName(c) = QStringLiteral("ДП-%1").arg(c);
  }
  const QFont saved = QApplication::font();
  for (const double points : {9.0, 11.0}) {
    QFont font = saved;
    font.setPointSizeF(points);
    QApplication::setFont(font);
    frmViewTable* w = Open(630);
    w->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(w->GridCols, 11);
    bool fiveDigits = false;
    for (int k = 4; k <= 10; ++k) fiveDigits = fiveDigits || w->CellText(1, k).size() >= 5;
    EXPECT_TRUE(fiveDigits) << w->CellText(1, 4).toStdString();
    EXPECT_EQ(w->MSFlexGrid1->item(0, 6)->text(), QStringLiteral("1-30 Гц,\nмкм"));
    EXPECT_EQ(w->CellText(0, 6), QStringLiteral("1-30 Гц, мкм"));
    const QFontMetrics fm(w->MSFlexGrid1->font());
    EXPECT_GE(w->MSFlexGrid1->rowHeight(0), fm.height() + fm.lineSpacing()) << points;
    EXPECT_EQ(w->MSFlexGrid1->horizontalScrollBar()->maximum(), 0) << points;
    const std::vector<fit::Offender> cut = fit::Check(w, QStringLiteral("frmViewTable"));
    EXPECT_TRUE(cut.empty()) << points << " pt\n" << fit::Describe(cut);
    frmViewTable::Unload();
    QCoreApplication::processEvents();
  }
  QApplication::setFont(saved);
}

TEST_F(ParameterTable, ColumnSwitchesOfVidHideAPositionInEverySetAndTheCopyKeepsIt) {
  EmptyRecord(4096, 4096);
  Channels(0, {1, 2});
  ChannelDirect(1) = QStringLiteral("ВБ");
  ChannelDirect(2) = QStringLiteral("ЛБ");
  SetChecked(mnuTableViewCol, false, 2);
  frmViewTable* w = Open(600);
  EXPECT_TRUE(w->MSFlexGrid1->isColumnHidden(2));
  EXPECT_FALSE(w->MSFlexGrid1->isColumnHidden(3));
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(Action(mnuTableViewCol, k)->isVisible(), k < 9) << k;
  EXPECT_EQ(Action(mnuTableViewCol, 4)->text(), QStringLiteral("ОУ (0-20 Гц), мкм"));
  w->CopyToClipboard();
  const QStringList rows = Clipboard().split(QStringLiteral("\r\n"));
  ASSERT_EQ(rows.size(), 4);  // three rows and the empty rest after the last CR LF
  EXPECT_TRUE(rows[3].isEmpty());
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(rows[r].count(QLatin1Char('\t')), 9) << r;
    EXPECT_TRUE(rows[r].endsWith(QLatin1Char('\t'))) << r;
  }
  EXPECT_EQ(rows[1].section(QLatin1Char('\t'), 2, 2), QStringLiteral("ВБ"));
  EXPECT_EQ(rows[0].section(QLatin1Char('\t'), 0, 3), QStringLiteral("Тип\tМесто\tНаправление\tОписание"));

  // Displacement: eleven columns use every item; the accelerometer five.
  for (const auto& [type, columns] : std::vector<std::pair<int, int>>{{1, 11}, {16, 5}}) {
    Channels(type, {1, 2});
    w->BuildData();
    EXPECT_EQ(w->GridCols, columns);
    EXPECT_TRUE(w->MSFlexGrid1->isColumnHidden(2)) << type;
    for (int k = 0; k <= 10; ++k)
      EXPECT_EQ(Action(mnuTableViewCol, k)->isVisible(), k < columns) << type << " " << k;
  }
}

TEST_F(ParameterTable, TheCopyHoldsEveryCellTabTerminated) {
  EmptyRecord(4096, 4096);
  Channels(16, {1, 2});
  ChannelDirect(1) = QStringLiteral("ВБ");
  ChannelSensorName(2) = QStringLiteral("AP2035T");
  frmViewTable* w = Open(600);
  w->CopyToClipboard();
  // The library computes no level for this type: the mark of no value, not a 0.
  EXPECT_EQ(Clipboard(), QStringLiteral("Тип\tМесто\tНаправление\tОписание\tОУ (СКЗ), м/с2\t\r\n"
                                        "Виброускорение\tМ1\tВБ\t\t?\t\r\n"
                                        "Виброускорение\tМ2\t\tAP2035T\t?\t\r\n"));
}

// The channel parameters a build computes row by row: afterwards the
// shared results are the active channel's, whether it is listed or not.
TEST_F(ParameterTable, AfterABuildTheSharedResultsAreTheActiveChannels) {
  EmptyRecord(8192, 8192);
  for (std::int32_t f = 1; f <= 8192; ++f) {
    const double t = (f - 1) / 8192.0;
    SignalData(1, f) = static_cast<std::int16_t>(std::lround(400 * std::sin(2 * M_PI * 8 * t)));
    SignalData(2, f) = static_cast<std::int16_t>(std::lround(900 * std::sin(2 * M_PI * 24 * t)));
    SignalData(3, f) = static_cast<std::int16_t>(std::lround(150 * std::sin(2 * M_PI * 40 * t)));
  }
  SignalData.MarkAllChanged();
  Channels(1, {1, 2, 3});
  struct Results {
    std::vector<double> spectrum;
    std::int32_t spectrMax, band0, band1;
    float amplitude;
    bool operator==(const Results&) const = default;
  };
  auto results = [] {
    return Results{std::vector<double>(SpectrAmp.begin(), SpectrAmp.begin() + 4096), SpectrMax,
                   VolumeFieldMean(0), VolumeFieldMax(1), ProbeAmp(0)};
  };
  for (bool activeShown : {true, false}) {
    ChannelActive(1) = activeShown ? 1 : 0;
    AccountChannelParameters(1);
    const Results own = results();
    AccountChannelParameters(3);
    ASSERT_FALSE(results() == own);
    frmViewTable* w = Open(600);
    EXPECT_EQ(w->GridRows, activeShown ? 4 : 3);
    EXPECT_TRUE(results() == own) << "active channel shown " << activeShown;
    frmViewTable::Unload();
  }
}

// The single-valued shared results as bytes: the band, harmonic and probe
// values, and the spectrum with its description.
QByteArray SharedResultBytes() {
  QByteArray bytes;
  auto add = [&](const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), qsizetype(n)); };
  auto addArray = [&](const auto& a) { add(a.data(), a.size() * sizeof(*a.data())); };
  addArray(ProbeAmp);
  addArray(ProbePhase);
  addArray(VolumeFieldMax);
  addArray(VolumeFieldMean);
  addArray(ParameterValueList);
  const double sko = VolumeFieldSko, step = StepDesc;
  const std::int32_t counts[] = {SpectrLinesN, SpectrMax, SpectrumTaken() ? 1 : 0, SpectrumRevolutions()};
  add(&sko, sizeof sko);
  add(&step, sizeof step);
  add(counts, sizeof counts);
  for (const auto* a : {&WorkRe, &WorkIm, &SpectrRe, &SpectrIm}) add(a->data(), 8192 * sizeof(double));
  add(SpectrAmp.data(), 4096 * sizeof(double));
  return bytes;
}

// Each row's values come with the row: a build leaves the single-valued
// shared results byte for byte as the active channel's own computation left
// them; what the data model keeps per channel takes every listed channel's
// own value (its zero code and the probe frequencies it found, where stale
// values of another record stood), and every row shows what its own
// channel's computation gives.
TEST_F(ParameterTable, TheRowsPutEachChannelsOwnValuesAndLeaveTheSharedResultsTheActiveChannels) {
  EmptyRecord(8192, 8192);
  // Each channel has an offset of its own (over whole cycles its mean) and
  // a tone its probe 1 is set on, so a zero code or a frequency found of a
  // row differs from what the shared tables held.
  const struct {
    int channel;
    double offset, amplitude, hz;
  } waves[] = {{1, 300, 400, 8}, {2, -500, 900, 24}, {3, 700, 150, 40}};
  for (const auto& g : waves)
    for (std::int32_t f = 1; f <= 8192; ++f)
      SignalData(g.channel, f) = static_cast<std::int16_t>(
          std::lround(g.offset + g.amplitude * std::sin(2 * M_PI * g.hz * (f - 1) / 8192.0)));
  SignalData.MarkAllChanged();
  Channels(1, {1, 2, 3});
  StatusFilterConst = true;
  for (const auto& g : waves) {
    ChannelZeroCode(g.channel) = 12345;
    ChannelProbeFreq(1, g.channel) = static_cast<float>(g.hz) + 0.3f;
    ProbeFreqFound(1, g.channel) = 77.0f;
  }
  ActiveChannel = 2;
  const ChannelResults active = AccountChannelParameters(2);
  for (int c : {1, 3}) {
    ChannelZeroCode(c) = 12345;
    ProbeFreqFound(1, c) = 77.0f;
  }
  const QByteArray before = SharedResultBytes();
  frmViewTable* w = Open(900);
  ASSERT_EQ(w->GridRows, 4);
  EXPECT_TRUE(SharedResultBytes() == before);
  const ChannelResults shared = ModelChannelResults(2);
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  EXPECT_TRUE(same(shared.zeroCode, active.zeroCode) && same(shared.revolutions, active.revolutions) &&
              same(shared.bandMax, active.bandMax) && same(shared.bandMean, active.bandMean) &&
              same(shared.spread, active.spread) && same(shared.valueList, active.valueList) &&
              same(shared.probeAmp, active.probeAmp) && same(shared.probePhase, active.probePhase));
  // Every listed channel's own zero code (its offset: whole cycles of its
  // tone) and probe frequency found (its tone's line, 1 Hz apart), as the
  // table left them.
  const std::vector<std::int32_t> listed = table::ListedChannels(1);
  ASSERT_EQ(listed.size(), std::size(waves));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const std::int32_t c = listed[i];
    SCOPED_TRACE(c);
    EXPECT_NEAR(ChannelZeroCode(c), waves[i].offset, 1.0);
    EXPECT_FLOAT_EQ(ProbeFreqFound(1, c), static_cast<float>(waves[i].hz));
  }
  // Row by row, every value cell as the channel's own computation (run
  // afterwards, one channel at a time) gives it, with the zero code and
  // the frequency found the table left.
  const table::ColumnSet* set = table::ColumnSetOf(1);
  for (int c : {1, 2, 3}) {
    const std::int32_t zero = ChannelZeroCode(c);
    const float found = ProbeFreqFound(1, c);
    const ChannelResults own = AccountChannelParameters(c);
    EXPECT_EQ(own.zeroCode, zero);
    EXPECT_EQ(own.probeFreqFound(1), found);
    for (int k = 4; k < w->GridCols; ++k)
      EXPECT_EQ(w->CellText(c, k), table::CellText(set->columns[static_cast<std::size_t>(k)], c, c,
                                                   table::AnalysisRange(), nullptr, &own))
          << c << " " << k;
  }
}

// A cell that reads the data model's results (no row results given) reads
// its own channel's over the record in memory: never what another
// channel's computation left there, nor what one over the record before
// left. Every listed channel's every value cell, after each other
// channel's computation, over two records (the second written in place of
// the first with nothing computed since).
TEST_F(ParameterTable, NoCellReadsAnotherChannelsOrAnotherRecordsResults) {
  EmptyRecord(8192, 8192);
  Channels(1, {1, 2, 3});
  FreqOneGarmonic = 8.0;
  const struct {
    int channel;
    double amplitude, hz;
  } waves[] = {{1, 400, 8}, {2, 900, 24}, {3, 150, 40}};
  const table::ColumnSet* set = table::ColumnSetOf(1);
  // Every value cell of channel c read from the data model, as its own
  // computation over the record in memory gives it.
  auto readsItsOwn = [set](std::int32_t c) {
    const std::int32_t only[] = {c};
    const ChannelResults own = AccountChannelResults(only, 0).front();
    for (int k = 4; k < static_cast<int>(set->columns.size()); ++k) {
      const table::Column& column = set->columns[static_cast<std::size_t>(k)];
      EXPECT_EQ(table::CellText(column, c, 1, table::AnalysisRange()),
                table::CellText(column, c, 1, table::AnalysisRange(), nullptr, &own))
          << column.header.toStdString();
    }
  };
  for (const int record : {1, 2}) {
    // Channel 1's results over the record before in the data model.
    if (record == 2) AccountChannelParameters(1);
    for (const auto& g : waves)
      for (std::int32_t f = 1; f <= 8192; ++f)
        SignalData(g.channel, f) = static_cast<std::int16_t>(
            std::lround(record * g.amplitude * std::sin(2 * M_PI * g.hz * (f - 1) / 8192.0) +
                        record * 0.3 * g.amplitude * std::sin(2 * M_PI * 8 * (f - 1) / 8192.0)));
    SignalData.MarkAllChanged();
    RecordReplaced(DataSaveAfter::Kept);
    if (record == 2) {
      SCOPED_TRACE("channel 1 after its own over the record before");
      readsItsOwn(1);
    }
    for (const std::int32_t c : table::ListedChannels(1))
      for (const std::int32_t other : table::ListedChannels(1)) {
        SCOPED_TRACE(testing::Message() << "record " << record << ", channel " << c << " after " << other);
        AccountChannelParameters(other);
        readsItsOwn(c);
      }
  }
}

// The maxima the signal view scales and reads each channel by are taken
// against that channel's own zero code over the record in memory, for
// every channel that is on: after another record takes the place of one
// whose zero codes were computed (and of zero codes no record gives), each
// channel's zero code is its offset and its maximum its own swing.
TEST_F(ParameterTable, EveryChannelsMaximumIsReadAgainstItsOwnZeroCode) {
  EmptyRecord(8192, 8192);
  StatusFilterConst = true;
  for (int c = 1; c <= 32; ++c) {
    ChannelOn(c) = 1;
    ChannelType(c) = c % 3 == 0 ? 0 : 1;
    ChannelZeroCode(c) = 12345;
  }
  auto write = [](int record) {
    for (int c = 1; c <= 32; ++c)
      for (std::int32_t f = 1; f <= 8192; ++f)
        SignalData(c, f) = static_cast<std::int16_t>(
            std::lround((record * 97 + 31 * c) % 1400 - 700 +
                        (20 + 5 * c) * std::sin(2 * M_PI * (c % 7 + 1) * (f - 1) / 8192.0)));
    SignalData.MarkAllChanged();
  };
  for (int record : {1, 2}) {
    SCOPED_TRACE(record);
    write(record);
    RecordReplaced(DataSaveAfter::Kept);
    AccountChannelMaxima();
    for (int c = 1; c <= 32; ++c) {
      const double offset = (record * 97 + 31 * c) % 1400 - 700, swing = 20 + 5 * c;
      EXPECT_NEAR(ChannelZeroCode(c), offset, 1.0) << c;
      EXPECT_NEAR(ChannelMax(c), swing, 2.0) << c;
    }
  }
}

// Every "?" of the table keeps its reason in its tool tip through the
// width fit, whatever the window's width shortens: every cell of every row
// of the sets with values, in windows from a half screen to a narrow one,
// over a record without a spectrum (FFT block "Нет") and over one whose
// channels' first harmonic is too weak for its phase to be measured.
TEST_F(ParameterTable, EveryNoValueCellKeepsItsReasonThroughTheWidthFit) {
  int marks = 0;
  for (const std::int32_t type : {0, 1, 14, 15})
    for (const bool spectrum : {false, true})
      for (const int width : {900, 500, 250}) {
        SetUp();
        EmptyRecord(8192, 8192);
        // A tone at 3 Hz of a few codes, a rated first harmonic at 8 Hz
        // where no channel has a line above 1.0.
        for (int c = 1; c <= 3; ++c)
          for (std::int32_t f = 1; f <= 8192; ++f)
            SignalData(c, f) =
                static_cast<std::int16_t>(std::lround(3 * std::sin(2 * M_PI * 3 * (f - 1) / 8192.0)));
        SignalData.MarkAllChanged();
        FreqOneGarmonic = 8.0;
        if (!spectrum) BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 0;
        Channels(type, {1, 2, 3});
        ChannelSensorName(2) = QStringLiteral("Датчик с длинным названием");
        frmViewTable* w = Open(width);
        SCOPED_TRACE(testing::Message()
                     << "type " << type << ", spectrum " << spectrum << ", width " << width);
        ASSERT_EQ(w->GridRows, 4);
        const table::ColumnSet* set = table::ColumnSetOf(type);
        const std::vector<ChannelResults> own =
            AccountChannelResults(table::ListedChannels(type), ActiveChannel);
        for (int r = 1; r < w->GridRows; ++r)
          for (int k = 0; k < w->GridCols; ++k) {
            const QTableWidgetItem* item = w->MSFlexGrid1->item(r, k);
            ASSERT_TRUE(item);
            if (item->text() != QStringLiteral("?")) continue;
            ++marks;
            const table::Column& column = set->columns[static_cast<std::size_t>(k)];
            const QString reason = table::CellTip(column, r, &own[static_cast<std::size_t>(r - 1)]);
            EXPECT_TRUE(reason.startsWith(QStringLiteral("Нет значения: "))) << r << " " << k;
            EXPECT_TRUE(item->toolTip().contains(reason))
                << r << " " << k << ": " << item->toolTip().toStdString();
          }
        frmViewTable::Unload();
      }
  // Every harmonic cell of every row of both records at the least.
  EXPECT_GE(marks, 4 * 2 * 3 * 3 * 2);
}

// For a person to look at: the vibration set of three channels.
TEST_F(ParameterTable, Screenshot) {
  EmptyRecord(4096, 4096);
  Channels(1, {1, 2, 3});
  ChannelDirect(2) = QStringLiteral("ВБ");
  frmViewTable* w = Open(900);
  drawing::SaveScreenshot(w, QStringLiteral("frmViewTable"));
}

}  // namespace
