#include "views/orbit/TraectoriaScene.h"

#include <QFontMetrics>
#include <QRect>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "common/rounding.h"
#include "compute/NoValue.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "views/modViewText.h"

namespace {

using kelvora::CLng;

constexpr std::int32_t kMinPlot = 50;
// Marks the phase-mark table can hold.
constexpr std::int32_t kMarkSlots = 10001;

// A message across the plot, a third of the way down: broken at its spaces
// into lines that fit the plot's width, each line centred.
void Centred(TraectoriaScene& s, const QFontMetrics& fm, const QString& text) {
  QStringList lines;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString longer = lines.isEmpty() ? word : lines.last() + QLatin1Char(' ') + word;
    if (!lines.isEmpty() && fm.horizontalAdvance(longer) <= s.W)
      lines.last() = longer;
    else
      lines.append(word);
  }
  const int lh = fm.height();
  int y = CLng((s.H - lh * static_cast<int>(lines.size())) / 3.0);
  for (const QString& line : lines) {
    s.texts.push_back({QPoint(std::max(0, CLng((s.W - fm.horizontalAdvance(line)) * 0.5)), y), line});
    y += lh;
  }
}

// The dotted grid every fifth of the scale from the origin, as far as the
// plot reaches, with the distance written at both ends of each line.
void Grid(TraectoriaScene& s, const TraectoriaViewState& st, const QFontMetrics& fm, double divider) {
  const std::int32_t W = s.W, H = s.H;
  const double g = std::min(W, H) / 10.0;
  const double fifth = s.scaleXY / 5.0;
  const int lh = fm.height();
  const int sx = s.axesOf.sx, sy = s.axesOf.sy;
  auto label = [&](int sign, double L) { return ShortText(sign * L / divider); };
  // An axis without a direction (a refused pair) has no distances to write.
  const bool rowLabels = sy != 0, columnLabels = sx != 0;
  double L = CLng(fifth);
  for (int k = 1; k * g <= std::abs(st.OriginY) + H; ++k) {
    const double t = k * g;
    std::int32_t y = CLng(st.OriginY - t);
    if (y > 0 && y <= H) {
      s.grid.emplace_back(W, y, 0, y);
      if (rowLabels && lh < y) {
        const QString text = label(-sy, L);
        s.texts.push_back({QPoint(0, y), text});
        s.texts.push_back({QPoint(W - fm.horizontalAdvance(text), y), text});
      }
    }
    y = CLng(st.OriginY + t);
    if (y > 0 && y <= H) {
      s.grid.emplace_back(W, y, 0, y);
      if (rowLabels && y < H - lh) {
        const QString text = label(sy, L);
        s.texts.push_back({QPoint(0, y - 12), text});
        s.texts.push_back({QPoint(W - fm.horizontalAdvance(text), y - 12), text});
      }
    }
    L = CLng(L + fifth);
  }
  L = CLng(fifth);
  for (int k = 1; k * g <= std::abs(st.OriginX) + W; ++k) {
    const double t = k * g;
    std::int32_t x = CLng(st.OriginX - t);
    if (x > 0 && x <= W) {
      s.grid.emplace_back(x, H, x, 0);
      const QString text = label(-sx, L);
      if (columnLabels && fm.horizontalAdvance(text) / 2.0 < x) {
        s.texts.push_back({QPoint(x, 0), text});
        s.texts.push_back({QPoint(x, H - lh), text});
      }
    }
    x = CLng(st.OriginX + t);
    if (x > 0 && x <= W) {
      s.grid.emplace_back(x, H, x, 0);
      const QString text = label(sx, L);
      if (columnLabels && x < W - fm.horizontalAdvance(text) / 2.0) {
        const int left = x - 5 * static_cast<int>(text.size());
        s.texts.push_back({QPoint(left, 0), text});
        s.texts.push_back({QPoint(left, H - lh), text});
      }
    }
    L = CLng(L + fifth);
  }
}

// The grid's distances (the texts after the first `letters`, the axis
// letters) that would touch a letter are left out: the letters stay clear,
// a space around each.
void KeepLabelsOffTheLetters(TraectoriaScene& s, const QFontMetrics& fm, std::size_t letters) {
  const int gap = fm.horizontalAdvance(QLatin1Char(' '));
  auto box = [&](const TraectoriaText& t) {
    return QRect(t.topLeft, QSize(fm.horizontalAdvance(t.text), fm.height()));
  };
  std::vector<QRect> clear;
  for (std::size_t i = 0; i < letters && i < s.texts.size(); ++i)
    clear.push_back(box(s.texts[i]).adjusted(-gap, 0, gap, 0));
  auto touches = [&](const TraectoriaText& t) {
    const QRect b = box(t);
    return std::any_of(clear.begin(), clear.end(), [&](const QRect& c) { return c.intersects(b); });
  };
  if (s.texts.size() > letters)
    s.texts.erase(
        std::remove_if(s.texts.begin() + static_cast<std::ptrdiff_t>(letters), s.texts.end(), touches),
        s.texts.end());
}

void Ellipse(TraectoriaScene& s, const TraectoriaViewState& st) {
  s.centreX = st.OriginX;
  s.centreY = st.OriginY;
  const std::int32_t X = s.axesOf.xChannel, Y = s.axesOf.yChannel;
  // Each channel's first harmonic from the channel step, in spectrum arrays
  // of the orbit's own: the data model keeps what it holds.
  static SpectrumBuffers buffers;
  auto firstHarmonic = [](std::int32_t channel) {
    ChannelStepInputs in = ChannelStepInputsOf(channel);
    in.volumeField = false;
    const ChannelStepResults r = AccountChannelStep(in, buffers.Arrays());
    return std::tuple{r.probeAmp(0), r.probePhase(0), HarmonicMeasured(r.probeAmp(0), r.gain)};
  };
  const auto [ampX, phaseX, measuredX] = firstHarmonic(X);
  const auto [ampY, phaseY, measuredY] = firstHarmonic(Y);
  const double ax = CLng(ampX), phx = phaseX;
  const double ay = CLng(ampY), phy = phaseY;
  // Without a first harmonic measured on both axes (no spectrum, or a line
  // too weak for its phase to be measured) there is none to draw.
  if (!measuredX || !measuredY) return;
  const double kx = s.axesOf.sx / s.micronsPerPixel, ky = s.axesOf.sy / s.micronsPerPixel;
  auto point = [&](double theta) {
    return QPoint(CLng(ax * std::cos((phx + 90.0) / 180.0 * kPi + theta) * kx / 2.0 + st.OriginX),
                  CLng(ay * std::cos((phy + 90.0) / 180.0 * kPi + theta) * ky / 2.0 + st.OriginY));
  };
  s.ellipse.reserve(1002);
  s.ellipse.append(point(0.0));
  for (int j = 1; j <= 1001; ++j) s.ellipse.append(point(j * kTwoPi / 1000.0));
}

// A channel's recorded codes as pixels from the origin along its axis (sign
// s): the physical value by the program's one rule, (code − zero code) ×
// 1.25 / 4^range / ChannelKu, less the begin point ChannelKS (a code of
// range 0) with AccountOffset on, which takes the place of the zero code.
struct AxisScale {
  double zeroCode = 0, begin = 0, gain = 1, factor = 0;
  AxisScale(std::int32_t n, int sign, double micronsPerPixel) : gain(ChannelGain(n)) {
    if (StatusFilterConst) zeroCode = ChannelZeroCode(n);
    if (AccountOffset) {
      zeroCode = 0;
      begin = CLng(ChannelKS(n));
    }
    factor = sign * 1.25 / orbit::Sensitivity(n) / micronsPerPixel;
  }
  double Pixels(double code) const { return ((code - zeroCode) / gain - begin) * factor; }
};

void Trace(TraectoriaScene& s, const TraectoriaViewState& st) {
  const std::int32_t X = s.axesOf.xChannel, Y = s.axesOf.yChannel;
  const AxisScale ax(X, s.axesOf.sx, s.micronsPerPixel), ay(Y, s.axesOf.sy, s.micronsPerPixel);
  auto point = [&](double cx, double cy) {
    return QPoint(CLng(ax.Pixels(cx) + st.OriginX), CLng(ay.Pixels(cy) + st.OriginY));
  };
  const QPoint centre = point(ChannelMean(X), ChannelMean(Y));
  s.centreX = centre.x();
  s.centreY = centre.y();
  // The begin point, a code of range 0, where the record's range puts it.
  s.begin = point(ChannelKS(X) * ax.gain, ChannelKS(Y) * ay.gain);
  s.centreCross = Checked(mnuTraectoriaCenterRotor);
  s.centre = centre;
  s.beginCross = Checked(mnuTraectoriaBeginPoint);
  s.beginColor = ColorBeginPoint;

  const std::int32_t frames = RecordedWindowNow().frames;
  if (frames < 1) return;
  auto sample = [&](std::int32_t i) { return point(SignalData(X, i), SignalData(Y, i)); };
  const std::int32_t first = s.windowBegin, last = s.windowEnd;
  s.trace.reserve(last - first + 1);
  s.traceSample.reserve(static_cast<std::size_t>(last - first + 1));
  for (std::int32_t i = first; i <= last; ++i) {
    const QPoint p = sample(i);
    if (!s.trace.isEmpty() && s.trace.constLast() == p) continue;
    s.trace.append(p);
    s.traceSample.push_back(i);
  }
  if (!TraectoriaOtmetchick) return;
  s.markColor = ColorLineOtmetchick;
  const std::int32_t count = std::min(OtmetchickCount, kMarkSlots);
  for (std::int32_t m = 0; m < count; ++m) {
    const std::int32_t p = OtmetchickPos(m);
    if (p < first || p > last) continue;
    const QPoint at = sample(p);
    s.marks.emplace_back(centre, 2 * at - centre);
    s.markSample.push_back(p);
  }
}

}  // namespace

TraectoriaScene BuildTraectoriaScene(const TraectoriaViewState& st, int sliderValue, const QFont& font,
                                     const TraectoriaSceneOptions& options) {
  TraectoriaScene s;
  s.W = st.PlotWidth;
  s.H = st.PlotHeight;
  s.pairFirst = st.PairFirst;
  s.pairSecond = st.PairSecond;
  s.axesOf.xChannel = st.XChannel;
  s.axesOf.yChannel = st.YChannel;
  s.scaleXY = st.ScaleXY;
  s.micronsPerPixel = st.MicronsPerPixel;
  s.centreX = st.CentreX;
  s.centreY = st.CentreY;
  // The orbit window within the record in memory (a shorter record may have
  // been loaded since it was chosen).
  const std::int32_t frames = std::max(RecordedWindowNow().frames, 1);
  s.windowBegin = std::clamp(st.WindowBegin, 1, frames);
  s.windowEnd = std::clamp(st.WindowEnd, s.windowBegin, frames);
  if (s.W < kMinPlot || s.H < kMinPlot) return s;

  s.drawn = true;
  s.caption = QStringLiteral("Траектория движения вала");
  s.gridColor = options.copy ? 0 : ColorGrid;
  s.textColor = ColorText;
  const QFontMetrics fm(font);
  const std::int32_t W = s.W, H = s.H;
  s.texts.push_back({QPoint(st.OriginX + 2, 0), QStringLiteral("ВБ")});
  s.texts.push_back({QPoint(1, st.OriginY - 12), QStringLiteral("ПБ")});
  // The right and bottom letters stand wholly inside the plot in any font.
  const QString right = QStringLiteral("ЛБ");
  s.texts.push_back({QPoint(std::min(W - 18, W - 2 - fm.horizontalAdvance(right)), st.OriginY - 12), right});
  s.texts.push_back({QPoint(st.OriginX + 2, std::min(H - 18, H - fm.height())), QStringLiteral("НБ")});
  constexpr std::size_t kAxisLetters = 4;  // the texts so far
  s.axes.emplace_back(0, st.OriginY, W, st.OriginY);
  s.axes.emplace_back(st.OriginX, 0, st.OriginX, H);

  s.pairFirst = ActiveChannel >= 1 && ActiveChannel <= 31 ? ActiveChannel : 1;
  s.pairSecond = s.pairFirst + 1;
  s.pairOk = IsOrbitPair(s.pairFirst);
  if (!s.pairOk) {
    Centred(s, fm, QStringLiteral("Построение траектории невозможно"));
    return s;
  }
  const QString d1 = ChannelDirect(s.pairFirst), d2 = ChannelDirect(s.pairSecond);
  s.caption += QStringLiteral(" (") + d1 + QLatin1Char('-') + d2 + QLatin1Char(')');

  // The extents in µm, the largest deviation brought to range 0 (codes of
  // range 0 are those of the begin point).
  auto extent = [](std::int32_t n) {
    const double deviation = ChannelMax(n) / ChannelGain(n);
    const double codes = AccountOffset ? std::abs(ChannelKS(n) + deviation) : deviation;
    return static_cast<double>(CLng(std::abs(orbit::Microns(codes, n))));
  };
  if (sliderValue == -1 && !st.SliderBusy)
    if (const std::int32_t scale = orbit::AutoScale(extent(s.pairFirst), extent(s.pairSecond)))
      s.scaleXY = scale;
  // No usable scale (none fits and none was stored): the smallest step.
  if (s.scaleXY <= 0) s.scaleXY = 10;
  SetDimensionByScale(s.scaleXY);
  const double divider = DimensionDivider != 0 ? DimensionDivider : 1;

  s.axesOf = orbit::AxesByDirections(d1, d2, s.pairFirst, s.pairSecond, st.XChannel, st.YChannel);
  s.micronsPerPixel = s.scaleXY / static_cast<double>(std::min(W, H)) * 2.0;
  Grid(s, st, fm, divider);
  KeepLabelsOffTheLetters(s, fm, kAxisLetters);
  s.reachedEnd = true;
  if (!s.axesOf.drawable) {
    Centred(s, fm,
            QStringLiteral("Траекторию невозможно построить по направлениям: ") + d1 + QLatin1Char('-') + d2);
    return s;
  }
  s.traceColor = ChannelColor(s.pairFirst);
  if (Checked(mnuTraectoriaFirstGarmonic))
    Ellipse(s, st);
  else
    Trace(s, st);

  s.dart = orbit::DirectionDart(s.centreX, s.centreY, W, H);
  if (s.dart.shown) {
    // The label under the dart (above it where the plot ends first), clear
    // of its arrow.
    const QString text = QStringLiteral("Центр траектории");
    QRect mark;
    for (const auto* side : {&s.dart.left, &s.dart.right})
      for (const QPoint& p : *side) mark |= QRect(p, QSize(1, 1));
    const int lh = fm.height();
    const int y = mark.bottom() + 4 + lh <= H ? mark.bottom() + 4 : mark.top() - 4 - lh;
    s.dartLabel = {QPoint(CLng(W / 2.0 - fm.horizontalAdvance(text) / 2.0), y), text};
  }
  return s;
}
