// A record is its recorded frames: a measurement stopped at its cycle
// leaves frames after the recorded ones in its buffer (the README's first
// measurement: 18,182 Hz a channel, a 5-s cycle, 90,910 frames recorded of
// 131,072). Whatever those frames hold (the signal going on, its mean,
// zeros or noise), every surface shows the numbers of a buffer holding
// exactly the recorded frames: the parameter bar, the parameters page and
// the parameter table of each channel while the file is the record, and
// the folder protocol, the template protocol and the wizard over the files.
// The numbers themselves are a steady unit's closed form: nothing below
// 1 Hz, so band 1 reads 0.
#include <QAbstractButton>
#include <cmath>
#include <random>
#include <string>

#include "compute/ParameterSnapshot.h"
#include "compute/modAccount.h"
#include "datafiles/modFileCommands.h"
#include "report_runs.h"
#include "reports/frmReport01Files.h"
#include "reports/modReportMaster.h"
#include "reports/modReportPattern.h"
#include "reports/modReportProtokol.h"
#include "signalview/ParameterBar.h"
#include "views/parameters/ParameterTable.h"
#include "views/parameters/ParametersPage.h"

using namespace reporttest;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kRate = 18182;        // 200,000 Hz over eleven channels
constexpr int kBuffer = 131072;     // F4's buffer at that rate
constexpr int kRecorded = 90910;    // a 5-s cycle of it
constexpr int kRevolution = 10000;  // frames a revolution: 109 rpm, marks on whole frames

// The unit: channel 1 a displacement sensor (a 300-code offset, the
// rotation's 1st, 11th and 40th harmonics: 1.8, 20.0 and 72.7 Hz, nothing
// below 1 Hz), channel 2 the phase marker (a 4-frame pulse a revolution),
// channel 3 a statistics channel (a square wave at the 3rd harmonic).
double Displacement(int f) {
  const double t = kTwoPi * (f - 1) / kRevolution;
  return 300.0 + 1000.0 * std::sin(t + 0.3) + 400.0 * std::sin(11.0 * t + 1.0) +
         250.0 * std::sin(40.0 * t + 0.5);
}
int MarkerCode(int f) { return (f - 1) % kRevolution < 4 ? 4000 : 0; }
int StatisticsCode(int f) { return std::sin(kTwoPi * 3.0 * (f - 1) / kRevolution + 0.1) >= 0.0 ? 600 : 200; }
const std::function<int(int)> kCodes[] = {
    [](int f) { return static_cast<int>(std::lround(Displacement(f))); }, MarkerCode, StatisticsCode};
// Each channel's mean over whole revolutions, as a code.
constexpr int kMeans[] = {300, 2, 400};

// What the buffer holds after the recorded frames.
enum class Tail { None, GoingOn, Mean, Zeros, Noise };

Rec UnitRecord(Tail tail, const QString& mode) {
  Rec r;
  r.mode = mode;
  r.rate = kRate;
  r.frames = tail == Tail::None ? kRecorded : kBuffer;
  r.recorded = tail == Tail::None ? 0 : kRecorded;
  r.blockSizeFFT = kBuffer;
  r.ratedHz = static_cast<double>(kRate) / kRevolution;
  // Noise past the record: up to the marker's pulse level and beyond on
  // every channel (seeded, the same each run).
  auto noise = std::make_shared<std::vector<int>>();
  std::mt19937 random(99);
  std::uniform_int_distribution<int> spread(-5000, 5000);
  for (int f = kRecorded + 1; f <= kBuffer; ++f) noise->push_back(spread(random));
  for (int k = 0; k < 3; ++k) {
    Chan c;
    c.type = k == 0 ? 1 : k == 1 ? 3 : 5;
    c.place = k == 1 ? QStringLiteral("Вал") : QStringLiteral("ВГП");
    const std::function<int(int)> own = kCodes[k];
    const int mean = kMeans[k];
    c.code = [tail, own, mean, noise, k](int f) {
      if (f <= kRecorded || tail == Tail::GoingOn) return own(f);
      if (tail == Tail::Mean) return mean;
      if (tail == Tail::Zeros) return 0;
      return (*noise)[static_cast<std::size_t>(f - kRecorded - 1)] / (k + 1);
    };
    r.channels[k + 1] = c;
  }
  return r;
}

// Texts one a line, as a failure prints them.
std::string Lines(const QStringList& texts) { return texts.join(QLatin1Char('\n')).toStdString(); }

// A workbook cell's reference from its column (1 = A) and row.
QString Ref(int column, int row) {
  QString letters;
  for (int n = column; n > 0; n = (n - 1) / 26)
    letters.prepend(QLatin1Char(static_cast<char>('A' + (n - 1) % 26)));
  return letters + QString::number(row);
}

// The cells of a row from column B on, as texts.
QStringList RowFromB(const QJsonObject& cells, int row) {
  QStringList out;
  for (int col = 2; col <= 80; ++col) {
    const QJsonValue v = Cell(cells, Ref(col, row))["v"];
    out << (v.isDouble() ? QString::number(v.toDouble(), 'g', 12) : v.toString());
  }
  return out;
}

// The template's tags: a row per mode, the displacement channel's band
// means and maxima and its first harmonic.
const char* kMakeTemplate = R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
codes = ["ОУ/С", "1Гц/С", "30Гц/С", "200Гц/С", "ОУ/М", "1Гц/М", "30Гц/М", "200Гц/М", "А", "Ф"]
for row, mode in enumerate(sys.argv[2:], start=1):
    for col, code in enumerate(codes, start=2):
        ws.cell(row=row, column=col).comment = Comment(
            "Kelvora/" + mode + "/Виброперемещение/ВГП/ВБ/" + code, "x")
wb.save(sys.argv[1])
)PY";

// Every panel of the parameter bar, the parameters page and the parameter
// table's row of each channel over the record in memory as they stand; the
// displacement channel's band means in the table into `bands`.
QStringList ShownNow(std::array<QString, 4>* bands) {
  QStringList shown;
  for (std::int32_t ch = 1; ch <= 3; ++ch) {
    ActiveChannel = ch;
    DimensionDivider = 1;
    // The page first: it composes the rotation's text the bar shows, as
    // the signal view does before the bar.
    const bool page = AccountPageValues(true);
    AccountParameterSnapshot();
    const ParameterBarRun bar = BuildParameterBar(CurrentParameterSnapshot(), 1200);
    for (const auto& panel : bar.panels) shown << panel.text.value_or(QString());
    if (page) shown << ParametersPageText(false).value_or(QString());
    AccountChannelParameters(ch);
    if (const table::ColumnSet* set = table::ColumnSetOf(ChannelType(ch)))
      for (const table::Column& column : set->columns) {
        const QString text = table::CellText(column, ch, 1, table::AnalysisRange());
        shown << text;
        if (bands != nullptr && column.cell == table::Cell::BandMean)
          (*bands)[static_cast<std::size_t>(column.band)] = text;
      }
  }
  return shown;
}

class RecordedFramesTest : public ReportRunsTest {};

TEST_F(RecordedFramesTest, EverySurfaceReadsTheRecordedFramesOnly) {
  const struct {
    const char* name;
    Tail tail;
  } files[] = {
      {"a", Tail::None}, {"b", Tail::GoingOn}, {"c", Tail::Mean}, {"d", Tail::Zeros}, {"e", Tail::Noise}};
  QStringList modes;
  for (const auto& f : files) {
    modes << QStringLiteral("Режим ") + QString::fromLatin1(f.name);
    Write(QString::fromLatin1(f.name) + QStringLiteral(".klv"), UnitRecord(f.tail, modes.back()));
  }
  constexpr std::size_t kFiles = std::size(files);

  // The views of each file while it is the record (the folder protocol
  // opens them one by one): every panel of the bar, the page and the
  // displacement channel's table row, of each channel.
  std::vector<QStringList> views(kFiles);
  std::vector<std::array<QString, 4>> tableBands(kFiles);
  std::size_t file = 0;
  host.onOpen = [&] {
    ASSERT_LT(file, kFiles);
    EXPECT_EQ(RecordedFrameCount(), kRecorded) << files[file].name;
    views[file] = ShownNow(&tableBands[file]);
    ++file;
  };
  RunFolderProtocol(QStringLiteral("a.klv"));
  host.onOpen = nullptr;
  ASSERT_EQ(file, kFiles);
  std::vector<QStringList> protocol(kFiles), pattern(kFiles), wizard(kFiles);
  const QString report = Path(QStringLiteral("Report.xlsx"));
  {
    const QJsonObject cells = openpyxl::Cells(report);
    for (std::size_t i = 0; i < kFiles; ++i) protocol[i] = RowFromB(cells, 3 + 3 * static_cast<int>(i));
  }
  ASSERT_TRUE(QFile::remove(report));

  QTemporaryDir templates;
  const QString templatePath = QDir(templates.path()).filePath(QStringLiteral("Шаблон.xlsx"));
  openpyxl::Run(QString::fromUtf8(kMakeTemplate), QStringList{templatePath} + modes);
  RunTemplateProtocol(QStringLiteral("a.klv"), templatePath);
  ASSERT_EQ(opened.size(), 1);
  {
    const QJsonObject cells = openpyxl::Cells(opened.front());
    for (std::size_t i = 0; i < kFiles; ++i) pattern[i] = RowFromB(cells, 1 + static_cast<int>(i));
  }

  // The wizard: every file, every channel, the parameters offered.
  RunWizard(3);
  ASSERT_EQ(opened, QStringList{report});
  {
    const QJsonObject cells = openpyxl::Cells(report);
    for (std::size_t i = 0; i < kFiles; ++i) wizard[i] = RowFromB(cells, 3 + static_cast<int>(i));
  }

  // Every surface of every file reads as the buffer of the recorded frames
  // alone (file a), the band values among them.
  for (const QStringList* row : {&protocol[0], &pattern[0], &wizard[0]})
    EXPECT_TRUE(row->contains(tableBands[0][2]) && row->contains(tableBands[0][3])) << Lines(*row);
  for (std::size_t i = 1; i < kFiles; ++i) {
    SCOPED_TRACE(files[i].name);
    EXPECT_EQ(Lines(views[i]), Lines(views[0]));
    EXPECT_EQ(Lines(protocol[i]), Lines(protocol[0]));
    EXPECT_EQ(Lines(pattern[i]), Lines(pattern[0]));
    EXPECT_EQ(Lines(wizard[i]), Lines(wizard[0]));
  }

  // And those are the unit's numbers (µm: a code is 1 µm at a sensitivity
  // of 1.25 on range 0), truncated: band 3 the 40th harmonic's swing, band 2
  // that of the 1st and 11th together, band 1 nothing, each within the
  // steady unit's 0.5 % and the truncation's 1 µm.
  double hi = -1e9, lo = 1e9;
  for (int k = 0; k < 2000000; ++k) {
    const double t = kTwoPi * k / 2000000.0;
    const double v = 1000.0 * std::sin(t + 0.3) + 400.0 * std::sin(11.0 * t + 1.0);
    hi = std::max(hi, v);
    lo = std::min(lo, v);
  }
  const double band2 = hi - lo, band3 = 500.0;
  for (std::size_t i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(files[i].name);
    const auto& b = tableBands[i];
    EXPECT_NEAR(b[1].toDouble(), 0.0, 0.005 * band2 + 1.0) << b[1].toStdString();
    EXPECT_NEAR(b[2].toDouble(), band2, 0.005 * band2 + 1.0) << b[2].toStdString();
    EXPECT_NEAR(b[3].toDouble(), band3, 0.005 * band3 + 1.0) << b[3].toStdString();
  }
}

// A view or a selection reaching past the recorded frames (noise there) is
// read as its part inside them.
TEST_F(RecordedFramesTest, AViewOrASelectionPastTheRecordReadsItsPartInsideIt) {
  PathFileData = Write(QStringLiteral("e.klv"), UnitRecord(Tail::Noise, QStringLiteral("Режим e")));
  ASSERT_TRUE(OpenFile());
  ASSERT_EQ(RecordedFrameCount(), kRecorded);
  const struct {
    std::int32_t viewEnd, selectBegin, selectEnd;
  } reaching[] = {
      {kBuffer, 0, 0}, {kBuffer, 2 * kRevolution + 1, kBuffer}, {kRecorded, 2 * kRevolution + 1, kBuffer}};
  for (const auto& r : reaching) {
    SCOPED_TRACE(::testing::Message() << r.viewEnd << " " << r.selectBegin << ".." << r.selectEnd);
    ViewBegin = 1;
    ViewEnd = kRecorded;
    SelectBegin = r.selectBegin;
    SelectEnd = r.selectBegin > 0 ? kRecorded : 0;
    const QStringList inside = ShownNow(nullptr);
    ViewEnd = r.viewEnd;
    SelectEnd = r.selectEnd;
    EXPECT_EQ(Lines(ShownNow(nullptr)), Lines(inside));
  }
}

}  // namespace
