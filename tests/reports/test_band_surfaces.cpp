// The band values and the first harmonic of a vibration-displacement and a
// runout channel, each one sine of known swing at the rotation frequency,
// as every surface shows or writes them: the parameter bar, the parameter
// page, the parameter table, the orbit's first-harmonic ellipse and the
// three protocols (folder, template and wizard). The same numbers
// everywhere, the sine's own where the FFT block holds the whole window,
// and no value at all (never 0) where no spectrum was taken.
#include <QAbstractButton>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "core/ParameterSnapshot.h"
#include "core/modAccount.h"
#include "report_fixture.h"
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

// One channel's numbers as a surface gives them, each as the text of a
// whole number ("" for a value the surface shows as none); unset where the
// surface does not show that number.
struct Numbers {
  std::array<std::optional<QString>, 4> max, mean;  // bands 0 (overall) .. 3
  std::optional<QString> amplitude, phase;          // the first harmonic
};

// The number in a text after its first colon ("" when it holds none).
QString NumberIn(const QString& text) {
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
  n.phase = harmonic.size() == 2 ? NumberIn(QStringLiteral(":") + harmonic.last()) : QString();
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
  if (scene.ellipse.isEmpty()) {  // no first harmonic to draw
    n.amplitude = QString();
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
// phase, probe 1's; 13..17 channel 4's level, first harmonic and probe 1.
const char* kMakeTemplate = R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
codes = [("Виброперемещение", c) for c in
         ["ОУ/С", "1Гц/С", "30Гц/С", "200Гц/С", "ОУ/М", "1Гц/М", "30Гц/М", "200Гц/М", "А", "Ф", "1А", "1Ф"]]
codes += [("Биение", c) for c in ["ОУ", "А", "Ф", "1А", "1Ф"]]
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

class BandSurfacesTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    drawing::UsePinnedFont();
  }
  static void Click(QDialog* d, const char* name) {
    auto* b = d->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }
};

TEST_F(BandSurfacesTest, EverySurfaceShowsTheSameBandValuesAndFirstHarmonic) {
  // 1,000 Hz, 4,000 frames, a mark every 200 frames (5 Hz; the window 3,601
  // frames from the first mark to the last, stretched onto 4,096 points); a
  // 5 Hz sine of 1,000 codes on channels 1 (displacement) and 4 (runout),
  // "ВБ", and its cosine on their partners 2 and 5, "ЛБ": one whole cycle
  // per revolution, in band 2 and at the first harmonic; channels 1 and 4
  // have their probe 1 there too.
  const struct {
    const char* name;
    int block;
    float ku;
    int swing;     // expected µm peak to peak of the sine; -1 not checked; 0: no spectrum
    int harmonic;  // the first harmonic's, the same; 0: none
  } cases[] = {
      {"a", 4096, 1.25f, 2000, 2000},  // the block holds the whole window
      {"b", 1024, 1.25f, 2000, 2000},  // a shorter block: the 5 revolutions it holds
      {"c", 0, 1.25f, 0, 0},           // "Нет": no spectrum, no band value, no harmonic
      {"d", 4096, 0.0f, 2500, 2500},   // a sensitivity of 0 counts as 1
      {"e", 128, 1.25f, -1, 0},        // not one revolution within the block: no harmonic
  };
  QStringList modes;
  for (const auto& c : cases) {
    Rec r;
    r.mode = QStringLiteral("Режим ") + QString::fromLatin1(c.name);
    modes << r.mode;
    r.blockSizeFFT = c.block;
    for (const std::int32_t first : kChannels)
      for (const std::int32_t ch : {first, first + 1}) {
        Chan sensor;
        sensor.type = first == 1 ? 1 : 0;
        sensor.ku = c.ku;
        sensor.direct = ch == first ? QStringLiteral("ВБ") : QStringLiteral("ЛБ");
        if (ch == first) sensor.probes = {{1, 5.0f}};
        const double shift = ch == first ? 0.3 : 0.3 + kTwoPi / 4.0;
        sensor.code = [shift](int f) {
          return static_cast<int>(std::lround(1000.0 * std::sin(kTwoPi * 5.0 * (f - 1) / 1000.0 + shift)));
        };
        r.channels[ch] = sensor;
      }
    Chan marker;
    marker.type = 3;
    marker.code = Mark;
    r.channels[3] = marker;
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
      ReadBar(kind, true, s[kBarMax]);
      ASSERT_TRUE(AccountPageValues(true));
      ReadLevel(QStringLiteral(":") + ParametersPageText(false).value_or(QString()), kind == kRunout,
                s[kPage], kind == kRunout ? 1 : 0);
      AccountChannelParameters(ActiveChannel);
      for (const table::Column& column : table::ColumnSetOf(ChannelType(ActiveChannel))->columns) {
        const QString text = table::CellText(column, ActiveChannel, 1, table::AnalysisRange());
        if (column.cell == table::Cell::BandMean)
          s[kTable].mean[static_cast<std::size_t>(column.band)] = text;
        if (column.cell == table::Cell::RunoutBand) ReadLevel(QStringLiteral(":") + text, true, s[kTable], 1);
        if (column.cell == table::Cell::HarmonicAmplitude) s[kTable].amplitude = text;
        if (column.cell == table::Cell::HarmonicPhase) s[kTable].phase = text;
      }
      ReadOrbit(s[kOrbit]);
    }
  };
  PathFileData = Path(QStringLiteral("a.klv"));
  dialogs::Script::Clear();
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbNo);  // do not open the report
  mnuReportProtokol_Click();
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
      shown[i][kDisplacement][kProtokolProbe].phase = probe.size() == 2 ? probe.last() : QString();
      Numbers& runout = shown[i][kRunout][kProtokol];
      ReadLevel(QStringLiteral(":") + CellNumber(cells, Ref(r, row)), true, runout, 1);
      runout.amplitude = CellNumber(cells, Ref(r + 1, row));
      runout.phase = CellNumber(cells, Ref(r + 2, row));
    }
  }
  ASSERT_TRUE(QFile::remove(report));

  // The template protocol: one row of tags per record's mode.
  QTemporaryDir templates;
  const QString templatePath = QDir(templates.path()).filePath(QStringLiteral("Шаблон.xlsx"));
  openpyxl::Run(QString::fromUtf8(kMakeTemplate), QStringList{templatePath} + modes);
  opened.clear();
  PathFileData = Path(QStringLiteral("a.klv"));
  dialogs::Script::Clear();
  dialogs::Script::PushText(templatePath);
  dialogs::Script::Push(vbOK);
  mnuReportPattern_Click();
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
    }
  }

  // The wizard protocol: every file, every channel, the parameters offered.
  opened.clear();
  dialogs::Script::Clear();
  dialogs::Script::PushModal([this](QDialog* d) {
    auto* step = dynamic_cast<frmReport01Files*>(d);
    ASSERT_NE(step, nullptr);
    step->SetFolder(dir.path());
    Click(d, "cmbNext");
  });
  for (int step = 0; step < 7; ++step)  // files, channels, the five channels' parameters
    dialogs::Script::PushModal([](QDialog* d) { Click(d, "cmbNext"); });
  dialogs::Script::PushModal([](QDialog* d) { Click(d, "cmdOK"); });
  dialogs::Script::Push(vbOK);  // open the protocol
  mnuReportMaster_Click();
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
          if (tolerance == 0.0 || got->isEmpty() || want->isEmpty()) {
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
        EXPECT_TRUE(all.amplitude->isEmpty());
        EXPECT_TRUE(all.phase->isEmpty());
      } else if (c.harmonic > 0) {
        EXPECT_NEAR(all.amplitude->toDouble(), c.harmonic, 0.02 * c.harmonic);
      }
      const int swing = c.swing > 0 ? c.swing : 2000;
      if (kind == kRunout) {
        // Measured on the signal itself, with a spectrum or without.
        ASSERT_TRUE(all.max[1] && all.mean[1]);
        EXPECT_NEAR(all.max[1]->toDouble(), swing, 0.01 * swing);
        EXPECT_NEAR(all.mean[1]->toDouble(), swing, 0.01 * swing);
        continue;
      }
      for (std::size_t b = 0; b < 4; ++b) ASSERT_TRUE(all.max[b] && all.mean[b]) << b;
      EXPECT_NEAR(all.mean[0]->toDouble(), swing, 0.01 * swing);
      EXPECT_NEAR(all.max[0]->toDouble(), swing, 0.01 * swing);
      if (c.swing == 0) {
        // No spectrum: the bands have no value, the overall level its own.
        for (std::size_t b = 1; b <= 3; ++b) {
          EXPECT_TRUE(all.mean[b]->isEmpty()) << "band " << b;
          EXPECT_TRUE(all.max[b]->isEmpty()) << "band " << b;
        }
        continue;
      }
      const double band2 = all.mean[2]->toDouble();
      EXPECT_GT(band2, all.mean[1]->toDouble());
      EXPECT_GT(band2, all.mean[3]->toDouble());
      if (c.swing > 0) {
        EXPECT_NEAR(band2, c.swing, 0.02 * c.swing);
        EXPECT_NEAR(all.max[2]->toDouble(), c.swing, 0.02 * c.swing);
      }
    }
}

}  // namespace
