// The signal view's parameter bar: the panels, parameter lines, stored values
// and clipboard text of each channel type (from values set by hand), then the
// whole run in the window on closed-form records through the library, the
// panel click, the channel formula's panel, and screenshots.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/KeyedStatusBar.h"
#include "compute/NoValue.h"
#include "compute/modAccount.h"
#include "core/modRefresh.h"
#include "datafiles/modFile.h"
#include "signal_fixture.h"
#include "signalview/ParameterBar.h"
#include "signalview/SignalPicture.h"

using namespace signaltest;

namespace {

const QString kSpaces = QStringLiteral("     ");

// Visibility of the six panels as a run leaves them: 1 shown, 0 hidden,
// . untouched.
std::string Visibility(const ParameterBarRun& run) {
  std::string s;
  for (const ParameterPanelUpdate& p : run.panels) s += p.visible ? (*p.visible ? '1' : '0') : '.';
  return s;
}

QString Text(const ParameterBarRun& run, int panel) {
  return run.panels[static_cast<std::size_t>(panel - 1)].text.value_or(QStringLiteral("<untouched>"));
}
QString Tip(const ParameterBarRun& run, int panel) {
  return run.panels[static_cast<std::size_t>(panel - 1)].toolTip.value_or(QStringLiteral("<untouched>"));
}

std::vector<std::int32_t> Numbers(const ParameterBarRun& run) {
  std::vector<std::int32_t> n;
  for (const ParameterValue& v : run.values) n.push_back(v.number);
  return n;
}

QString ValueOf(const ParameterBarRun& run, std::int32_t number) {
  for (const ParameterValue& v : run.values)
    if (v.number == number) return v.text;
  return QStringLiteral("<none>");
}

// The stored value Channel|Ch<channel>Parameter<number> as a number.
double Stored(std::int32_t channel, std::int32_t number) {
  double v = std::nan("");
  TextToDouble(GetSetting(QStringLiteral("Channel"), ParameterKey(channel, number)), &v);
  return v;
}

// The model in a Russian locale, nothing computed yet.
void ResetBarModel(int shown, std::int32_t type) {
  ResetModel(shown, type);
  SetSettingsLocale(QLocale(QStringLiteral("ru_RU")));
  RecordingActive = 0;
  VolumeFieldMax.fill(0);
  VolumeFieldMean.fill(0);
  VolumeFieldSko = 0.0;
  ParameterValueList.fill(0.0);
  ProbeAmp.fill(0.0f);
  ProbePhase.fill(0);
  SignalParameterMax = false;
  AccountOffset = false;
  DimensionDivider = 1;
  NameValScaleY = QStringLiteral("ед");
  RotationText.clear();
  OtmetchickCount = 0;
}

class ParameterBarTexts : public ::testing::Test {
 protected:
  void SetUp() override { ResetBarModel(3, 0); }
  void TearDown() override {
    RecordingActive = 0;
    ResetSettingsLocale();
  }
};

}  // namespace

// ---- Frame: window, widths, keys, value list ------------------------------------------

TEST(ParameterBarFrame, AnalysisWindow) {
  const struct {
    std::int32_t viewBegin, viewEnd, selectBegin, selectEnd, b, e;
  } cases[] = {
      {1, 20000, 5000, 9000, 5000, 9000},     // inside the view
      {1000, 20000, 500, 9000, 1000, 9000},   // begins before the view: its part in the view
      {1000, 20000, 1000, 9000, 1000, 9000},  // begins at the view's start
      {1000, 20000, 100, 900, 1000, 20000},   // ends before the view: no selection
      {1, 20000, 5000, 25000, 5000, 20000},   // ends beyond the view
      {1, 20000, 0, 0, 1, 20000},             // no selection
      {1, 20000, 25000, 26000, 1, 20000},     // begins after the view: no selection
  };
  for (const auto& c : cases) {
    const FrameRange w = AnalysisWindowOf(c.viewBegin, c.viewEnd, c.selectBegin, c.selectEnd);
    EXPECT_EQ(w.begin, c.b) << c.selectBegin;
    EXPECT_EQ(w.end, c.e) << c.selectBegin;
  }
}

TEST(ParameterBarFrame, WidthsAndKeys) {
  EXPECT_EQ(PanelWidth(6003, 6), 1000);  // 1000.5 to the even 1000
  EXPECT_EQ(PanelWidth(6009, 6), 1002);  // 1001.5 to 1002
  EXPECT_EQ(PanelWidth(1002, 4), 250);
  EXPECT_EQ(PanelWidth(1006, 4), 252);
  EXPECT_EQ(PanelWidth(1000, 3), 333);
  EXPECT_EQ(ParameterKey(3, 11), QStringLiteral("Ch3Parameter11"));
  EXPECT_EQ(PanelSelectKey(3), QStringLiteral("PanelSelect03"));
}

TEST(ParameterBarFrame, ValueListText) {
  SetSettingsLocale(QLocale(QStringLiteral("ru_RU")));
  ParameterValueList.fill(0.0);
  EXPECT_EQ(ValueListText(), QStringLiteral("0\t"));
  ParameterValueList(0) = 3;
  ParameterValueList(1) = 12.5;
  ParameterValueList(2) = 13;
  ParameterValueList(3) = 14.25;
  EXPECT_EQ(ValueListText(), QStringLiteral("3\t12,5\t13\t14,25\t"));
  // A count outside the list reads no further than the list.
  ParameterValueList(0) = 5000;
  EXPECT_EQ(ValueListText().count(u'\t'), 1001);
  ParameterValueList(0) = -2;
  EXPECT_EQ(ValueListText(), QStringLiteral("-2\t"));
  ResetSettingsLocale();
}

// ---- Branches from values set by hand --------------------------------------------------------

// Which panels each type shows, the width they share, the value numbers
// written during a measurement, and whether it has a parameter line.
TEST_F(ParameterBarTexts, PanelsWidthsAndValueNumbersOfEveryType) {
  using N = std::vector<std::int32_t>;
  const N stats = {1, 3, 4, 6, 5, 2};
  const struct {
    std::int32_t type;
    const char* visibility;
    std::int32_t width;  // of a 6003-wide bar; 0 = none set
    N numbers;
    bool line;
  } cases[] = {
      {0, "111100", 1501, {1, 2, 3, 4, 5}, true},
      {1, "111111", 1000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true},
      {2, "000000", 0, {}, false},
      {3, "111000", 2001, {1, 2, 3, 4, 5, 6}, true},
      {4, "111111", 1000, stats, false},
      {5, "111111", 1000, stats, false},
      {6, "111111", 1000, stats, false},
      {7, "111111", 1000, stats, false},
      {8, "111111", 1000, stats, false},
      {9, "111111", 1000, stats, false},
      {10, "111111", 1000, stats, false},
      {11, "111111", 1000, stats, false},
      {12, "110000", 3002, {1, 2, 3}, true},
      {13, "000000", 0, {}, false},
      {14, "110000", 3002, {1, 2, 9, 10}, true},
      {15, "110000", 3002, {1, 2, 9, 10}, true},
      {16, "111111", 1000, stats, false},
      {17, "000000", 0, {}, false},
      {-1, "000000", 0, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ChannelType(1) = c.type;
    RecordingActive = 1;
    const ParameterBarRun run = BuildParameterBar(6003);
    EXPECT_EQ(Visibility(run), c.visibility);
    EXPECT_EQ(Numbers(run), c.numbers);
    EXPECT_EQ(!run.line.isEmpty(), c.line);
    for (int k = 1; k <= kParameterPanels; ++k) {
      const auto& p = run.panels[static_cast<std::size_t>(k - 1)];
      const bool shown = c.visibility[k - 1] == '1';
      EXPECT_EQ(p.width.value_or(0), shown ? c.width : 0) << "panel " << k;
      // A hidden panel keeps its text and tool tip.
      EXPECT_EQ(p.text.has_value(), shown) << "panel " << k;
      EXPECT_EQ(p.toolTip.has_value(), shown) << "panel " << k;
    }
    // Without a measurement nothing is written, whatever the type.
    RecordingActive = 0;
    EXPECT_TRUE(BuildParameterBar(6003).values.empty());
  }
}

TEST_F(ParameterBarTexts, Runout) {
  VolumeFieldMax(1) = 43;
  VolumeFieldMean(1) = 41;
  VolumeFieldSko = 1.97;
  ProbeAmp(0) = 2.5f;
  ProbePhase(0) = 123;
  ChannelZeroCode(1) = 1001;
  ChannelVolume(1) = 1;
  RecordingActive = 1;
  ParameterBarRun run = BuildParameterBar(1000);
  EXPECT_EQ(Text(run, 1), QStringLiteral("ОУ (0-20Гц): 43 / 41 мкм "));
  EXPECT_EQ(Tip(run, 1), QStringLiteral("ОУ: максимальное / среднее значение (2А)"));
  EXPECT_EQ(Text(run, 2), QStringLiteral("1 гарм.: 2 мкм / 123° "));  // 2.5 to the even 2
  EXPECT_EQ(Tip(run, 2), QStringLiteral("Усредненная амплитуда 1 гармоники (2А)"));
  EXPECT_EQ(Text(run, 3), QStringLiteral("Смещение: 312 мкм "));  // floor(1251.25 / 4)
  EXPECT_EQ(Tip(run, 3), QStringLiteral("Смещение вала в сторону датчика"));
  EXPECT_EQ(Text(run, 4), QStringLiteral("СКО: 1 мкм"));
  EXPECT_EQ(Tip(run, 4), QStringLiteral("СКО (среднее квадратическое отклонение)"));
  EXPECT_EQ(run.line,
            Text(run, 1) + kSpaces + Text(run, 2) + kSpaces + Text(run, 3) + kSpaces + Text(run, 4));
  EXPECT_EQ(run.values, (std::vector<ParameterValue>{{1, QStringLiteral("43 / 41")},
                                                     {2, QStringLiteral("2")},
                                                     {3, QStringLiteral("123")},
                                                     {4, QStringLiteral("312")},
                                                     {5, QStringLiteral("1")}}));

  // No mean (no revolutions): the maximum alone. A line of 1.0 or less
  // before the gain's division (here 4: input range 1) has no phase
  // measured: "?" with the reason in the tip, nothing stored, amplitude and
  // phase alike; above it both stand.
  VolumeFieldMean(1) = 0;
  ProbeAmp(0) = 0.25f;
  run = BuildParameterBar(1000);
  EXPECT_EQ(Text(run, 1), QStringLiteral("ОУ (0-20Гц): 43 мкм "));
  EXPECT_EQ(Tip(run, 1), QStringLiteral("ОУ: максимальное значение (2А)"));
  EXPECT_EQ(ValueOf(run, 1), QStringLiteral("43"));
  EXPECT_EQ(Text(run, 2), QStringLiteral("1 гарм.: ?"));
  EXPECT_EQ(Tip(run, 2), HarmonicNoValueReason(0.25f, 1));
  EXPECT_TRUE(Tip(run, 2).startsWith(QStringLiteral("Нет значения: ")));
  EXPECT_EQ(ValueOf(run, 2), QString());
  EXPECT_EQ(ValueOf(run, 3), QString());
  ProbeAmp(0) = 0.3f;
  run = BuildParameterBar(1000);
  EXPECT_EQ(Text(run, 2), QStringLiteral("1 гарм.: 0 мкм / 123° "));
  EXPECT_EQ(ValueOf(run, 3), QStringLiteral("123"));

  // Amplitudes: half to even, and beyond 32,767 as themselves.
  for (const auto& [amp, text] : {std::pair{3.5f, "4"}, std::pair{40000.4f, "40000"}}) {
    ProbeAmp(0) = amp;
    run = BuildParameterBar(1000);
    EXPECT_EQ(Text(run, 2), QStringLiteral("1 гарм.: %1 мкм / 123° ").arg(QLatin1String(text)));
    EXPECT_EQ(ValueOf(run, 2), QLatin1String(text));
  }
}

TEST_F(ParameterBarTexts, RunoutShaftDisplacement) {
  const struct {
    bool offset;
    float ks;
    std::int32_t zeroCode, volume;
    float ku;
    const char* d;
  } cases[] = {
      {false, 0, 1001, 1, 1.0f, "312"},   // floor(1251.25 / 4): one floor, no fraction
      {true, 800, 4000, 1, 0.5f, "500"},  // floor((1000 - 800) x 1.25 / 0.5)
      // The begin point is a code of range 0: (3200 / 4^range - 300) x 1.25 / 1.25.
      {true, 300, 3200, 0, 1.25f, "2900"},
      {true, 300, 3200, 1, 1.25f, "500"},
      {true, 300, 3200, 2, 1.25f, "-100"},
      {false, 300, 3200, 2, 1.25f, "200"},
      {false, 0, 1001, 0, 0.0f, "1251"},    // a coefficient of 0 counts as 1
      {false, 0, -1001, 0, 1.0f, "-1252"},  // the floor of -1251.25
      {true, 0, -2, 0, 1.0f, "-3"},         // floor(-2.5)
  };
  RecordingActive = 1;
  for (const auto& c : cases) {
    AccountOffset = c.offset;
    ChannelKS(1) = c.ks;
    ChannelZeroCode(1) = c.zeroCode;
    ChannelVolume(1) = c.volume;
    ChannelKu(1) = c.ku;
    const ParameterBarRun run = BuildParameterBar(1000);
    EXPECT_EQ(Text(run, 3), QStringLiteral("Смещение: %1 мкм ").arg(QLatin1String(c.d))) << c.zeroCode;
    EXPECT_EQ(ValueOf(run, 4), QLatin1String(c.d));
  }
}

TEST_F(ParameterBarTexts, PhaseMarker) {
  ChannelType(1) = 3;
  RotationText = QStringLiteral("1500 об/мин; 25 Гц; 100 % ");
  OtmetchickRpmFirst = 1499.5;
  OtmetchickRpmLast = 1500.25;
  OtmetchickPercentFirst = 99;
  OtmetchickPercentLast = 100;
  FreqOneGarmonic = 1.3833;
  NumberRotorRecord = 23;
  RecordingActive = 1;
  const struct {
    std::int32_t marks;
    const char* revolutions;
  } cases[] = {{18, "17"}, {2, "1"}, {1, "23"}, {0, "23"}};
  for (const auto& c : cases) {
    OtmetchickCount = c.marks;
    const ParameterBarRun run = BuildParameterBar(900);
    EXPECT_EQ(Text(run, 2), QStringLiteral("Количество оборотов: %1 ").arg(QLatin1String(c.revolutions)));
    EXPECT_EQ(ValueOf(run, 5), QLatin1String(c.revolutions));
  }
  const ParameterBarRun run = BuildParameterBar(900);
  EXPECT_EQ(Text(run, 1), QStringLiteral("Частота вращения: 1500 об/мин; 25 Гц; 100 % "));
  EXPECT_EQ(Tip(run, 1), QStringLiteral("Частота вращения"));
  EXPECT_EQ(Text(run, 3), QStringLiteral("Номинальная частота 1 гармоники: 1,38 Гц "));
  EXPECT_EQ(Tip(run, 3), QStringLiteral("Частота 1 гармоники"));
  EXPECT_EQ(run.values, (std::vector<ParameterValue>{{1, QStringLiteral("1499,5")},
                                                     {2, QStringLiteral("1500,25")},
                                                     {3, QStringLiteral("99")},
                                                     {4, QStringLiteral("100")},
                                                     {5, QStringLiteral("23")},
                                                     {6, QStringLiteral("1,3833")}}));
  EXPECT_EQ(run.panels[0].width, 300);
}

TEST_F(ParameterBarTexts, Vibration) {
  VolumeFieldMax(0) = 35;
  VolumeFieldMean(0) = 30;
  for (int b = 1; b <= 3; ++b) {
    VolumeFieldMax(b) = 10 + b;
    VolumeFieldMean(b) = b;
  }
  VolumeFieldSko = 3.99;
  ProbeAmp(0) = 2.5f;
  ProbePhase(0) = 45;
  RecordingActive = 1;

  ChannelType(1) = 1;
  ParameterBarRun run = BuildParameterBar(600);
  EXPECT_EQ(Text(run, 1), QStringLiteral("ОУ (0-200Гц): 30 мкм "));
  EXPECT_EQ(Tip(run, 1), QStringLiteral("ОУ: среднее значение (2А)"));
  EXPECT_EQ(Text(run, 2), QStringLiteral("0-1Гц: 1 мкм "));
  EXPECT_EQ(Tip(run, 2), QStringLiteral("НЧ: среднее значение (2А)"));
  EXPECT_EQ(Text(run, 3), QStringLiteral("1-30Гц: 2 мкм "));
  EXPECT_EQ(Tip(run, 3), QStringLiteral("СЧ: среднее значение (2А)"));
  EXPECT_EQ(Text(run, 4), QStringLiteral("30-200Гц: 3 мкм "));
  EXPECT_EQ(Tip(run, 4), QStringLiteral("ВЧ: среднее значение (2А)"));
  EXPECT_EQ(Text(run, 5), QStringLiteral("1 гарм.: 2 мкм / 45° "));
  EXPECT_EQ(Tip(run, 5), QStringLiteral("1 гармоника: амплитуда (2А) / фаза"));
  EXPECT_EQ(Text(run, 6), QStringLiteral("СКО: 3 мкм"));
  EXPECT_EQ(Tip(run, 6), QStringLiteral("СКО (среднее квадратическое отклонение)"));
  QStringList texts;
  for (int k = 1; k <= 6; ++k) texts << Text(run, k);
  EXPECT_EQ(run.line, texts.join(kSpaces));
  const char* values[] = {"35", "30", "11", "1", "12", "2", "13", "3", "2", "45", "3"};
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(ValueOf(run, k), QLatin1String(values[k - 1])) << k;

  SignalParameterMax = true;
  run = BuildParameterBar(600);
  EXPECT_EQ(Text(run, 1), QStringLiteral("ОУ (0-200Гц): 35 / 30 мкм "));
  EXPECT_EQ(Tip(run, 1), QStringLiteral("ОУ: максимальное / среднее значение (2А)"));
  EXPECT_EQ(Text(run, 4), QStringLiteral("30-200Гц: 13 / 3 мкм "));
  EXPECT_EQ(Tip(run, 4), QStringLiteral("ВЧ: максимальное / среднее значение (2А)"));

  const struct {
    std::int32_t type;
    float amplitude;
    const char16_t *overall, *overallTip, *harmonic, *harmonicTip, *value9, *value10;
  } cases[] = {
      {14, 12.34f, u"ОУ (0-200Гц): 35 / 30 мм/с ", u"ОУ: максимальное / среднее значение (СКЗ)",
       u"1 гарм.: 12,3 мм/с / 45° ", u"1 гармоника: амплитуда (СКЗ) / фаза", u"12,3", u"45"},
      {15, 12.3456f, u"ОУ (0-200Гц): 35 / 30 м/с2 ", u"ОУ: максимальное / среднее значение (Пик)",
       u"1 гарм.: 12,35 м/с2 / 45° ", u"1 гармоника (Пик): амплитуда / фаза", u"12,35", u"45"},
      {15, 1234.5f, u"ОУ (0-200Гц): 35 / 30 м/с2 ", u"ОУ: максимальное / среднее значение (Пик)",
       u"1 гарм.: 1\u00A0234,50 м/с2 / 45° ", u"1 гармоника (Пик): амплитуда / фаза", u"1\u00A0234,50",
       u"45"},
      // At or below 1.0 no phase was measured: neither number, the reason in the tip.
      {14, 0.5f, u"ОУ (0-200Гц): 35 / 30 мм/с ", u"ОУ: максимальное / среднее значение (СКЗ)", u"1 гарм.: ?",
       nullptr, u"", u""},
      {15, 1.0f, u"ОУ (0-200Гц): 35 / 30 м/с2 ", u"ОУ: максимальное / среднее значение (Пик)", u"1 гарм.: ?",
       nullptr, u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ChannelType(1) = c.type;
    ProbeAmp(0) = c.amplitude;
    run = BuildParameterBar(600);
    EXPECT_EQ(Text(run, 1), QString::fromUtf16(c.overall));
    EXPECT_EQ(Tip(run, 1), QString::fromUtf16(c.overallTip));
    EXPECT_EQ(Text(run, 2), QString::fromUtf16(c.harmonic));
    EXPECT_EQ(Tip(run, 2), c.harmonicTip ? QString::fromUtf16(c.harmonicTip)
                                         : HarmonicNoValueReason(c.amplitude, ChannelVolume(1)));
    EXPECT_FALSE(Tip(run, 2).isEmpty());
    EXPECT_EQ(run.line, Text(run, 1) + kSpaces + Text(run, 2));
    EXPECT_EQ(run.values, (std::vector<ParameterValue>{{1, QStringLiteral("35")},
                                                       {2, QStringLiteral("30")},
                                                       {9, QString::fromUtf16(c.value9)},
                                                       {10, QString::fromUtf16(c.value10)}}));
    EXPECT_EQ(Visibility(run), "110000");
    EXPECT_EQ(run.panels[0].width, 300);
  }
}

TEST_F(ParameterBarTexts, CurrentMeter) {
  ChannelType(1) = 12;
  RecordingActive = 1;
  const struct {
    float rpm, speed;
    const char16_t *rotation, *flow;
    const char *v1, *v2, *v3;
  } cases[] = {
      {90.0f, 0.5f, u"Частота вращения: 90,00 об/мин (1,50 Гц)", u"Расход: 0,500 м/с", "90", "1,5", "0,5"},
      {0.0f, 0.0f, u"Частота вращения: 0,00 об/мин (0,00 Гц)", u"Расход: 0,000 м/с", "0", "0", "0"},
      {1500.0f, 12.25f, u"Частота вращения: 1\u00A0500,00 об/мин (25,00 Гц)", u"Расход: 12,250 м/с", "1500",
       "25", "12,25"},
  };
  for (const auto& c : cases) {
    VertuschkaRpm(1) = c.rpm;
    VertuschkaSpeed(1) = c.speed;
    const ParameterBarRun run = BuildParameterBar(600);
    EXPECT_EQ(Text(run, 1), QString::fromUtf16(c.rotation));
    EXPECT_EQ(Tip(run, 1), QStringLiteral("Частота вращения"));
    EXPECT_EQ(Text(run, 2), QString::fromUtf16(c.flow));
    EXPECT_EQ(Tip(run, 2), QStringLiteral("Расход"));
    EXPECT_EQ(run.line, Text(run, 1) + kSpaces + Text(run, 2));
    EXPECT_EQ(run.values, (std::vector<ParameterValue>{
                              {1, QLatin1String(c.v1)}, {2, QLatin1String(c.v2)}, {3, QLatin1String(c.v3)}}));
  }
}

// The statistics' number texts by type and divider; the zero code comes off
// the initial and final samples of turn-coil and voltage channels only.
TEST_F(ParameterBarTexts, StatisticsNumberTexts) {
  const struct {
    std::int32_t type, divider;
    float max;
    const char16_t* text;
  } cases[] = {
      {5, 1, 1234567.8f, u"1234 567"},  // the floor, the pattern's one blank
      {5, 1, -0.2f, u"-1"},             // the floor of -0.2
      {4, 1000, 1234.5f, u"1,23"},      // "Standard"
      {6, 1, 2.7f, u"2"},
      {6, 1000, 1500.0f, u"1,500"},  // "0.000"
      {7, 1000, 1500.0f, u"1,50"},
      {11, 1, 99.9f, u"99"},
      {16, 1, 1234.5f, u"1\u00A0234,50"},  // the other way round
      {16, 1000, 1234567.0f, u"1 234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ChannelType(1) = c.type;
    DimensionDivider = c.divider;
    SignalValueMax = c.max;
    const ParameterBarRun run = BuildParameterBar(600);
    EXPECT_EQ(Text(run, 2),
              QStringLiteral("Максимальное: ") + QString::fromUtf16(c.text) + QStringLiteral(" ед"));
    EXPECT_EQ(Tip(run, 2), QStringLiteral("Максимальное"));
    EXPECT_TRUE(run.line.isEmpty());
  }

  // Initial and final values: code 1100 at the window's ends, zero code 100,
  // zero 250 mV, range 1, coefficient 2: (1000 x 1.25 / 4 - 250) / 2 = 31.25
  // with the zero code taken off, (1100 x 1.25 / 4 - 250) / 2 = 46.875 without.
  ViewBegin = 1;
  ViewEnd = 100;
  SignalData(1, 1) = SignalData(1, 100) = 1100;
  ChannelZeroCode(1) = 100;
  ChannelZero(1) = 250;
  ChannelVolume(1) = 1;
  ChannelKu(1) = 2;
  DimensionDivider = 1;
  RecordingActive = 1;
  for (const auto& [type, value, text] : {std::tuple{5, "31,25", "31"}, std::tuple{4, "31,25", "31"},
                                          std::tuple{7, "46,875", "46"}, std::tuple{10, "46,875", "46"}}) {
    ChannelType(1) = type;
    const ParameterBarRun run = BuildParameterBar(600);
    EXPECT_EQ(Text(run, 1), QStringLiteral("Начальное: %1 ед").arg(QLatin1String(text))) << type;
    EXPECT_EQ(Text(run, 6), QStringLiteral("Конечное: %1 ед").arg(QLatin1String(text))) << type;
    EXPECT_EQ(ValueOf(run, 1), QLatin1String(value));
    EXPECT_EQ(ValueOf(run, 2), QLatin1String(value));
  }
}

// ---- The window: closed-form records through the library --------------------------------

namespace {

class ParameterBarWindow : public SignalViewTest {
 protected:
  void SetUp() override {
    drawing::UsePinnedFont();
    DeleteSetting();
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    SignalViewTest::TearDown();
    RecordingActive = 0;
    ResetSettingsLocale();
  }
  // Opens the window with the bar on over the record written so far.
  frmViewSignal* OpenWithBar(int width = 900, int height = 420) {
    SetChecked(mnuSignalStatusBarParameter, true);
    frmViewSignal* v = Open(width, height);
    EXPECT_EQ(ViewBegin, 1);
    EXPECT_EQ(ViewEnd, SignalDataN);
    return v;
  }
  static QString Panel(frmViewSignal* v, int k) { return v->StatusBarParameter->Text(QString::number(k)); }
  static bool Shown(frmViewSignal* v, int k) {
    return v->StatusBarParameter->PanelVisible(QString::number(k));
  }
  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
};

constexpr std::int32_t kFrames = 4096;
constexpr std::int32_t kRate = 1024;

// Codes of a sine of amplitude a, period p frames, phase 0 at frame (1-based)
// `start`.
std::int16_t SineAt(double a, double p, std::int32_t start, std::int32_t f) {
  return static_cast<std::int16_t>(std::lround(a * std::sin(2.0 * kPi * (f - start) / p)));
}

}  // namespace

// Seven revolutions of 512 frames between phase marks, each a whole sine of
// its own amplitude; range 1 and coefficient 2 give u = 1.25 / (2 x 4) =
// 0.15625 um per code. Peak-to-peak per revolution 2 a u: 312.5 ... 406.25;
// maximum 406.25 -> 406, mean 359.375 -> 359, spread 31.25 -> 31.
TEST_F(ParameterBarWindow, RunoutRevolutionsBetweenPhaseMarks) {
  ResetBarModel(2, 0);
  ChannelKu(1) = 2.0f;
  ChannelVolume(1) = 1;
  ChannelType(2) = 3;
  constexpr std::int32_t kP = 512, kFirst = 65;  // marks at frames 65, 577, ... (1-based)
  const double amplitudes[] = {1000, 1100, 1200, 1300, 1250, 1150, 1050};
  WriteRecord(kFrames, kRate, 2, [&](int ch, std::int32_t f) -> std::int16_t {
    const std::int32_t r = (f - kFirst) / kP;
    if (ch == 2) return (f - kFirst) % kP < 5 && f >= kFirst ? 3000 : 0;  // a pulse at each mark
    return f >= kFirst && r < 7 ? SineAt(amplitudes[r], kP, kFirst + r * kP, f) : 0;
  });
  FreqRotorN = 120.0;  // 2 Hz
  frmViewSignal* v = OpenWithBar();
  v->BuildSignal();  // the phase marks
  ASSERT_EQ(OtmetchickCount, 8);
  RecordingActive = 1;
  v->OutStatusBarParameter();

  EXPECT_EQ(Panel(v, 1), QStringLiteral("ОУ (0-20Гц): 406 / 359 мкм "));
  // The first harmonic is the window's own (its texts from set values are
  // checked above); the stored amplitude is the one shown.
  const QRegularExpressionMatch harmonic =
      QRegularExpression(QStringLiteral("^1 гарм\\.: (\\d+) мкм / \\d+° $")).match(Panel(v, 2));
  ASSERT_TRUE(harmonic.hasMatch()) << Panel(v, 2).toStdString();
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ch1Parameter2")), harmonic.captured(1));
  EXPECT_EQ(Panel(v, 3), QStringLiteral("Смещение: 0 мкм "));
  EXPECT_EQ(Panel(v, 4), QStringLiteral("СКО: 31 мкм"));
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(Shown(v, k), k <= 4) << k;
  EXPECT_EQ(Clipboard(), QStringLiteral("7\t312,5\t343,75\t375\t406,25\t390,625\t359,375\t328,125\t"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ch1Parameter1")),
            QStringLiteral("406 / 359"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ch1Parameter5")), QStringLiteral("31"));
  const QString runoutLine = v->State().ChannelParameterText(1);
  EXPECT_TRUE(runoutLine.startsWith(Panel(v, 1) + kSpaces));
  // The panels share the bar.
  const int w = v->StatusBarParameter->width();
  EXPECT_EQ(v->StatusBarParameter->MinWidth(QStringLiteral("1")), PanelWidth(w, 4));

  // The phase-marker channel: revolutions between the marks found, the
  // runout channel's line kept; its list is no list of this channel.
  ActiveChannel = 2;
  FreqOneGarmonic = 2.0;
  v->OutStatusBarParameter();
  EXPECT_EQ(Panel(v, 2), QStringLiteral("Количество оборотов: 7 "));
  EXPECT_EQ(Panel(v, 3), QStringLiteral("Номинальная частота 1 гармоники: 2,00 Гц "));
  EXPECT_TRUE(Panel(v, 1).startsWith(QStringLiteral("Частота вращения: 120")));
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(Shown(v, k), k <= 3) << k;
  EXPECT_EQ(v->State().ChannelParameterText(1), runoutLine);
  EXPECT_EQ(v->State().ChannelParameterText(2), Panel(v, 1) + kSpaces + Panel(v, 2) + kSpaces + Panel(v, 3));
  EXPECT_EQ(Clipboard(), QStringLiteral("0\t"));

  // Without marks: the revolutions per record.
  for (std::int32_t f = 1; f <= kFrames; ++f) SignalData(2, f) = 0;
  SignalData.MarkAllChanged();
  NumberRotorRecord = 17;
  v->BuildSignal();
  v->OutStatusBarParameter();
  EXPECT_EQ(Panel(v, 2), QStringLiteral("Количество оборотов: 17 "));

  // Runout without marks: the window's peak-to-peak alone, no list.
  ActiveChannel = 1;
  v->OutStatusBarParameter();
  EXPECT_EQ(Panel(v, 1), QStringLiteral("ОУ (0-20Гц): 406 мкм "));
  EXPECT_EQ(Panel(v, 4), QStringLiteral("СКО: 0 мкм"));
  EXPECT_EQ(Clipboard(), QStringLiteral("0\t"));

  // A coefficient of 0 counts as 1 in the library's values too: 2600 codes x
  // 1.25 / 4 = 812.5.
  ChannelKu(1) = 0.0f;
  v->OutStatusBarParameter();
  EXPECT_EQ(Panel(v, 1), QStringLiteral("ОУ (0-20Гц): 812 мкм "));
}

// A 10 Hz sine of 400 codes (u = 1.25 um per code) lies in band 2 (1..30 Hz):
// 2 a u = 1000 there and over the whole band, near 0 in the two others
// (8 s of record: bands 1 and 2 ask for 5.5 s).
// Velocity and acceleration scale the same swing by 0.5 x 0.707 and 0.5.
TEST_F(ParameterBarWindow, VibrationBandsAndLevels) {
  ResetBarModel(1, 1);
  WriteRecord(2 * kFrames, kRate, 1, [](int, std::int32_t f) -> std::int16_t {
    return static_cast<std::int16_t>(std::lround(400.0 * std::cos(2.0 * kPi * 10.0 * (f - 1) / kRate)));
  });
  BlockSizeFFT = 2 * kFrames;
  frmViewSignal* v = OpenWithBar();
  OtmetchickCount = 0;
  FreqOneGarmonic = 10.0;
  SignalParameterMax = true;
  RecordingActive = 1;
  AccountActiveChannel();  // spectrum, first harmonic, then the bar

  EXPECT_EQ(Panel(v, 1), QStringLiteral("ОУ (0-200Гц): 1000 / 1000 мкм "));
  EXPECT_NEAR(Stored(1, 5), 1000, 2);  // band 2, largest and mean
  EXPECT_NEAR(Stored(1, 6), 1000, 2);
  for (const int k : {3, 4, 7, 8}) EXPECT_LE(std::fabs(Stored(1, k)), 2) << k;
  EXPECT_NEAR(Stored(1, 9), 1000, 2);  // the first harmonic at 10 Hz, double amplitude
  EXPECT_EQ(Stored(1, 11), 0);
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(Shown(v, k)) << k;
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^1-30Гц: (999|1000|1001) / (999|1000|1001) мкм $"))
                  .match(Panel(v, 3))
                  .hasMatch())
      << Panel(v, 3).toStdString();
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^30-200Гц: [012] / [012] мкм $")).match(Panel(v, 4)).hasMatch())
      << Panel(v, 4).toStdString();

  const struct {
    std::int32_t type;
    const char16_t* overall;
    const char16_t* harmonic;  // the amplitude's pattern and unit
    double amplitude;
  } cases[] = {
      {14, u"ОУ (0-200Гц): 353 / 353 мм/с ", u"^1 гарм\\.: 35\\d,\\d мм/с / \\d+° $", 353.5},
      {15, u"ОУ (0-200Гц): 500 / 500 м/с2 ", u"^1 гарм\\.: (499,\\d\\d|500,\\d\\d) м/с2 / \\d+° $", 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ChannelType(1) = c.type;
    AccountActiveChannel();
    EXPECT_EQ(Panel(v, 1), QString::fromUtf16(c.overall));
    EXPECT_TRUE(QRegularExpression(QString::fromUtf16(c.harmonic)).match(Panel(v, 2)).hasMatch())
        << Panel(v, 2).toStdString();
    EXPECT_NEAR(Stored(1, 9), c.amplitude, 2);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(Shown(v, k), k <= 2) << k;
  }
}

// Six panels in a 640 pixel window (beside another on a 1280 pixel
// screen): no value is cut; the bar takes another row and the picture the
// height that is left.
TEST_F(ParameterBarWindow, NarrowBarKeepsEveryValueWholeInMoreRows) {
  ResetBarModel(1, 1);
  WriteRecord(kFrames, kRate, 1, [](int, std::int32_t f) -> std::int16_t {
    return static_cast<std::int16_t>(std::lround(400.0 * std::cos(2.0 * kPi * 10.0 * (f - 1) / kRate)));
  });
  BlockSizeFFT = kFrames;
  frmViewSignal* v = OpenWithBar(640, 420);
  FreqOneGarmonic = 10.0;
  AccountActiveChannel();
  // The view lays itself out again at the next turn of the event loop.
  QCoreApplication::processEvents();
  KeyedStatusBar* bar = v->StatusBarParameter;
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    const QString key = QString::number(k);
    const QLabel* label = bar->Panel(key);
    ASSERT_TRUE(Shown(v, k));
    EXPECT_EQ(label->text(), Panel(v, k));
    EXPECT_FALSE(bar->Elided(key));
    EXPECT_LE(label->sizeHint().width(), label->width());
    EXPECT_TRUE(bar->rect().contains(label->geometry()));
  }
  // "ОУ (0-200Гц): 1000 / 1000 мкм " does not fit a sixth of 640 pixels:
  // two rows of 20 pixels, the picture below them.
  EXPECT_GE(bar->Rows(), 2);
  EXPECT_EQ(bar->height(), 20 * bar->Rows());
  EXPECT_EQ(v->pctSignal->y(), bar->height() + 1);
}

// Pulses every 256 frames at 1,024 Hz: 4 Hz, 240 rpm; flow 240 / 60 x 0.5 +
// 0.1 = 2.1 m/s. A single pulse has no interval: zeros.
TEST_F(ParameterBarWindow, CurrentMeterFromPulses) {
  ResetBarModel(1, 12);
  ChannelKu(1) = 0.5f;
  ChannelZero(1) = 0.1f;
  auto pulses = [](std::int32_t every) {
    WriteRecord(kFrames, kRate, 1, [every](int, std::int32_t f) -> std::int16_t {
      return (f - 100) % every < 5 && f >= 100 ? 4000 : 0;
    });
  };
  pulses(256);
  frmViewSignal* v = OpenWithBar();
  RecordingActive = 1;
  AccountActiveChannel();
  EXPECT_EQ(Panel(v, 1), QStringLiteral("Частота вращения: 240,00 об/мин (4,00 Гц)"));
  EXPECT_EQ(Panel(v, 2), QStringLiteral("Расход: 2,100 м/с"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ch1Parameter1")), QStringLiteral("240"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ch1Parameter2")), QStringLiteral("4"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ch1Parameter3")), QStringLiteral("2,1"));
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(Shown(v, k), k <= 2) << k;

  pulses(100000);  // one pulse
  AccountActiveChannel();
  EXPECT_EQ(Panel(v, 1), QStringLiteral("Частота вращения: 0,00 об/мин (0,00 Гц)"));
  EXPECT_EQ(Panel(v, 2), QStringLiteral("Расход: 0,000 м/с"));
  EXPECT_EQ(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ch1Parameter3")), QStringLiteral("0"));
}

// Eight whole periods of a sine of 1,000 codes, range 1, coefficient 3:
// maximum 1000 x 1.25 / (4 x 3) = 104.1667, minimum its negative, mean 0,
// RMS maximum / sqrt 2, under every type of the statistics.
TEST_F(ParameterBarWindow, StatisticsOfAWholePeriodSine) {
  ResetBarModel(1, 5);
  ChannelKu(1) = 3.0f;
  ChannelVolume(1) = 1;
  WriteRecord(kFrames, kRate, 1, [](int, std::int32_t f) { return SineAt(1000, 512, 1, f); });
  frmViewSignal* v = OpenWithBar();
  const double max = 1000 * 1.25 / (4 * 3);
  const double last = SineAt(1000, 512, 1, kFrames) * 1.25 / 12;  // -12 codes
  const struct {
    std::int32_t type;
    const char16_t *at1, *at10;  // maximum's text with divider 1 and 10
  } cases[] = {
      {4, u"104", u"10,42"},  {5, u"104", u"10,42"},  {6, u"104", u"10,417"},
      {7, u"104", u"10,42"},  {8, u"104", u"10,42"},  {9, u"104", u"10,42"},
      {10, u"104", u"10,42"}, {11, u"104", u"10,42"}, {16, u"104,17", u"10"},
  };
  RecordingActive = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ChannelType(1) = c.type;
    DimensionDivider = 1;
    NameValScaleY = QStringLiteral("ед");
    v->OutStatusBarParameter();
    EXPECT_NEAR(Stored(1, 3), max, 1e-4);
    EXPECT_NEAR(Stored(1, 5), -max, 1e-4);
    EXPECT_NEAR(Stored(1, 4), 0.0, 1e-9);
    EXPECT_NEAR(Stored(1, 6), max / std::sqrt(2.0), 0.05);
    EXPECT_EQ(Stored(1, 1), 0.0);
    EXPECT_NEAR(Stored(1, 2), last, 1e-12);
    EXPECT_EQ(Panel(v, 2),
              QStringLiteral("Максимальное: ") + QString::fromUtf16(c.at1) + QStringLiteral(" ед"));
    EXPECT_TRUE(v->State().ChannelParameterText(1).isEmpty());
    DimensionDivider = 10;
    v->OutStatusBarParameter();
    EXPECT_EQ(Panel(v, 2),
              QStringLiteral("Максимальное: ") + QString::fromUtf16(c.at10) + QStringLiteral(" ед"));
    EXPECT_NEAR(Stored(1, 3), max / 10, 1e-5);
    for (int k = 1; k <= 6; ++k) EXPECT_TRUE(Shown(v, k)) << k;
  }

  // A selection that begins after the view's end: the statistics take the
  // view, and so does the library.
  ChannelType(1) = 5;
  DimensionDivider = 1;
  ViewBegin = 1;
  ViewEnd = 2048;
  SelectBegin = 3000;
  SelectEnd = 3500;
  v->OutStatusBarParameter();
  EXPECT_NEAR(Stored(1, 3), max, 1e-4);
  EXPECT_NEAR(Stored(1, 5), -max, 1e-4);
  EXPECT_EQ(Stored(1, 1), 0.0);
  EXPECT_NEAR(Stored(1, 2), SineAt(1000, 512, 1, 2048) * 1.25 / 12, 1e-12);
  // A selection inside the view: frames 129..256, from the crest down to
  // 12 codes.
  SelectBegin = 129;
  SelectEnd = 256;
  v->OutStatusBarParameter();
  EXPECT_NEAR(Stored(1, 3), max, 1e-4);
  EXPECT_NEAR(Stored(1, 5), 12 * 1.25 / 12, 1e-6);
  EXPECT_NEAR(Stored(1, 1), max, 1e-4);
  EXPECT_NEAR(Stored(1, 2), 12 * 1.25 / 12, 1e-12);

  // A coefficient of 0 counts as 1 in every value, the library's as the
  // first and last frame's: the crest of 1,000 codes is 1000 x 1.25 / 4.
  SelectBegin = SelectEnd = 0;
  ChannelKu(1) = 0.0f;
  v->OutStatusBarParameter();
  const double max1 = 1000 * 1.25 / 4;
  EXPECT_NEAR(Stored(1, 3), max1, 1e-4);
  EXPECT_NEAR(Stored(1, 5), -max1, 1e-4);
  EXPECT_NEAR(Stored(1, 6), max1 / std::sqrt(2.0), 0.1);
  EXPECT_EQ(Stored(1, 1), 0.0);
  EXPECT_NEAR(Stored(1, 2), SineAt(1000, 512, 1, 2048) * 1.25 / 4, 1e-12);
  EXPECT_EQ(Panel(v, 2), QStringLiteral("Максимальное: 312 ед"));
}

// Values go to the store only during a measurement; a strain channel hides
// every panel, keeps no line and writes nothing, yet replaces the clipboard.
TEST_F(ParameterBarWindow, StoreOnlyDuringAMeasurementAndTheHideBranch) {
  ResetBarModel(2, 5);
  WriteRecord(kFrames, kRate, 2, [](int, std::int32_t f) { return SineAt(1000, 512, 1, f); });
  frmViewSignal* v = OpenWithBar();
  DeleteSetting(QStringLiteral("Channel"));
  v->OutStatusBarParameter();
  EXPECT_TRUE(GetSetting(QStringLiteral("Channel"), QStringLiteral("Ch1Parameter1")).isEmpty());
  RecordingActive = 1;
  v->OutStatusBarParameter();
  for (int k = 1; k <= 6; ++k)
    EXPECT_FALSE(GetSetting(QStringLiteral("Channel"), ParameterKey(1, k)).isEmpty()) << k;

  RecordingActive = 1;
  ChannelType(2) = 2;
  ActiveChannel = 2;
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  v->State().ChannelParameterText(2) = QStringLiteral("old");
  const QString panel6 = Panel(v, 6);
  v->OutStatusBarParameter();
  for (int k = 1; k <= 6; ++k) EXPECT_FALSE(Shown(v, k)) << k;
  EXPECT_EQ(Panel(v, 6), panel6);  // hidden with its text
  EXPECT_TRUE(v->State().ChannelParameterText(2).isEmpty());
  EXPECT_TRUE(GetSetting(QStringLiteral("Channel"), ParameterKey(2, 1)).isEmpty());
  EXPECT_EQ(Clipboard(), QStringLiteral("0\t"));
}

// A click marks a panel and back; the marks are stored and come back with
// the window.
TEST_F(ParameterBarWindow, PanelClickAndStoredBevels) {
  ResetBarModel(1, 5);
  WriteRecord(kFrames, kRate, 1, [](int, std::int32_t f) { return SineAt(1000, 512, 1, f); });
  SaveSetting(QStringLiteral("Signal"), QStringLiteral("PanelSelect02"), QStringLiteral("2"));
  frmViewSignal* v = OpenWithBar();
  using Bevel = KeyedStatusBar::Bevel;
  KeyedStatusBar* bar = v->StatusBarParameter;
  EXPECT_EQ(bar->PanelBevel(QStringLiteral("1")), Bevel::Sunken);
  EXPECT_EQ(bar->PanelBevel(QStringLiteral("2")), Bevel::Raised);

  QTest::mouseClick(bar->Panel(QStringLiteral("3")), Qt::LeftButton);
  EXPECT_EQ(bar->PanelBevel(QStringLiteral("3")), Bevel::Raised);
  EXPECT_EQ(GetSetting(QStringLiteral("Signal"), QStringLiteral("PanelSelect03")), QStringLiteral("2"));
  const QString text = Panel(v, 3);
  v->StatusBarParameter_PanelClick(3);
  EXPECT_EQ(bar->PanelBevel(QStringLiteral("3")), Bevel::Sunken);
  EXPECT_EQ(GetSetting(QStringLiteral("Signal"), QStringLiteral("PanelSelect03")), QStringLiteral("1"));
  EXPECT_EQ(Panel(v, 3), text);  // nothing recomputed
  EXPECT_EQ(bar->PanelBevel(QStringLiteral("2")), Bevel::Raised);

  v->StatusBarParameter_PanelClick(5);
  CloseSignalView();
  v = Open();
  EXPECT_EQ(v->StatusBarParameter->PanelBevel(QStringLiteral("5")), Bevel::Raised);
  EXPECT_EQ(v->StatusBarParameter->PanelBevel(QStringLiteral("3")), Bevel::Sunken);
}

// The "Function" panel: the formula at the cursor's raw code; a formula that
// is refused, also one read from a data file, leaves the panel as it was.
TEST_F(ParameterBarWindow, FunctionPanelAndAHostileFormulaFromADataFile) {
  ResetBarModel(1, 5);
  WriteRecord(kFrames, kRate, 1, [](int, std::int32_t f) { return static_cast<std::int16_t>(f - 1000); });
  QTemporaryDir dir;
  const QString hostile = QStringLiteral("createobject(\"wscript.shell\").run(\"calc\")");
  ChannelF(1) = hostile;
  PathFileData = dir.filePath(QStringLiteral("hostile.klv"));
  ASSERT_TRUE(SaveDataFile());

  ChannelF(1) = QString();
  frmViewSignal* v = Open();
  const QString function = QStringLiteral("Function");
  v->OutInfoToStatusBar();
  EXPECT_FALSE(v->StatusBar1->PanelVisible(function));
  ChannelF(1) = QStringLiteral("-x/3");
  v->State().CursorSample = 1002;  // code 2
  v->OutInfoToStatusBar();
  EXPECT_TRUE(v->StatusBar1->PanelVisible(function));
  EXPECT_EQ(v->StatusBar1->Text(function), QStringLiteral("f: -0,67 "));

  ASSERT_TRUE(OpenDataFile());
  ASSERT_EQ(ChannelF(1), hostile);
  v->OutInfoToStatusBar();
  EXPECT_TRUE(v->StatusBar1->PanelVisible(function));
  EXPECT_EQ(v->StatusBar1->Text(function), QStringLiteral("f: -0,67 "));
}

// Screenshots of the bar over runout, vibration and statistics records, for
// a person to look at.
TEST_F(ParameterBarWindow, Screenshots) {
  const struct {
    std::int32_t type;
    const char* name;
  } cases[] = {{0, "ParameterBarRunout"}, {1, "ParameterBarVibration"}, {5, "ParameterBarStatistics"}};
  for (const auto& c : cases) {
    ResetBarModel(1, c.type);
    WriteRecord(kFrames, kRate, 1, [](int, std::int32_t f) {
      return static_cast<std::int16_t>(SineAt(1000, 512, 1, f) + SineAt(200, 50, 1, f));
    });
    BlockSizeFFT = kFrames;
    FreqOneGarmonic = 2.0;
    SignalParameterMax = true;
    frmViewSignal* v = OpenWithBar(1100, 420);
    for (std::int32_t m = 0; m < 8; ++m) OtmetchickPos(m) = 1 + m * 512;
    OtmetchickCount = 8;
    AccountActiveChannel();
    EXPECT_FALSE(drawing::SaveScreenshot(v, QString::fromLatin1(c.name)).isEmpty());
    CloseSignalView();
  }
}

// During a measurement the record is copied again between the pieces of a
// refresh step, as the pump does: at every turn of the event loop, but
// while the step's computations run (RefreshComputing). The bar's bands,
// first harmonic, statistics and the channel maxima all come from the copy
// that stood when the step computed: an 8 Hz sine of 400 codes (64 whole
// periods; 8 s, as bands 1 and 2 ask 5.5 s), then copies of 440, 480, ...
// codes. Double amplitude
// 2 x 400 x 1.25 = 1000 um; physical maximum 500 mV.
TEST_F(ParameterBarWindow, DuringAMeasurementEverythingComesFromOneCopy) {
  const struct {
    std::int32_t type;
    std::vector<std::pair<std::int32_t, double>> stored;  // value number, closed form
  } cases[] = {
      {1, {{1, 1000.0}, {5, 1000.0}, {9, 1000.0}}},  // overall, band 2, first harmonic
      {5, {{3, 500.0}}},                             // statistics: the maximum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ResetBarModel(1, c.type);
    auto copy = [](double amplitude) {
      WriteRecord(2 * kFrames, kRate, 1,
                  [amplitude](int, std::int32_t f) { return SineAt(amplitude, 128, 1, f); });
    };
    copy(400);
    BlockSizeFFT = 2 * kFrames;
    FreqOneGarmonic = 8.0;
    SignalParameterMax = true;
    OpenWithBar();
    SetChecked(mnuFileRecord, true);
    RecordingActive = 1;
    RequestRefresh(1);
    int copies = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      QCoreApplication::processEvents();
      if (!RefreshComputing())
        copy(400 + 40 * ++copies);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (RefreshRunning() && std::chrono::steady_clock::now() < end);
    ASSERT_FALSE(RefreshRunning());
    ASSERT_GE(copies, 3);  // copies came between the pieces
    for (const auto& [number, value] : c.stored) EXPECT_NEAR(Stored(1, number), value, 2) << number;
    EXPECT_NEAR(ChannelMax(1), 400, 1);
    SetChecked(mnuFileRecord, false);
    RecordingActive = 0;
    CloseSignalView();
  }
}
