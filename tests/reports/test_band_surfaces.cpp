// The band values and the first harmonic of a vibration-displacement and a
// runout channel, each one sine of known swing at the rotation frequency,
// as every surface shows or writes them: the parameter bar, the parameter
// page, the parameter table, the orbit's first-harmonic ellipse and the
// three protocols (folder, template and wizard). The same numbers
// everywhere, the sine's own where the FFT block holds the whole window,
// and the one mark of no value ("?", never 0 or a blank) where no spectrum
// was taken or the span is too short for a band, with the reason in the
// tool tip; magnitudes
// for a negative coefficient, its phase turned by 180°; the runout's
// offset by one rule on every input range; a statistics channel's values
// on the bar and the page with a coefficient of 0 counted as 1.
#include <QAbstractButton>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "compute/ParameterSnapshot.h"
#include "compute/modAccount.h"
#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "report_runs.h"
#include "reports/frmReport01Files.h"
#include "reports/modReportMaster.h"
#include "reports/modReportPattern.h"
#include "reports/modReportProtokol.h"
#include "signalview/ParameterBar.h"
#include "support/DrawingKit.h"
#include "views/orbit/TraectoriaScene.h"
#include "views/parameters/ParameterTable.h"
#include "views/parameters/ParametersPage.h"

using namespace reporttest;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The two channels compared: vibration displacement (bands 0..3) on
// channel 1 and runout (band 1, its 0-20 Hz level) on channel 4, each the
// "ВБ" channel of an orbit pair.
constexpr std::int32_t kChannels[] = {1, 4};
constexpr std::size_t kDisplacement = 0, kRunout = 1;

// The mark every surface shows for a value that was not measured.
const QString kNone = QStringLiteral("?");

// One channel's numbers as a surface gives them, each as the text of a
// whole number (kNone for a value the surface shows as none); unset where
// the surface does not show that number.
struct Numbers {
  std::array<std::optional<QString>, 4> max, mean;  // bands 0 (overall) .. 3
  std::optional<QString> amplitude, phase;          // the first harmonic
  std::optional<QString> offset, offsetOff;         // a runout's "Смещение", begin point taken or not
};

// The number in a text after its first colon (kNone where the mark of no
// value stands there, "" when it holds neither).
QString NumberIn(const QString& text) {
  if (text.mid(text.indexOf(QLatin1Char(':')) + 1).trimmed().startsWith(kNone)) return kNone;
  static const QRegularExpression digits(QStringLiteral("-?[0-9][0-9\\s\\x{00A0}]*"));
  const QRegularExpressionMatch m = digits.match(text, text.indexOf(QLatin1Char(':')) + 1);
  if (!m.hasMatch()) return QString();
  QString n = m.captured(0);
  n.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}]")));
  return n;
}

// "label: max / mean unit" or "label: mean unit" (a vibration band), or
// "label: max" (a runout band without a mean) as band `band`.
void ReadLevel(const QString& text, bool runout, Numbers& n, std::size_t band) {
  const QStringList parts = text.split(QStringLiteral(" / "));
  const bool both = parts.size() == 2;
  n.mean[band] = both     ? NumberIn(QStringLiteral(":") + parts.last())
                 : runout ? QStringLiteral("0")
                          : NumberIn(text);
  if (runout || both) n.max[band] = both ? NumberIn(parts.first()) : NumberIn(text);
}

// The bar's panels: the levels, then the first harmonic ("1 гарм.: A мкм /
// P° " or "1 гарм.: ?").
void ReadBar(std::size_t kind, bool withMax, Numbers& n) {
  SignalParameterMax = withMax;
  const ParameterBarRun bar = BuildParameterBar(CurrentParameterSnapshot(), 1200);
  SignalParameterMax = false;
  auto text = [&](std::size_t panel) { return bar.panels[panel].text.value_or(QString()); };
  std::size_t panel = 0;
  if (kind == kRunout)
    ReadLevel(text(panel++), true, n, 1);
  else
    for (std::size_t b = 0; b < 4; ++b) ReadLevel(text(panel++), false, n, b);
  const QStringList harmonic = text(panel).split(QStringLiteral(" / "));
  n.amplitude = NumberIn(harmonic.first());
  n.phase = harmonic.size() == 2   ? NumberIn(QStringLiteral(":") + harmonic.last())
            : n.amplitude == kNone ? kNone
                                   : QString();
  if (kind == kRunout) (AccountOffset ? n.offset : n.offsetOff) = NumberIn(text(panel + 1));
}

// The orbit's first harmonic of the active channel: the vertical extent and
// the starting angle of its ellipse, y(θ) = a × cos(φ + 90° + θ) × ky / 2
// about the origin, on a plot fine enough (0.4 µm a pixel) to read them
// back.
void ReadOrbit(Numbers& n) {
  SetChecked(mnuTraectoriaFirstGarmonic, true);
  TraectoriaViewState st;
  st.PlotWidth = st.PlotHeight = 20000;
  st.OriginX = st.OriginY = 10000;
  st.ScaleXY = 4000;
  st.WindowBegin = 1;
  st.WindowEnd = ValidFrameCount();
  const TraectoriaScene scene = BuildTraectoriaScene(st, 0, drawing::PinnedFont());
  ASSERT_TRUE(scene.pairOk);
  ASSERT_EQ(scene.axesOf.yChannel, ActiveChannel);
  if (scene.ellipse.isEmpty()) {  // no first harmonic to draw: read as no value
    n.amplitude = kNone;
    return;
  }
  int top = scene.ellipse[0].y(), bottom = top;
  for (const QPoint& p : scene.ellipse) {
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  n.amplitude = QString::number(std::lround((bottom - top) * scene.micronsPerPixel));
  // θ = 0 and θ = 90° give cos and −sin of the angle (the axis sign sy).
  const double c = (scene.ellipse[0].y() - st.OriginY) * scene.axesOf.sy;
  const double s = -(scene.ellipse[250].y() - st.OriginY) * scene.axesOf.sy;
  const long phase = std::lround(std::atan2(s, c) * 360.0 / kTwoPi - 90.0);
  n.phase = QString::number(((phase % 360) + 360) % 360);
}

// A workbook cell as a whole-number text (a text cell as it stands); ""
// for an empty one.
QString CellNumber(const QJsonObject& cells, const QString& ref) {
  const QJsonValue v = Cell(cells, ref)["v"];
  if (v.isDouble()) return QString::number(std::lround(v.toDouble()));
  return v.toString();
}

// A cell's reference from its column number (1 = A) and row.
QString Ref(int column, int row) {
  QString letters;
  for (int n = column; n > 0; n = (n - 1) / 26)
    letters.prepend(QLatin1Char(static_cast<char>('A' + (n - 1) % 26)));
  return letters + QString::number(row);
}

// The template: for each mode one row of tags; columns 1..12 channel 1's
// means of bands 0..3, their maxima, the first harmonic's amplitude and
// phase, probe 1's; 13..18 channel 4's level, first harmonic, probe 1 and
// offset.
const char* kMakeTemplate = R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
codes = [("Виброперемещение", c) for c in
         ["ОУ/С", "1Гц/С", "30Гц/С", "200Гц/С", "ОУ/М", "1Гц/М", "30Гц/М", "200Гц/М", "А", "Ф", "1А", "1Ф"]]
codes += [("Биение", c) for c in ["ОУ", "А", "Ф", "1А", "1Ф", "См"]]
for row, mode in enumerate(sys.argv[2:], start=1):
    for col, (kind, code) in enumerate(codes, start=1):
        ws.cell(row=row, column=col).comment = Comment(
            "Kelvora/" + mode + "/" + kind + "/ВГП/ВБ/" + code, "x")
wb.save(sys.argv[1])
)PY";

// The first column from which rows 1, 2, ... hold these texts; 0 when none.
int ColumnOf(const QJsonObject& cells, const QStringList& texts, int from = 1) {
  for (int col = from; col <= 300; ++col) {
    bool all = true;
    for (int row = 1; all && row <= texts.size(); ++row)
      all = texts[row - 1].isNull() || Text(cells, Ref(col, row)) == texts[row - 1];
    if (all) return col;
  }
  ADD_FAILURE() << texts.join(QLatin1Char('|')).toStdString();
  return 0;
}

// A phase-marker channel, with a pulse every revolution or none.
Chan Marker(bool pulses) {
  Chan marker;
  marker.type = 3;
  if (pulses) marker.code = Mark;
  return marker;
}

class BandSurfacesTest : public ReportRunsTest {
 protected:
  void SetUp() override {
    ReportRunsTest::SetUp();
    drawing::UsePinnedFont();
  }
};

TEST_F(BandSurfacesTest, EverySurfaceShowsTheSameBandValuesAndFirstHarmonic) {
  // 1,000 Hz, 8,000 frames, a mark every 200 frames (5 Hz; the window 7,601
  // frames from the first mark to the last, stretched onto 8,192 points); a
  // 5 Hz sine of 1,000 codes on channels 1 (displacement) and 4 (runout),
  // "ВБ", and its cosine on their partners 2 and 5, "ЛБ": one whole cycle
  // per revolution, in band 2 and at the first harmonic; channels 1 and 4
  // have their probe 1 there too. The runout channels stand 800 codes off
  // the shaft's begin point, a code of 100 on range 0.
  const struct {
    const char* name;
    int block;
    float ku;
    int swing;  // expected µm peak to peak of the sine; -1 not checked; 0: no spectrum
    int volume = 0;
    int harmonic = -1;   // the first harmonic's, the same; 0: none
    double rated = 5.0;  // the rated rotation frequency, Hz
  } cases[] = {
      {"a", 8192, 1.25f, 2000, 0, 2000},       // the block holds the whole window
      {"b", 1024, 1.25f, 2000, 0, 2000},       // a shorter block: the 5 revolutions it holds
      {"c", 0, 1.25f, 0, 0, 0},                // "Нет": no spectrum, no band value, no harmonic
      {"d", 8192, 0.0f, 2500, 0, 2500},        // a sensitivity of 0 counts as 1
      {"e", 8192, -1.25f, 2000, 0, 2000},      // a negative one: magnitudes, the phase of "a" turned by 180°
      {"f", 8192, 1.25f, 500, 1, 500},         // input range 1: a code is a quarter of range 0's
      {"g", 8192, 1.25f, 125, 2, 125},         // input range 2
      {"h", 128, 1.25f, -1, 0, 0},             // not one revolution within the block: no harmonic
      {"i", 512, 1.25f, 2000, 0, 2000, 4.95},  // two revolutions, the unit 1 % faster than rated
  };
  constexpr int kDc = 800, kBegin = 100;
  QStringList modes;
  for (const auto& c : cases) {
    Rec r;
    r.frames = 8000;
    r.mode = QStringLiteral("Режим ") + QString::fromLatin1(c.name);
    modes << r.mode;
    r.blockSizeFFT = c.block;
    r.ratedHz = c.rated;
    for (const std::int32_t first : kChannels)
      for (const std::int32_t ch : {first, first + 1}) {
        Chan sensor;
        sensor.type = first == 1 ? 1 : 0;
        sensor.ku = c.ku;
        sensor.volume = c.volume;
        sensor.direct = ch == first ? QStringLiteral("ВБ") : QStringLiteral("ЛБ");
        if (ch == first) sensor.probes = {{1, 5.0f}};
        const double shift = ch == first ? 0.3 : 0.3 + kTwoPi / 4.0;
        const int dc = sensor.type == 0 ? kDc : 0;
        if (sensor.type == 0) sensor.ks = kBegin;
        sensor.code = [shift, dc](int f) {
          return dc +
                 static_cast<int>(std::lround(1000.0 * std::sin(kTwoPi * 5.0 * (f - 1) / 1000.0 + shift)));
        };
        r.channels[ch] = sensor;
      }
    r.channels[3] = Marker(true);
    // A statistics channel (type 5) of the case's coefficient: a square wave
    // of 200 codes about 400.
    Chan statistics;
    statistics.ku = c.ku;
    statistics.place = QStringLiteral("Ток");
    statistics.direct = QStringLiteral("-");
    statistics.code = Square(400, 200);
    r.channels[6] = statistics;
    Write(QString::fromLatin1(c.name) + QStringLiteral(".klv"), r);
  }
  constexpr std::size_t kCases = std::size(cases);

  // The probe at the rotation frequency finds the first harmonic's line.
  enum Surface {
    kBar,
    kBarMax,
    kPage,
    kTable,
    kOrbit,
    kProtokol,
    kProtokolProbe,
    kPattern,
    kPatternProbe,
    kMaster,
    kSurfaces
  };
  const char* const kSurfaceNames[] = {
      "bar",      "bar (max)",        "page",  "table", "orbit", "protocol", "protocol (probe)",
      "template", "template (probe)", "wizard"};
  using Shown = std::array<std::array<Numbers, kSurfaces>, std::size(kChannels)>;
  std::vector<Shown> shown(kCases);
  std::vector<std::int32_t> zeroCodes(kCases);  // the runout channel's, where the offset is taken from
  // The statistics channel's zero code, its bar's six numbers and its page's.
  std::vector<std::int32_t> statisticsZero(kCases);
  std::vector<QStringList> statistics(kCases);
  // The displacement channel's band tool tips, on the bar and in the table.
  std::vector<std::array<QString, 4>> barTips(kCases), tableTips(kCases);

  // The views, read while each file is the record (during the folder
  // protocol's run).
  std::size_t file = 0;
  host.onOpen = [&] {
    ASSERT_LT(file, kCases);
    Shown& record = shown[file++];
    for (std::size_t kind = 0; kind < std::size(kChannels); ++kind) {
      auto& s = record[kind];
      ActiveChannel = kChannels[kind];
      AccountParameterSnapshot();
      ReadBar(kind, false, s[kBar]);
      if (kind == kDisplacement) {
        const ParameterBarRun bar = BuildParameterBar(CurrentParameterSnapshot(), 1200);
        for (std::size_t b = 1; b <= 3; ++b) barTips[file - 1][b] = bar.panels[b].toolTip.value_or(QString());
      }
      AccountOffset = false;
      ReadBar(kind, true, s[kBarMax]);
      AccountOffset = true;
      ASSERT_TRUE(AccountPageValues(true));
      ReadLevel(QStringLiteral(":") + ParametersPageText(false).value_or(QString()), kind == kRunout,
                s[kPage], kind == kRunout ? 1 : 0);
      AccountChannelParameters(ActiveChannel);
      for (const table::Column& column : table::ColumnSetOf(ChannelType(ActiveChannel))->columns) {
        const QString text = table::CellText(column, ActiveChannel, 1, table::AnalysisRange());
        if (column.cell == table::Cell::BandMean) {
          s[kTable].mean[static_cast<std::size_t>(column.band)] = text;
          tableTips[file - 1][static_cast<std::size_t>(column.band)] = table::CellTip(column, ActiveChannel);
        }
        if (column.cell == table::Cell::RunoutBand) ReadLevel(QStringLiteral(":") + text, true, s[kTable], 1);
        if (column.cell == table::Cell::HarmonicAmplitude) s[kTable].amplitude = text;
        if (column.cell == table::Cell::HarmonicPhase) s[kTable].phase = text;
        if (column.cell == table::Cell::RunoutOffset) {
          s[kTable].offset = text;
          AccountOffset = false;
          s[kTable].offsetOff = table::CellText(column, ActiveChannel, 1, table::AnalysisRange());
          AccountOffset = true;
        }
      }
      if (kind == kRunout) zeroCodes[file - 1] = ChannelZeroCode(ActiveChannel);
      ReadOrbit(s[kOrbit]);
    }
    ActiveChannel = 6;
    DimensionDivider = 1;
    NameValScaleY = QStringLiteral("мВ");
    AccountParameterSnapshot();
    const ParameterBarRun bar = BuildParameterBar(CurrentParameterSnapshot(), 1200);
    QStringList& numbers = statistics[file - 1];
    for (std::size_t p = 0; p < 6; ++p) numbers << NumberIn(bar.panels[p].text.value_or(QString()));
    ASSERT_TRUE(AccountPageValues(true));
    numbers << NumberIn(QStringLiteral(":") + ParametersPageText(false).value_or(QString()));
    statisticsZero[file - 1] = ChannelZeroCode(6);
  };
  RunFolderProtocol(QStringLiteral("a.klv"));
  host.onOpen = nullptr;
  ASSERT_EQ(file, kCases);
  const QString report = Path(QStringLiteral("Report.xlsx"));
  ASSERT_TRUE(QFileInfo::exists(report));
  {
    // Three rows a file, the values in the last: channel 1's bands in C..F
    // and its probe 1 in G ("amplitude/phase"), channel 4's level and first
    // harmonic after its place, type and direction.
    const QJsonObject cells = openpyxl::Cells(report);
    const int r =
        ColumnOf(cells, {QStringLiteral("ВГП"), QStringLiteral("Биение"), QStringLiteral("ВБ")}) + 1;
    EXPECT_EQ(Text(cells, Ref(r, 2)), QStringLiteral("0-20Гц"));
    EXPECT_EQ(Text(cells, Ref(r + 2, 2)), QStringLiteral("1 гарм.(Ф)"));
    EXPECT_TRUE(Text(cells, "G2").endsWith(QStringLiteral(" Гц")));
    for (std::size_t i = 0; i < kCases; ++i) {
      const int row = 3 + 3 * static_cast<int>(i);
      Numbers& displacement = shown[i][kDisplacement][kProtokol];
      for (std::size_t b = 0; b < 4; ++b)
        displacement.mean[b] = CellNumber(cells, Ref(3 + static_cast<int>(b), row));
      const QStringList probe = CellNumber(cells, Ref(7, row)).split(QLatin1Char('/'));
      shown[i][kDisplacement][kProtokolProbe].amplitude = probe.first();
      shown[i][kDisplacement][kProtokolProbe].phase = probe.size() == 2        ? probe.last()
                                                      : probe.first() == kNone ? kNone
                                                                               : QString();
      Numbers& runout = shown[i][kRunout][kProtokol];
      ReadLevel(QStringLiteral(":") + CellNumber(cells, Ref(r, row)), true, runout, 1);
      runout.amplitude = CellNumber(cells, Ref(r + 1, row));
      runout.phase = CellNumber(cells, Ref(r + 2, row));
      runout.offset = CellNumber(cells, Ref(r + 3, row));
    }
  }
  ASSERT_TRUE(QFile::remove(report));

  // The template protocol, the begin point not taken: one row of tags per
  // record's mode.
  AccountOffset = false;
  QTemporaryDir templates;
  const QString templatePath = QDir(templates.path()).filePath(QStringLiteral("Шаблон.xlsx"));
  openpyxl::Run(QString::fromUtf8(kMakeTemplate), QStringList{templatePath} + modes);
  RunTemplateProtocol(QStringLiteral("a.klv"), templatePath);
  ASSERT_EQ(opened.size(), 1);
  {
    const QJsonObject cells = openpyxl::Cells(opened.front());
    for (std::size_t i = 0; i < kCases; ++i) {
      const int row = 1 + static_cast<int>(i);
      Numbers& displacement = shown[i][kDisplacement][kPattern];
      for (std::size_t b = 0; b < 4; ++b) {
        displacement.mean[b] = CellNumber(cells, Ref(1 + static_cast<int>(b), row));
        displacement.max[b] = CellNumber(cells, Ref(5 + static_cast<int>(b), row));
      }
      displacement.amplitude = CellNumber(cells, Ref(9, row));
      displacement.phase = CellNumber(cells, Ref(10, row));
      shown[i][kDisplacement][kPatternProbe].amplitude = CellNumber(cells, Ref(11, row));
      shown[i][kDisplacement][kPatternProbe].phase = CellNumber(cells, Ref(12, row));
      Numbers& runout = shown[i][kRunout][kPattern];
      ReadLevel(QStringLiteral(":") + CellNumber(cells, Ref(13, row)), true, runout, 1);
      runout.amplitude = CellNumber(cells, Ref(14, row));
      runout.phase = CellNumber(cells, Ref(15, row));
      shown[i][kRunout][kPatternProbe].amplitude = CellNumber(cells, Ref(16, row));
      shown[i][kRunout][kPatternProbe].phase = CellNumber(cells, Ref(17, row));
      runout.offsetOff = CellNumber(cells, Ref(18, row));
    }
  }
  AccountOffset = true;

  // The wizard protocol: every file, every channel, the parameters offered.
  RunWizard(6);
  ASSERT_EQ(opened, QStringList{report});
  {
    const QJsonObject cells = openpyxl::Cells(report);
    const QString displacement = QStringLiteral("ВГП - Виброперемещение - ВБ");
    const QString runout = QStringLiteral("ВГП - Биение - ВБ");
    const char* const kBands[] = {"ОУ", "0-1 Гц", "1-30 Гц", "30-200 Гц"};
    for (std::size_t i = 0; i < kCases; ++i) {
      const int row = 3 + static_cast<int>(i);
      // Row 1 holds an entry's caption over its first column, row 2 the
      // parameter names.
      auto at = [&](const QString& caption, const char* name) {
        const int first = ColumnOf(cells, {caption});
        return CellNumber(cells, Ref(ColumnOf(cells, {QString(), QString::fromUtf8(name)}, first), row));
      };
      Numbers& d = shown[i][kDisplacement][kMaster];
      for (std::size_t b = 0; b < 4; ++b) {
        d.max[b] = at(displacement, (std::string(kBands[b]) + " (макс.)").c_str());
        d.mean[b] = at(displacement, (std::string(kBands[b]) + " (сред.)").c_str());
      }
      Numbers& r = shown[i][kRunout][kMaster];
      ReadLevel(QStringLiteral(":") + at(runout, "0-20 Гц"), true, r, 1);
      r.amplitude = at(runout, "1 гармоника (Амплитуда)");
      r.phase = at(runout, "1 гармоника (Фаза)");
      r.offset = at(runout, "Смещение");
    }
  }

  for (std::size_t i = 0; i < kCases; ++i)
    for (std::size_t kind = 0; kind < std::size(kChannels); ++kind) {
      const auto& c = cases[i];
      SCOPED_TRACE(std::string(c.name) + (kind == kRunout ? ", runout" : ", displacement"));
      // The template protocol writes every number: the others agree with
      // it (the orbit's ellipse within its drawing's pixel, 0.4 µm, and a
      // degree).
      const Numbers& all = shown[i][kind][kPattern];
      for (int s = 0; s < kSurfaces; ++s) {
        const Numbers& n = shown[i][kind][static_cast<std::size_t>(s)];
        const double tolerance = s == kOrbit ? 1.0 : 0.0;
        auto agree = [&](const std::optional<QString>& got, const std::optional<QString>& want, bool degrees,
                         const std::string& what) {
          if (!got) return;  // the surface does not show it
          SCOPED_TRACE(std::string(kSurfaceNames[s]) + ", " + what);
          ASSERT_TRUE(want);
          if (tolerance == 0.0 || got->isEmpty() || want->isEmpty() || *got == kNone || *want == kNone) {
            EXPECT_EQ(*got, *want);
            return;
          }
          const double d = got->toDouble() - want->toDouble();
          EXPECT_NEAR(degrees ? std::remainder(d, 360.0) : d, 0.0, tolerance) << got->toStdString();
        };
        for (std::size_t b = 0; b < 4; ++b) {
          agree(n.mean[b], all.mean[b], false, "band " + std::to_string(b) + " mean");
          agree(n.max[b], all.max[b], false, "band " + std::to_string(b) + " max");
        }
        agree(n.amplitude, all.amplitude, false, "1st harmonic");
        agree(n.phase, all.phase, true, "phase");
      }

      // And the sine's own numbers: the first harmonic is the swing at the
      // rotation frequency, or none without a spectrum.
      ASSERT_TRUE(all.amplitude && all.phase);
      if (c.harmonic == 0) {
        EXPECT_EQ(*all.amplitude, kNone);
        EXPECT_EQ(*all.phase, kNone);
      } else if (c.harmonic > 0) {
        EXPECT_NEAR(all.amplitude->toDouble(), c.harmonic, 0.02 * c.harmonic);
      }
      const int swing = c.swing > 0 ? c.swing : 2000;
      if (kind == kRunout) {
        // Measured on the signal itself, with a spectrum or without.
        ASSERT_TRUE(all.max[1] && all.mean[1]);
        EXPECT_NEAR(all.max[1]->toDouble(), swing, 0.01 * swing);
        EXPECT_NEAR(all.mean[1]->toDouble(), swing, 0.01 * swing);
        // The offset from the zero code (the mean code, 800), brought to
        // range 0 before the begin point is taken off: (z / 4^range − 100) ×
        // 1.25 / Ku rounded down, without the begin point z / 4^range × 1.25
        // / Ku; a coefficient of 0 as 1.
        const double z = zeroCodes[i], ku = c.ku != 0.0f ? c.ku : 1.0, g = std::pow(4.0, c.volume);
        EXPECT_NEAR(z, kDc, 1.0);
        const QString on = QString::number(std::floor((z / g - kBegin) * 1.25 / ku));
        const QString off = QString::number(std::floor(z / g * 1.25 / ku));
        int offsets = 0;
        for (int s = 0; s < kSurfaces; ++s) {
          const Numbers& n = shown[i][kind][static_cast<std::size_t>(s)];
          if (n.offset) {
            EXPECT_EQ(*n.offset, on) << kSurfaceNames[s] << ", z " << z;
          }
          if (n.offsetOff) {
            EXPECT_EQ(*n.offsetOff, off) << kSurfaceNames[s] << ", z " << z;
          }
          offsets += (n.offset ? 1 : 0) + (n.offsetOff ? 1 : 0);
        }
        EXPECT_EQ(offsets, 7);  // bar, table, protocol and wizard with it; bar, table and template without
        continue;
      }
      for (std::size_t b = 0; b < 4; ++b) ASSERT_TRUE(all.max[b] && all.mean[b]) << b;
      // A band without a value says why in its tool tip, on the bar and in
      // the table: no spectrum ("c"; the 8-s record is longer than any band
      // needs); a band with a value has its own tip.
      for (std::size_t b = 1; b <= 3; ++b) {
        const bool none = *all.mean[b] == kNone;
        EXPECT_EQ(none, c.swing == 0) << "band " << b;
        const QString why = QStringLiteral("спектр не вычислен");
        for (const QString& tip : {barTips[i][b], tableTips[i][b]}) {
          EXPECT_EQ(tip.startsWith(QStringLiteral("Нет значения: ")), none)
              << "band " << b << ": " << tip.toStdString();
          if (none) {
            EXPECT_TRUE(tip.contains(why)) << "band " << b << ": " << tip.toStdString();
          }
        }
      }
      EXPECT_NEAR(all.mean[0]->toDouble(), swing, 0.01 * swing);
      EXPECT_NEAR(all.max[0]->toDouble(), swing, 0.01 * swing);
      if (c.swing == 0) {
        // No spectrum: the bands have no value, the overall level its own.
        for (std::size_t b = 1; b <= 3; ++b) {
          EXPECT_EQ(*all.mean[b], kNone) << "band " << b;
          EXPECT_EQ(*all.max[b], kNone) << "band " << b;
        }
        continue;
      }
      // Whatever the FFT block, the bands read every frame of the view: the
      // 5-Hz sine in band 2, under 1 % of it in the others.
      EXPECT_LT(all.max[1]->toDouble(), 0.01 * swing + 1.0);
      EXPECT_LT(all.max[3]->toDouble(), 0.01 * swing + 1.0);
      const double band2 = all.mean[2]->toDouble();
      EXPECT_GT(band2, all.mean[1]->toDouble());
      EXPECT_GT(band2, all.mean[3]->toDouble());
      EXPECT_NEAR(band2, swing, 0.02 * swing);
      EXPECT_NEAR(all.max[2]->toDouble(), swing, 0.02 * swing);
    }

  // The statistics channel, every value with a coefficient of 0 counted as
  // 1 and a negative one's RMS a size: the bar's first, largest, mean, RMS,
  // smallest and last values and the page's (the last), each rounded down,
  // of the square wave less the zero code (its mean, within a code of 400).
  for (std::size_t i = 0; i < kCases; ++i) {
    SCOPED_TRACE(cases[i].name);
    const double z = statisticsZero[i], ku = cases[i].ku != 0.0f ? cases[i].ku : 1.0;
    EXPECT_NEAR(z, 400, 1);
    auto value = [&](double d) { return d * 1.25 / ku; };
    auto text = [](double v) { return QString::number(std::floor(v) + 0.0); };
    const double high = value(600 - z), low = value(200 - z);
    const QStringList want = {text(high),
                              text(std::max(high, low)),
                              text(value(400 - z)),
                              text(std::hypot(600 - z, 200 - z) / std::sqrt(2.0) * 1.25 / std::fabs(ku)),
                              text(std::min(high, low)),
                              text(low),
                              text(low)};
    EXPECT_EQ(statistics[i], want) << statistics[i].join(u' ').toStdString();
  }

  // A negative coefficient turns the first harmonic's phase by 180° ("e"
  // against "a").
  for (std::size_t kind = 0; kind < std::size(kChannels); ++kind) {
    const std::optional<QString>& positive = shown[0][kind][kPattern].phase;
    const std::optional<QString>& negative = shown[4][kind][kPattern].phase;
    ASSERT_TRUE(positive && negative && !positive->isEmpty() && !negative->isEmpty()) << kind;
    EXPECT_NEAR(std::remainder(negative->toDouble() - positive->toDouble() - 180.0, 360.0), 0.0, 1.0)
        << positive->toStdString() << " " << negative->toStdString();
  }
}

TEST_F(BandSurfacesTest, VelocityAndAccelerationRowsCarryNoBandOfAnotherChannel) {
  // 1,000 Hz, 4,000 frames: channel 1 a displacement channel with a 5 Hz
  // and a 50 Hz tone (values in bands 2 and 3), then channel 2 a velocity
  // and channel 4 an acceleration channel, each a 5 Hz sine of 999 codes
  // (a swing of 1,998 codes, 1 µm a code at Ku 1.25). The library gives
  // them their overall level only: the velocity as the RMS of a sine of
  // that swing, trunc(1998 x 0.5 x 0.707) = 706, the acceleration as its
  // amplitude, 999, per revolution and over the window alike. Their bands
  // are no value on every surface, never the displacement channel's.
  const struct {
    const char* name;
    bool marks;
  } cases[] = {{"v1", true}, {"v2", false}};
  constexpr std::int32_t kVelocity = 2, kAcceleration = 4;
  const std::array<QString, 4> kLevels[] = {{QStringLiteral("706"), kNone, kNone, kNone},
                                            {QStringLiteral("999"), kNone, kNone, kNone}};
  QStringList modes;
  for (const auto& c : cases) {
    Rec r;
    r.mode = QStringLiteral("Режим ") + QString::fromLatin1(c.name);
    modes << r.mode;
    Chan displacement;
    displacement.type = 1;
    displacement.code = [](int f) {
      const double t = (f - 1) / 1000.0;
      return static_cast<int>(
          std::lround(999.0 * std::sin(kTwoPi * 5.0 * t) + 500.0 * std::sin(kTwoPi * 50.0 * t)));
    };
    r.channels[1] = displacement;
    for (const auto& [ch, type] : {std::pair{kVelocity, 14}, std::pair{kAcceleration, 15}}) {
      Chan sensor;
      sensor.type = type;
      sensor.code = [](int f) {
        return static_cast<int>(std::lround(999.0 * std::sin(kTwoPi * 5.0 * (f - 1) / 1000.0)));
      };
      r.channels[ch] = sensor;
    }
    r.channels[3] = Marker(c.marks);  // without pulses: no revolutions
    Write(QString::fromLatin1(c.name) + QStringLiteral(".klv"), r);
  }

  // Per file, per channel (velocity, acceleration), per surface: bands 0..3
  // as texts ("" for no value), the means and, where shown, the maxima.
  enum Surface { kBar, kPage, kTable, kProtokol, kPattern, kMaster, kSurfaces };
  const char* const kSurfaceNames[] = {"bar", "page", "table", "protocol", "template", "wizard"};
  using Shown = std::array<std::array<Numbers, kSurfaces>, 2>;
  std::vector<Shown> shown(std::size(cases));
  const std::int32_t kRows[] = {kVelocity, kAcceleration};

  // The views while each file is the record (during the folder protocol's
  // run), each row computed right after the displacement channel.
  std::size_t file = 0;
  host.onOpen = [&] {
    ASSERT_LT(file, std::size(cases));
    Shown& record = shown[file++];
    for (std::size_t row = 0; row < 2; ++row) {
      auto& n = record[row];
      const std::int32_t ch = kRows[row];
      ActiveChannel = 1;
      AccountParameterSnapshot();
      ActiveChannel = ch;
      AccountParameterSnapshot();
      ReadLevel(BuildParameterBar(CurrentParameterSnapshot(), 1200).panels[0].text.value_or(QString()), false,
                n[kBar], 0);
      AccountChannelParameters(1);
      ASSERT_TRUE(AccountPageValues(true));
      ReadLevel(QStringLiteral(":") + ParametersPageText(false).value_or(QString()), false, n[kPage], 0);
      AccountChannelParameters(1);
      AccountChannelParameters(ch);
      for (const table::Column& column : table::ColumnSetOf(ChannelType(ch))->columns)
        if (column.cell == table::Cell::BandMean)
          n[kTable].mean[static_cast<std::size_t>(column.band)] =
              table::CellText(column, ch, 1, table::AnalysisRange());
    }
  };
  RunFolderProtocol(QStringLiteral("v1.klv"));
  host.onOpen = nullptr;
  ASSERT_EQ(file, std::size(cases));
  const QString report = Path(QStringLiteral("Report.xlsx"));
  ASSERT_TRUE(QFileInfo::exists(report));
  const QString kTypes[] = {QStringLiteral("Виброскорость"), QStringLiteral("Виброускорение")};
  {
    // Three rows a file, the values in the last, the four bands after the
    // column of the channel's place, type and direction.
    const QJsonObject cells = openpyxl::Cells(report);
    for (std::size_t row = 0; row < 2; ++row) {
      const int col = ColumnOf(cells, {QStringLiteral("ВГП"), kTypes[row], QStringLiteral("ВБ")}) + 1;
      for (std::size_t i = 0; i < std::size(cases); ++i)
        for (std::size_t b = 0; b < 4; ++b)
          shown[i][row][kProtokol].mean[b] =
              CellNumber(cells, Ref(col + static_cast<int>(b), 3 + 3 * static_cast<int>(i)));
    }
  }
  ASSERT_TRUE(QFile::remove(report));

  // The template protocol: one row of tags per mode, the velocity's means
  // and maxima of bands 0..3 in columns 1..8, the acceleration's in 9..16.
  QTemporaryDir templates;
  const QString templatePath = QDir(templates.path()).filePath(QStringLiteral("Шаблон.xlsx"));
  openpyxl::Run(QStringLiteral(R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
codes = [(kind, c) for kind in ["Виброскорость", "Виброускорение"] for c in
         ["ОУ/С", "1Гц/С", "30Гц/С", "200Гц/С", "ОУ/М", "1Гц/М", "30Гц/М", "200Гц/М"]]
for row, mode in enumerate(sys.argv[2:], start=1):
    for col, (kind, code) in enumerate(codes, start=1):
        ws.cell(row=row, column=col).comment = Comment("Kelvora/" + mode + "/" + kind + "/ВГП/ВБ/" + code, "x")
wb.save(sys.argv[1])
)PY"),
                QStringList{templatePath} + modes);
  RunTemplateProtocol(QStringLiteral("v1.klv"), templatePath);
  ASSERT_EQ(opened.size(), 1);
  {
    const QJsonObject cells = openpyxl::Cells(opened.front());
    for (std::size_t i = 0; i < std::size(cases); ++i)
      for (std::size_t row = 0; row < 2; ++row)
        for (std::size_t b = 0; b < 4; ++b) {
          const int col = 1 + 8 * static_cast<int>(row) + static_cast<int>(b);
          shown[i][row][kPattern].mean[b] = CellNumber(cells, Ref(col, 1 + static_cast<int>(i)));
          shown[i][row][kPattern].max[b] = CellNumber(cells, Ref(col + 4, 1 + static_cast<int>(i)));
        }
  }

  // The wizard protocol: every file, every channel, the parameters offered.
  RunWizard(4);
  ASSERT_EQ(opened, QStringList{report});
  {
    const QJsonObject cells = openpyxl::Cells(report);
    const char* const kBands[] = {"ОУ", "0-1 Гц", "1-30 Гц", "30-200 Гц"};
    for (std::size_t i = 0; i < std::size(cases); ++i)
      for (std::size_t row = 0; row < 2; ++row) {
        const int first = ColumnOf(cells, {QStringLiteral("ВГП - ") + kTypes[row] + QStringLiteral(" - ВБ")});
        auto at = [&](const std::string& name) {
          return CellNumber(cells, Ref(ColumnOf(cells, {QString(), QString::fromStdString(name)}, first),
                                       3 + static_cast<int>(i)));
        };
        for (std::size_t b = 0; b < 4; ++b) {
          shown[i][row][kMaster].max[b] = at(std::string(kBands[b]) + " (макс.)");
          shown[i][row][kMaster].mean[b] = at(std::string(kBands[b]) + " (сред.)");
        }
      }
  }

  for (std::size_t i = 0; i < std::size(cases); ++i)
    for (std::size_t row = 0; row < 2; ++row)
      for (int s = 0; s < kSurfaces; ++s) {
        SCOPED_TRACE(std::string(cases[i].name) + ", " + kTypes[row].toStdString() + ", " + kSurfaceNames[s]);
        const Numbers& n = shown[i][row][static_cast<std::size_t>(s)];
        for (std::size_t b = 0; b < 4; ++b) {
          const QString& want = kLevels[row][b];
          if (n.mean[b]) {
            EXPECT_EQ(*n.mean[b], want) << "band " << b << " mean";
          }
          if (n.max[b]) {
            EXPECT_EQ(*n.max[b], want) << "band " << b << " max";
          }
        }
        EXPECT_TRUE(n.mean[0]) << "the overall level is shown";
      }
}

TEST_F(BandSurfacesTest, EverySurfaceAnalysesTheSameFramesOfASelection) {
  // 1,000 Hz, 4,000 frames, a mark every 200 frames: channels 1 ("ВБ") and
  // 2 ("ЛБ") a 5 Hz sine and cosine of 400 codes up to frame 2,000 and of
  // 800 codes after it (swings of 800 and 1,600 µm, one cycle a
  // revolution); channel 4 a displacement-type statistics channel whose
  // code is its frame number. A selection is analysed over its part inside
  // the view; one with no frame in the view is no selection, the view is
  // analysed. A view with no frame of the record has no value anywhere.
  Rec r;
  for (const std::int32_t ch : {1, 2}) {
    Chan sensor;
    sensor.type = 1;
    sensor.direct = ch == 1 ? QStringLiteral("ВБ") : QStringLiteral("ЛБ");
    const double shift = ch == 1 ? 0.3 : 0.3 + kTwoPi / 4.0;
    sensor.code = [shift](int f) {
      const double a = f <= 2000 ? 400.0 : 800.0;
      return static_cast<int>(std::lround(a * std::sin(kTwoPi * 5.0 * (f - 1) / 1000.0 + shift)));
    };
    r.channels[ch] = sensor;
  }
  r.channels[3] = Marker(true);
  Chan ramp;
  ramp.type = 8;
  ramp.code = [](int f) { return f; };
  r.channels[4] = ramp;
  Chan runout;
  runout.type = 0;
  runout.code = r.channels[1].code;
  r.channels[5] = runout;
  Write(QStringLiteral("s.klv"), r);
  ASSERT_TRUE(LoadReportFile(Path(QStringLiteral("s.klv"))));

  const struct {
    const char* what;
    std::int32_t viewBegin, viewEnd, selectBegin, selectEnd;
    std::int32_t begin, end;  // the frames analysed
    int swing;                // µm peak to peak there; 0: no value
  } cases[] = {
      {"before the view", 2001, 4000, 201, 1201, 2001, 4000, 1600},
      {"after the view", 1, 2000, 2401, 3401, 1, 2000, 800},
      {"across the view's start", 2001, 4000, 1501, 3001, 2001, 3001, 1600},
      {"across the view's end", 1, 2000, 1001, 2601, 1001, 2000, 800},
      {"from the view's first frame", 2001, 4000, 2001, 3001, 2001, 3001, 1600},
      {"no selection", 1, 2000, 0, 0, 1, 2000, 800},
      {"a view past the record", 4001, 4400, 0, 0, 4001, 4400, 0},
  };
  // The page as the active channel's own recomputation (after a drag, a
  // zoom or a scroll) has it drawn, the signal view's bar hidden: first in
  // each case, so that the data model holds the case before's results.
  QObject pageWindow;
  QString drawnPage;
  RegisterViewHook(ViewHook::ParametersOutData, &pageWindow, [&](int flags) {
    if (AccountPageValues((flags & 1) != 0)) drawnPage = ParametersPageText(false).value_or(QString());
  });
  SetChecked(mnuSignalStatusBarParameter, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ViewBegin = c.viewBegin;
    ViewEnd = c.viewEnd;
    SelectBegin = c.selectBegin;
    SelectEnd = c.selectEnd;
    enum Surface { kBar, kPage, kPageDrawn, kTable, kOrbit, kSurfaces };
    const char* const kSurfaceNames[] = {"bar", "page", "page (active channel redrawn)", "table", "orbit"};
    std::array<Numbers, kSurfaces> n;
    ActiveChannel = 1;
    ViewParametersLoaded = true;
    AccountActiveChannel();
    ViewParametersLoaded = false;
    ReadLevel(QStringLiteral(":") + drawnPage, false, n[kPageDrawn], 0);
    AccountParameterSnapshot();
    ReadBar(kDisplacement, false, n[kBar]);
    ASSERT_TRUE(AccountPageValues(true));
    ReadLevel(QStringLiteral(":") + ParametersPageText(false).value_or(QString()), false, n[kPage], 0);
    AccountChannelParameters(1);
    for (const table::Column& column : table::ColumnSetOf(1)->columns) {
      const QString text = table::CellText(column, 1, 1, table::AnalysisRange());
      if (column.cell == table::Cell::BandMean) n[kTable].mean[static_cast<std::size_t>(column.band)] = text;
      if (column.cell == table::Cell::HarmonicAmplitude) n[kTable].amplitude = text;
    }
    ReadOrbit(n[kOrbit]);
    for (int s = 0; s < kSurfaces; ++s) {
      SCOPED_TRACE(kSurfaceNames[s]);
      // The overall level, the band that holds the tone and the first
      // harmonic: the swing of the frames analysed, or no value.
      for (const auto& [value, tolerance] :
           {std::pair{n[s].mean[0], 0.01}, std::pair{n[s].amplitude, 0.02}}) {
        if (!value) continue;  // not shown here
        if (c.swing == 0)
          EXPECT_EQ(*value, kNone);
        else
          EXPECT_NEAR(value->toDouble(), c.swing, tolerance * c.swing) << value->toStdString();
      }
      // Band 2 reads every frame analysed (the 4-s record holds the second
      // it needs): the tone's swing there, the record around them its
      // context; no value without a frame.
      if (n[s].mean[2]) {
        if (c.swing == 0)
          EXPECT_EQ(*n[s].mean[2], kNone);
        else
          EXPECT_NEAR(n[s].mean[2]->toDouble(), c.swing, 0.05 * c.swing) << n[s].mean[2]->toStdString();
      }
    }
    if (c.swing == 0) {
      // A runout channel's level has no value either.
      ActiveChannel = 5;
      AccountParameterSnapshot();
      Numbers bar;
      ReadBar(kRunout, false, bar);
      EXPECT_EQ(bar.max[1], kNone);
      EXPECT_EQ(BuildParameterBar(CurrentParameterSnapshot(), 1200).panels[0].toolTip,
                QStringLiteral("Нет значения: в окне анализа нет кадров записи"));
      // Nor the spread of its revolutions.
      EXPECT_EQ(BuildParameterBar(CurrentParameterSnapshot(), 1200).panels[3].text, QStringLiteral("СКО: ?"));
      ASSERT_TRUE(AccountPageValues(true));
      EXPECT_EQ(ParametersPageText(false), kNone);
      AccountChannelParameters(5);
      for (const table::Column& column : table::ColumnSetOf(0)->columns)
        if (column.cell == table::Cell::RunoutBand || column.cell == table::Cell::Sko) {
          EXPECT_EQ(table::CellText(column, 5, 1, table::AnalysisRange()), kNone)
              << column.header.toStdString();
        }
      continue;
    }
    // The statistics of the same frames: the codes at their ends, the
    // largest and smallest (the code is the frame number, 1 µm a code).
    ActiveChannel = 4;
    AccountParameterSnapshot();
    const ParameterSnapshot& st = CurrentParameterSnapshot();
    EXPECT_EQ(st.window.begin, c.begin);
    EXPECT_EQ(st.window.end, c.end);
    EXPECT_EQ(st.firstCode, c.begin);
    EXPECT_EQ(st.lastCode, c.end);
    EXPECT_FLOAT_EQ(st.valueMin, static_cast<float>(c.begin));
    EXPECT_FLOAT_EQ(st.valueMax, static_cast<float>(c.end));
  }
  UnregisterViewHooksOf(&pageWindow);
}

TEST_F(BandSurfacesTest, AfterAReportTheSharedResultsAreTheActiveChannels) {
  // 1,000 Hz, 8,000 frames, a mark every 200 frames: the active channel 5
  // (the file's) a 5 Hz sine of 800 codes, 1 µm a code (a swing of 1,600
  // µm, one cycle a revolution), and after it channel 7 a 40 Hz sine, the
  // last channel every report computes. After each report the spectrum,
  // the band values and the first harmonic that the windows read (the
  // spectrum's cross-hair and probes, the page as it is drawn again) are
  // the active channel's.
  Rec r;
  r.frames = 8000;  // 7.6 s of revolutions: long enough for every band
  r.blockSizeFFT = 8192;
  Chan active;
  active.type = 1;
  active.direct = QStringLiteral("ЛБ");
  active.code = [](int f) {
    return static_cast<int>(std::lround(800.0 * std::sin(kTwoPi * 5.0 * (f - 1) / 1000.0)));
  };
  r.channels[5] = active;
  Chan last;
  last.type = 1;
  last.code = [](int f) {
    return static_cast<int>(std::lround(800.0 * std::sin(kTwoPi * 40.0 * (f - 1) / 1000.0)));
  };
  r.channels[7] = last;
  r.channels[3] = Marker(true);
  Write(QStringLiteral("r.klv"), r);
  QTemporaryDir templates;
  const QString templatePath = QDir(templates.path()).filePath(QStringLiteral("Шаблон.xlsx"));
  openpyxl::Run(QString::fromUtf8(kMakeTemplate), QStringList{templatePath, r.mode});

  const char* const kReports[] = {"protocol", "template", "wizard"};
  for (const char* report : kReports) {
    SCOPED_TRACE(report);
    const std::string name = report;
    if (name == "protocol") {
      RunFolderProtocol(QStringLiteral("r.klv"));
    } else if (name == "template") {
      RunTemplateProtocol(QStringLiteral("r.klv"), templatePath);
    } else {
      RunWizard(3);
    }
    QFile::remove(Path(QStringLiteral("Report.xlsx")));
    ASSERT_EQ(ActiveChannel, 5);
    int peak = 1;
    for (int k = 1; k < SpectrLinesN; ++k)
      if (SpectrAmp(k) > SpectrAmp(peak)) peak = k;
    EXPECT_NEAR(peak * StepDesc, 5.0, StepDesc);
    EXPECT_NEAR(ProbeAmp(0), 1600.0, 32.0);
    EXPECT_NEAR(VolumeFieldMean(0), 1600, 16);
    EXPECT_NEAR(VolumeFieldMean(2), 1600, 32);
  }
}

}  // namespace
