/*
 * Turns one snapshot of measured values into the contents of the parameter bar: panel texts, tool
 * tips and widths, a joined text line, a numbered value list and a clipboard text. The type of the
 * active channel picks a branch, and that branch's function writes its panels and values through a
 * Filler into the ParameterBarRun being built. Measured values come from the snapshot, while
 * channel settings and some display settings are read from globals during the build, so these
 * should not change meanwhile.
 */
#include "signalview/ParameterBar.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/rounding.h"
#include "compute/NoValue.h"
#include "compute/modAccount.h"
#include "core/modChannelUnits.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "model/modRegistry.h"
#include "signalview/SignalGeometry.h"

namespace {

// The panel layouts. Several channel types can share one, and Hide leaves the bar without panels.
enum class Branch {
  Hide,
  Runout,
  Displacement,
  PhaseMarker,
  Statistics,
  CurrentMeter,
  Velocity,
  Acceleration
};

// Types not listed, such as 2 and 13, fall to Hide; a new channel type shows nothing until it gets
// a case here.
Branch BranchOf(std::int32_t type) {
  switch (type) {
    case 0:
      return Branch::Runout;
    case 1:
      return Branch::Displacement;
    case 3:
      return Branch::PhaseMarker;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 16:
      return Branch::Statistics;
    case 12:
      return Branch::CurrentMeter;
    case 14:
      return Branch::Velocity;
    case 15:
      return Branch::Acceleration;
    default:
      return Branch::Hide;
  }
}

Branch ActiveBranch() {
  // The range test comes first so that ChannelType is not asked about a channel outside 1 .. 32.
  return ActiveChannel >= 1 && ActiveChannel <= 32 ? BranchOf(ChannelType(ActiveChannel)) : Branch::Hide;
}

const QString kSpaces = QStringLiteral("     ");  // between the texts of the parameter line

QString Whole(std::int64_t v) { return LongToText(v); }
QString Plain(double v) { return DoubleToText(v); }
QString Grouped(double v) { return FormatPattern(v, QStringLiteral("### ##0")); }

// Fills the panels of one branch in order and keeps its values.
class Filler {
 public:
  // The filler holds references to the run and the snapshot, so both must outlive it; it is meant
  // for one build, since first_ is not reset.
  Filler(ParameterBarRun& run, const ParameterSnapshot& snapshot, std::int32_t barWidth)
      : snapshot(snapshot), run_(run), barWidth_(barWidth) {}

  const ParameterSnapshot& snapshot;  // the values shown

  // Panel `panel` shown with its text and tool tip; `line` adds the text to
  // the channel's parameter line.
  void Fill(int panel, const QString& text, const QString& tip, bool line = true) {
    // Panels are numbered from 1 in this code, the array from 0.
    ParameterPanelUpdate& p = run_.panels[static_cast<std::size_t>(panel - 1)];
    p.visible = true;
    p.text = text;
    p.toolTip = tip;
    if (!line) return;
    // The first text replaces the line and later ones are appended after the spaces. The flag
    // decides this, not an empty line, so an empty first text would still count as first.
    run_.line = first_ ? text : run_.line + kSpaces + text;
    first_ = false;
  }
  void Value(std::int32_t number, const QString& text) {
    // Values are gathered just while RecordingActive is set; otherwise the list stays empty though
    // the panels are filled. The numbers are keys and need not match the panel or the order of the
    // calls.
    if (RecordingActive != 0) run_.values.push_back({number, text});
  }
  void Hide(int from, int to) {
    // Both ends are included, and from > to hides nothing, which is what Share gets when it uses
    // the full set of panels.
    for (int k = from; k <= to; ++k) run_.panels[static_cast<std::size_t>(k - 1)].visible = false;
  }
  // Panels 1..n share the bar; the others are hidden.
  void Share(int n) {
    // Panels 1..n are given a width but not made visible here: the branch must have called Fill
    // for each of them.
    Hide(n + 1, kParameterPanels);
    const std::int32_t w = PanelWidth(barWidth_, n);
    for (int k = 1; k <= n; ++k) run_.panels[static_cast<std::size_t>(k - 1)].width = w;
  }

 private:
  ParameterBarRun& run_;
  std::int32_t barWidth_;
  bool first_ = true;
};

// The first-harmonic amplitude as a whole number (half to even). A 32-bit
// number, so that an amplitude beyond 32,767 shows as itself.
std::int32_t HarmonicAmplitude(const ParameterSnapshot& s) { return kelvora::CLng(s.harmonicAmp); }
// Whether the first harmonic was measured (the rule of every surface:
// HarmonicMeasured), and the panel's tip: `tip`, or why it has no value.
bool HarmonicFound(const ParameterSnapshot& s) { return HarmonicMeasured(s.harmonicAmp, s.source.volume); }
// The tip, the value and the panel text all depend on HarmonicFound, so they agree on whether
// there is a number.
QString HarmonicTip(const ParameterSnapshot& s, const QString& tip) {
  return HarmonicFound(s) ? tip : HarmonicNoValueReason(s.harmonicAmp, s.source.volume);
}
// A text of the first harmonic for programs outside; none when it was not
// measured.
QString HarmonicValue(const ParameterSnapshot& s, const QString& text) {
  return HarmonicFound(s) ? text : QString();
}

// The spread of the per-revolution values, rounded down: panel `panel`,
// value `number`; the label alone and no value where it was not measured.
void Spread(Filler& f, int panel, std::int32_t number) {
  const bool measured = SpreadMeasured(f.snapshot.volumeSko);
  // The floored text is used for both the panel and the value: a spread of 12.9 gives 12 in both.
  const QString spread = measured ? Plain(std::floor(f.snapshot.volumeSko)) : QString();
  f.Fill(panel,
         measured ? QStringLiteral("СКО: ") + spread + QStringLiteral(" мкм")
                  : QStringLiteral("СКО: ") + SpreadMark(f.snapshot.volumeSko),
         QStringLiteral("СКО (среднее квадратическое отклонение)"));
  f.Value(number, spread);
}

// ---- Runout ------------------------------------------------------------------------------

void Runout(Filler& f, std::int32_t c) {
  const ParameterSnapshot& s = f.snapshot;
  // The largest value alone decides whether the level counts as measured; the mean is added when
  // it is above zero. 85 and 40 give "85 / 40", 85 and 0 give "85".
  const std::int32_t max = s.volumeMax[1], mean = s.volumeMean[1];
  const QString prefix = QStringLiteral("ОУ (0-20Гц): ");
  // No number where the level was not measured (no frame in the window).
  const QString overall = !VolumeValueMeasured(max) ? QString()
                          : mean > 0                ? Whole(max) + QStringLiteral(" / ") + Whole(mean)
                                                    : Whole(max);
  // An empty `overall` means not measured, and the text and the tip both test it, so the mark
  // appears together with its reason.
  f.Fill(1, overall.isEmpty() ? prefix + VolumeValueMark(max) : prefix + overall + QStringLiteral(" мкм "),
         overall.isEmpty() ? VolumeValueTip(max, BandNoValueReason(0, s.bandSpan))
                           : (mean > 0 ? QStringLiteral("ОУ: максимальное / среднее значение (2А)")
                                       : QStringLiteral("ОУ: максимальное значение (2А)")));
  // Key 1 carries the whole text, "85 / 40" included; Level, by contrast, splits its two numbers
  // over two keys.
  f.Value(1, overall);

  const std::int32_t a = HarmonicAmplitude(s);
  const std::int32_t phase = s.harmonicPhase;
  f.Fill(2,
         HarmonicFound(s) ? QStringLiteral("1 гарм.: ") + Whole(a) + QStringLiteral(" мкм / ") +
                                Whole(phase) + QStringLiteral("° ")
                          : QStringLiteral("1 гарм.: ") + NoValueMark(),
         HarmonicTip(s, QStringLiteral("Усредненная амплитуда 1 гармоники (2А)")));
  f.Value(2, HarmonicValue(s, Whole(a)));
  f.Value(3, HarmonicValue(s, Whole(phase)));

  // Shaft displacement towards the sensor, from the zero code.
  const double d = RunoutOffset(c, s.zeroCode);
  // The displacement stands in panel 3 but has key 4, because the harmonic in panel 2 took keys 2
  // and 3.
  f.Value(4, Plain(d));
  f.Fill(3, QStringLiteral("Смещение: ") + Plain(d) + QStringLiteral(" мкм "),
         QStringLiteral("Смещение вала в сторону датчика"));

  Spread(f, 4, 5);
  f.Share(4);
}

// ---- Vibration ----------------------------------------------------------------------------

struct VibrationType {
  // The units carry their own blanks and the slash because the texts are joined without
  // separators: amplitude 12 and phase 90 with u" мкм / " give "12 мкм / 90° ".
  const char16_t* unit;          // after the overall level
  const char16_t* maxTip;        // overall level, largest and mean
  const char16_t* meanTip;       // overall level, mean alone
  const char16_t* harmonicUnit;  // after the amplitude
  const char16_t* harmonicTip;
};

constexpr VibrationType kDisplacement = {u" мкм ", u"ОУ: максимальное / среднее значение (2А)",
                                         u"ОУ: среднее значение (2А)", u" мкм / ",
                                         u"1 гармоника: амплитуда (2А) / фаза"};
constexpr VibrationType kVelocity = {u" мм/с ", u"ОУ: максимальное / среднее значение (СКЗ)",
                                     u"ОУ: среднее значение (СКЗ)", u" мм/с / ",
                                     u"1 гармоника: амплитуда (СКЗ) / фаза"};
constexpr VibrationType kAcceleration = {u" м/с2 ", u"ОУ: максимальное / среднее значение (Пик)",
                                         u"ОУ: среднее значение (Пик)", u" м/с2 / ",
                                         u"1 гармоника (Пик): амплитуда / фаза"};

// A text of the tables above as a QString.
QString Utf16Text(const char16_t* s) { return QString::fromUtf16(s); }

// One level panel: band `band` of the largest and mean peak-to-peak values, keys
// 2 band + 1 and 2 band + 2.
void Level(Filler& f, int panel, int band, const QString& label, const QString& unit, const QString& maxTip,
           const QString& meanTip) {
  const std::int32_t max = f.snapshot.volumeMax[static_cast<std::size_t>(band)],
                     mean = f.snapshot.volumeMean[static_cast<std::size_t>(band)];
  // Both numbers are needed: if one is missing, both values go out empty, so a reader outside does
  // not get half a pair.
  if (!VolumeValueMeasured(max) || !VolumeValueMeasured(mean)) {
    // No band value: the label with the mark, the tool tip saying why, the
    // values for programs outside empty.
    f.Value(2 * band + 1, QString());
    f.Value(2 * band + 2, QString());
    // The mark and the reason describe the number that is missing; when both are, the largest
    // value is the one described.
    const std::int32_t missing = VolumeValueMeasured(max) ? mean : max;
    f.Fill(panel, label + VolumeValueMark(missing),
           VolumeValueTip(missing, BandNoValueReason(band, f.snapshot.bandSpan)));
    return;
  }
  // Bands 0 .. 3 take keys 1 .. 8 (band 3 gives 7 and 8), which leaves 9 and 10 to Harmonic and 11
  // to the spread of Displacement. A fifth band would collide with them.
  f.Value(2 * band + 1, Whole(max));
  f.Value(2 * band + 2, Whole(mean));
  // The setting affects the panel text alone; both values were handed out above in either case.
  if (SignalParameterMax)
    f.Fill(panel, label + Whole(max) + QStringLiteral(" / ") + Whole(mean) + unit, maxTip);
  else
    f.Fill(panel, label + Whole(mean) + unit, meanTip);
}

// The first-harmonic panel with its amplitude text (keys 9 and 10).
void Harmonic(Filler& f, int panel, const VibrationType& t, const QString& amplitude) {
  // The amplitude arrives as text because each caller formats it differently; here it is paired
  // with the phase and dropped from the value and the panel when the harmonic was not measured.
  const std::int32_t phase = f.snapshot.harmonicPhase;
  f.Value(9, HarmonicValue(f.snapshot, amplitude));
  f.Value(10, HarmonicValue(f.snapshot, Whole(phase)));
  f.Fill(panel,
         HarmonicFound(f.snapshot) ? QStringLiteral("1 гарм.: ") + amplitude + Utf16Text(t.harmonicUnit) +
                                         Whole(phase) + QStringLiteral("° ")
                                   : QStringLiteral("1 гарм.: ") + NoValueMark(),
         HarmonicTip(f.snapshot, Utf16Text(t.harmonicTip)));
}

// Fills six panels: the overall level and three frequency bands in panels 1 .. 4, then the first
// harmonic and the spread. The two label tables are indexed by band, so their order must match the
// band order of the snapshot's arrays.
void Displacement(Filler& f) {
  static constexpr const char16_t* kLabels[] = {u"ОУ (0-200Гц): ", u"0-1Гц: ", u"1-30Гц: ", u"30-200Гц: "};
  static constexpr const char16_t* kBandNames[] = {u"ОУ", u"НЧ", u"СЧ", u"ВЧ"};
  for (int band = 0; band <= 3; ++band) {
    const QString name = Utf16Text(kBandNames[band]);
    Level(f, band + 1, band, Utf16Text(kLabels[band]), Utf16Text(kDisplacement.unit),
          name + QStringLiteral(": максимальное / среднее значение (2А)"),
          name + QStringLiteral(": среднее значение (2А)"));
  }
  Harmonic(f, 5, kDisplacement, Whole(HarmonicAmplitude(f.snapshot)));
  Spread(f, 6, 11);
  f.Share(6);
}

// Shows just band 0 and the harmonic, so the keys given out are 1, 2, 9 and 10. The harmonic keeps
// the keys it has in Displacement, although it stands in panel 2 here.
void VelocityOrAcceleration(Filler& f, const VibrationType& t, const QString& amplitude) {
  Level(f, 1, 0, QStringLiteral("ОУ (0-200Гц): "), Utf16Text(t.unit), Utf16Text(t.maxTip),
        Utf16Text(t.meanTip));
  Harmonic(f, 2, t, amplitude);
  f.Share(2);
}

// ---- Phase marker ------------------------------------------------------------------------

void PhaseMarker(Filler& f) {
  const ParameterSnapshot& s = f.snapshot;
  // The panel shows the ready-made global RotationText, while the values carry the first and last
  // speeds of the snapshot as separate numbers.
  f.Fill(1, QStringLiteral("Частота вращения: ") + RotationText, QStringLiteral("Частота вращения"));
  f.Value(1, Plain(s.rpmFirst));
  f.Value(2, Plain(s.rpmLast));
  f.Value(3, Whole(s.percentFirst));
  f.Value(4, Whole(s.percentLast));
  // N marks enclose N - 1 revolutions: 11 marks give 10. With fewer than two marks no revolution
  // is enclosed, and NumberRotorRecord is used instead. The 64-bit type keeps the subtraction from
  // overflowing.
  const std::int64_t revolutions =
      std::int64_t{s.marks} - 1 >= 1 ? std::int64_t{s.marks} - 1 : NumberRotorRecord;
  f.Value(5, Whole(revolutions));
  f.Fill(2, QStringLiteral("Количество оборотов: ") + Whole(revolutions) + u' ',
         QStringLiteral("Количество оборотов"));
  f.Fill(3,
         QStringLiteral("Номинальная частота 1 гармоники: ") + FormatStandard(FreqOneGarmonic) +
             QStringLiteral(" Гц "),
         QStringLiteral("Частота 1 гармоники"));
  f.Value(6, Plain(FreqOneGarmonic));
  f.Share(3);
}

// ---- Current meter ------------------------------------------------------------------------

void CurrentMeter(Filler& f) {
  const float rpm = f.snapshot.meterRpm;
  // Revolutions per minute to hertz: 90 gives 1.5. The single-precision divisor keeps the result a
  // float, as SingleToText is used on it below.
  const float hz = rpm / 60.0f;
  const float speed = f.snapshot.meterSpeed;
  f.Fill(1,
         QStringLiteral("Частота вращения: ") + FormatStandard(rpm) + QStringLiteral(" об/мин (") +
             FormatStandard(hz) + QStringLiteral(" Гц)"),
         QStringLiteral("Частота вращения"));
  // The values are written from the unformatted numbers, so they may carry more digits than the
  // panel texts.
  f.Value(1, SingleToText(rpm));
  f.Value(2, SingleToText(hz));
  f.Fill(2,
         QStringLiteral("Расход: ") + FormatPattern(speed, QStringLiteral("0.000")) + QStringLiteral(" м/с"),
         QStringLiteral("Расход"));
  f.Value(3, SingleToText(speed));
  f.Share(2);
}

// ---- Statistics ------------------------------------------------------------------------------

// The physical value of code `code` of channel c over the divider d.
double SampleValue(std::int32_t c, std::int32_t code, std::int32_t zeroCode, double d) {
  // The order of the steps matters: the channel zero is subtracted after the gain but before the
  // coefficient. For type 4, code 2000 and zero code 1200 leave 800, times 1.25 is 1000; with gain
  // 1, channel zero 0 and coefficient 8 that gives 125, then divided by d. The caller keeps d from
  // being zero.
  double x = code;
  const std::int32_t type = ChannelType(c);
  if (type == 4 || type == 5) x -= zeroCode;  // the others take the raw code
  double v = x * 1.25 / signalgeo::GainOf(ChannelVolume(c)) - ChannelZero(c);
  v = v / signalgeo::Koef(ChannelKu(c));
  return v / d;
}

// The number text of the type's pattern: the floor of v grouped "### ##0",
// or two decimals ("Standard"; "0.000" for pressure).
QString StatisticText(std::int32_t type, double v, double d) {
  // Type 16 works the other way round from the rest. For 1234.56, other types show "1 234" when d
  // is 1 and decimals when it is not; type 16 shows decimals when d is 1. The three decimals of
  // type 6 therefore appear just with a divider other than 1.
  const bool floorRule = type == 16 ? d != 1.0 : d == 1.0;
  if (floorRule) return Grouped(std::floor(v));
  if (type == 6) return FormatPattern(v, QStringLiteral("0.000"));
  return FormatStandard(v);
}

void Statistics(Filler& f, std::int32_t c) {
  const ParameterSnapshot& s = f.snapshot;
  // A divider of zero means no scaling here, which also protects the divisions below.
  const double d = DimensionDivider != 0 ? DimensionDivider : 1.0;
  // The rows stand in panel order, while the last column is the key, which runs differently: the
  // final value is in panel 6 but has key 2. The first and last samples are raw codes and need
  // SampleValue; the other four need just the divider.
  const struct {
    const char16_t* name;
    double value;
    std::int32_t number;
  } parameters[] = {
      {u"Начальное", SampleValue(c, s.firstCode, s.zeroCode, d), 1},
      {u"Максимальное", s.valueMax / d, 3},
      {u"Среднее", s.valueMean / d, 4},
      {u"СКЗ", s.valueRms / d, 6},
      {u"Минимальное", s.valueMin / d, 5},
      {u"Конечное", SampleValue(c, s.lastCode, s.zeroCode, d), 2},
  };
  int panel = 1;
  for (const auto& p : parameters) {
    f.Value(p.number, Plain(p.value));
    const QString name = Utf16Text(p.name);
    // The false keeps these six texts out of the parameter line, so this branch adds nothing to
    // run.line.
    f.Fill(panel++,
           name + QStringLiteral(": ") + StatisticText(ChannelType(c), p.value, d) + u' ' + NameValScaleY,
           name, false);
  }
  f.Share(6);
}

}  // namespace

ParameterBarRun BuildParameterBar(const ParameterSnapshot& snapshot, std::int32_t barWidth) {
  ParameterBarRun run;
  // Made before the branch is chosen, so the clipboard text exists even when the panels are
  // hidden.
  run.clipboard = ValueListText(snapshot.valueList);
  Filler f(run, snapshot, barWidth);
  const std::int32_t c = ActiveChannel;
  // The branches that use c are reached just with a channel in 1 .. 32, because ActiveBranch gives
  // Hide for the rest.
  switch (ActiveBranch()) {
    case Branch::Runout:
      Runout(f, c);
      break;
    case Branch::Displacement:
      Displacement(f);
      break;
    case Branch::PhaseMarker:
      PhaseMarker(f);
      break;
    case Branch::Statistics:
      Statistics(f, c);
      break;
    case Branch::CurrentMeter:
      CurrentMeter(f);
      break;
    case Branch::Velocity:
      // Velocity and acceleration share one function, so the number format that differs between
      // them is applied here.
      VelocityOrAcceleration(f, kVelocity, FormatPattern(snapshot.harmonicAmp, QStringLiteral("#.0")));
      break;
    case Branch::Acceleration:
      VelocityOrAcceleration(f, kAcceleration, FormatStandard(snapshot.harmonicAmp));
      break;
    case Branch::Hide:
      f.Hide(1, kParameterPanels);
      break;
  }
  return run;
}

ParameterBarRun BuildParameterBar(std::int32_t barWidth) {
  // One snapshot serves the whole build, so the panels, values and clipboard text describe the
  // same measurement.
  return BuildParameterBar(TakeParameterSnapshot(), barWidth);
}

QString ValueListText(const std::vector<double>& list) {
  const double count = list.empty() ? 0.0 : list.front();
  // Element 0 holds the count and the items follow. The count is limited to the items present: {3,
  // 10, 20} gives n = 2 and the text "3", "10", "20", each followed by a tab. The count is printed
  // as stored, not as limited, and an empty list gives "0" and a tab.
  const std::int32_t n =
      std::clamp(kelvora::CLng(count), 0, std::max(0, static_cast<std::int32_t>(list.size()) - 1));
  QString text = Plain(count) + u'\t';
  for (std::int32_t i = 1; i <= n; ++i) text += Plain(list[static_cast<std::size_t>(i)]) + u'\t';
  return text;
}

QString ValueListText() {
  // The limit bounds the copy to 1001 elements, the count included; the + 1 below is for the count
  // in element 0.
  const std::int32_t n = std::clamp(kelvora::CLng(ParameterValueList(0)), 0, 1000);
  return ValueListText(std::vector<double>(ParameterValueList.data(), ParameterValueList.data() + n + 1));
}

std::int32_t PanelWidth(std::int32_t barWidth, int n) {
  // The quotient is rounded half to even: 1001 over 2 panels is 500.5 and gives 500. No panels
  // give width 0 and no division.
  return n > 0 ? kelvora::CLng(double(barWidth) / n) : 0;
}

QString ParameterKey(std::int32_t channel, std::int32_t number) {
  // Channel 3 and number 5 give "Ch3Parameter5"; the number is the key a branch passed to
  // Filler::Value, not a panel.
  return QStringLiteral("Ch%1Parameter%2").arg(channel).arg(number);
}

// Padded to two digits with zeros, so panel 3 gives "PanelSelect03".
QString PanelSelectKey(int panel) { return QStringLiteral("PanelSelect%1").arg(panel, 2, 10, QChar(u'0')); }
