#include <QJsonObject>
#include <QProgressBar>
#include <QTemporaryDir>
#include <cmath>

#include "Openpyxl.h"
#include "compute/ChannelStep.h"

#include "core/frmWait.h"
#include "report_fixture.h"
#include "reports/modReportRun.h"
#include "reports/modReportValues.h"

using namespace reporttest;
using workbook::CellValue;

namespace {

TEST(ReportValues, AmplitudesRoundHalfToEvenAndStayWholeBeyond16Bits) {
  const std::pair<double, std::int64_t> cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {2.4999, 2},
      {40000.5, 40000},
      {-70001.5, -70002},
      {3.0e9, 3000000000LL},
  };
  for (const auto& [amp, whole] : cases) EXPECT_EQ(WholeAmplitude(amp), whole) << amp;
}

TEST(ReportValues, OffsetIsRoundedDownAndAZeroCoefficientCountsAsOne) {
  struct Case {
    std::int32_t zeroCode;
    float ks, ku;
    bool accountOffset;
    double offset;
  };
  // (code − KS) × 1.25 / Ku, rounded towards minus infinity.
  const Case cases[] = {
      {-23, 0, 12.5f, true, -3},     // -2.3
      {27, 0, 12.5f, true, 2},       // 2.7
      {-20, 0, 10.0f, true, -3},     // -2.5
      {100, 20, 1.25f, true, 80},    // the begin point subtracted
      {100, 20, 1.25f, false, 100},  // and not
      {-101, 20, 0.0f, true, -152},  // Ku 0 as 1: -151.25
  };
  for (const Case& c : cases) {
    ChannelResults r;
    r.channel = 4;
    r.zeroCode = c.zeroCode;
    ChannelZeroCode(4) = c.zeroCode + 1000;  // the shared zero code is not the results'
    ChannelKS(4) = c.ks;
    ChannelKu(4) = c.ku;
    AccountOffset = c.accountOffset;
    EXPECT_EQ(OffsetValue(r), c.offset) << c.zeroCode << " " << c.ku;
  }
  AccountOffset = true;
}

TEST(ReportValues, ChannelEntriesNumberWithTwoDigitsAndTypePrefixes) {
  InitTables();
  const struct {
    std::int32_t ch, type;
    const char* entry;
  } cases[] = {
      {5, 0, "Канал №05: Биение - ВГП - ВБ"},
      {9, 15, "Канал №09: Виброускорение - ВГП - ВБ"},
      {32, 4, "Канал №32: Виток - ВГП - ВБ"},
  };
  for (const auto& c : cases) {
    ChannelType(c.ch) = c.type;
    ChannelPlace(c.ch) = QStringLiteral("ВГП");
    ChannelDirect(c.ch) = QStringLiteral("ВБ");
    EXPECT_EQ(ChannelEntry(c.ch), QString::fromUtf8(c.entry));
    EXPECT_EQ(EntryChannel(ChannelEntry(c.ch)), c.ch);
  }
  ChannelType(5) = 0;
  EXPECT_EQ(ChannelCaption(5), QStringLiteral("ВГП - Биение - ВБ"));
  EXPECT_EQ(EntryChannel(QStringLiteral("Канал №ab: x")), 0);
}

// Each of the 17 measurement types is named in its entry, by the name the
// channel table gives it (strain by its short name), with or without a
// place and direction.
TEST(ReportValues, ChannelEntriesNameEveryType) {
  InitTables();
  const char* const names[17] = {"Биение",         "Виброперемещение", "Тензо",         "Отметчик",
                                 "Виток",          "Напряжение",       "Давление",      "Температура",
                                 "Перемещение",    "Мощность",         "Ток",           "Сопротивление",
                                 "Вертушка",       "Параметры",        "Виброскорость", "Виброускорение",
                                 "AP2035T-0.25-01"};
  for (std::int32_t type = 0; type < 17; ++type) {
    const std::int32_t ch = type + 11;
    const QString name = QString::fromUtf8(names[type]);
    ChannelType(ch) = type;
    ChannelPlace(ch) = QStringLiteral("Статор");
    ChannelDirect(ch) = QStringLiteral("-");
    EXPECT_EQ(ChannelEntry(ch), QStringLiteral("Канал №%1: %2 - Статор - -").arg(ch).arg(name)) << type;
    ChannelPlace(ch).clear();
    ChannelDirect(ch).clear();
    EXPECT_EQ(ChannelEntry(ch), QStringLiteral("Канал №%1: %2").arg(ch).arg(name)) << type;
    EXPECT_EQ(EntryChannel(ChannelEntry(ch)), ch);
    ChannelType(ch) = 1;
  }
  // Entries tell the channels apart whatever their types.
  QStringList entries;
  for (std::int32_t type = 0; type < 17; ++type) {
    ChannelType(type + 1) = type;
    ChannelPlace(type + 1) = QStringLiteral("ВГП");
    ChannelDirect(type + 1) = QStringLiteral("ВБ");
    entries << ChannelEntry(type + 1).mid(11);
  }
  entries.removeDuplicates();
  EXPECT_EQ(entries.size(), 17);
  for (std::int32_t ch = 1; ch <= 17; ++ch) ChannelType(ch) = 1;
}

// More steps than the bar's int range: the bar is scaled, not wrapped.
TEST(ReportValues, ProgressBeyondTheBarsRangeIsScaled) {
  ShowReportWait(QStringLiteral("x"), 6'000'000'000LL);
  QProgressBar* bar = frmWait::Instance()->ProgressBar;
  SetReportProgress(3'000'000'000LL);
  EXPECT_NEAR(static_cast<double>(bar->value()) / bar->maximum(), 0.5, 1e-6);
  SetReportProgress(7'000'000'000LL);
  EXPECT_EQ(bar->value(), bar->maximum());
  frmWait::Unload();
}

}  // namespace

namespace {

// The first harmonic's cells over amplitudes about the level its phase is
// measured from (1.0 before the gain's division) on every input range and
// every type with a harmonic: a number and its phase above it, the mark of
// no value in both at or below it and where none was measured, with the
// reason as the cell's note; and the note written as the cell's comment,
// after a comment of the cell's own.
TEST(ReportValues, FirstHarmonicAtOrBelowItsMeasuredLevelIsNoValueWithTheReason) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Report.xlsx"));
  workbook::NewWorkbook book;
  std::vector<std::pair<int, QString>> notes;  // the rows written with a note, and the note
  int row = 0;
  for (const float amplitude : {kProbeNoValue, 0.0f, 0.01f, 0.25f, 0.5f, 0.9f, 1.0f, 1.001f, 2.5f, 70.0f})
    for (const std::int32_t gain : {0, 1, 2, 3})
      for (const std::int32_t type : {0, 1, 14, 15}) {
        ChannelResults r;
        r.channel = 4;
        r.gain = gain;
        r.probeAmp(0) = amplitude;
        r.probePhase(0) = 77;
        const bool measured = amplitude != kProbeNoValue && amplitude * std::pow(4.0, gain) > 1.0;
        SCOPED_TRACE(testing::Message()
                     << "amplitude " << amplitude << ", gain " << gain << ", type " << type);
        const CellValue a = ProbeAmplitudeValue(r, type, 0), p = ProbePhaseValue(r, 0);
        if (measured) {
          EXPECT_NE(a.text, QStringLiteral("?"));
          EXPECT_EQ(p.kind, CellValue::Kind::Long);
          EXPECT_EQ(p.whole, 77);
          EXPECT_TRUE(a.note.isEmpty() && p.note.isEmpty());
          continue;
        }
        EXPECT_EQ(a.text, QStringLiteral("?"));
        EXPECT_EQ(p.text, QStringLiteral("?"));
        EXPECT_TRUE(a.note.startsWith(QStringLiteral("Нет значения: ")));
        EXPECT_EQ(p.note, a.note);
        ++row;
        book.Set(row, 1, a);
        book.Set(row, 2, p);
        book.SetComment(row, 2, QStringLiteral("Фаза"));
        notes.emplace_back(row, a.note);
      }
  ASSERT_FALSE(notes.empty());
  QString error;
  ASSERT_TRUE(book.SaveAs(path, error)) << error.toStdString();
  const QJsonObject cells = openpyxl::Cells(path);
  for (const auto& [at, note] : notes) {
    EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(at)).toObject().value(QStringLiteral("c")).toString(),
              note);
    EXPECT_EQ(cells.value(QStringLiteral("B%1").arg(at)).toObject().value(QStringLiteral("c")).toString(),
              QStringLiteral("Фаза\n") + note);
  }
}

}  // namespace
