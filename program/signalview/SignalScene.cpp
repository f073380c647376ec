#include "signalview/SignalScene.h"

#include <QFontMetrics>
#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>

#include "Kelvora.h"
#include "common/channeltype.h"
#include "core/modCommands.h"
#include "compute/modLibrary.h"
#include "model/SharedNames.h"
#include "model/SignalPyramid.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "signalview/SignalViewState.h"

using signalgeo::Nearest;

namespace {

constexpr std::int32_t kInputAnalogSynchro = 3;
const QString kOtmetchickText = QStringLiteral("Порог срабатывания отметчика");
const QString kSynchroText = QStringLiteral("Порог срабатывания синхронизации");
const QString kFilterText = QStringLiteral("Фильтрация постоянной составляющей");

// The advance of the filter notice's text in a font, kept per thread for the font it was measured
// in (its key, and its height, which follows the resolution it is measured at).
std::int32_t FilterTextAdvance(const QFont& font, const QFontMetrics& fm) {
  thread_local QString measured;
  thread_local int measuredHeight = -1;
  thread_local std::int32_t advance = -1;
  const QString key = font.key();
  if (advance < 0 || key != measured || fm.height() != measuredHeight) {
    measured = key;
    measuredHeight = fm.height();
    advance = fm.horizontalAdvance(kFilterText);
  }
  return advance;
}

// A text measure of the form in twips (15 to the pixel) divided as the
// placements divide it.
std::int32_t TwipsOver(int pixels, int divisor) { return Nearest(pixels * 15.0 / divisor); }

QLine Horizontal(std::int32_t y, std::int32_t width) { return QLine(0, y, width, y); }
QLine Vertical(std::int32_t x, std::int32_t height) { return QLine(x, 0, x, height); }

// The scale a channel is drawn at.
std::int32_t DrawnScale(std::int32_t n) {
  return ScaleSet(ChannelYm(n)) ? ChannelYm(n) : AutoScaleOf(n, std::max(1, CountChannelsShown()));
}

// The points of columns first..first + count - 1 of a polyline ending at
// column `end` (those past it have none), from their rows.
void PolylinePart(QPoint* points, const std::int32_t* rows, std::int32_t first, std::int32_t count,
                  std::int32_t end) {
  if (first == 0 && count > 0) points[0] = QPoint(0, rows[0]);
  QPoint* p = points + 2 * first + 1;
  rows += 2 * first;
  for (std::int32_t x = first + 1; x <= std::min(first + count, end); ++x, rows += 2) {
    *p++ = QPoint(x, rows[0]);
    *p++ = QPoint(x, rows[1]);
  }
}

class Builder {
 public:
  Builder(SignalScene& scene, const SignalViewState& s, const QFont& font, ColumnSource source,
          bool tracesLater = false)
      : s_(s), fm_(font), source_(source), tracesLater_(tracesLater), scene_(scene) {
    Reset();
    scene_.font = font;
  }

  void Build() {
    w_ = s_.PictureWidth;
    h_ = s_.PictureHeight;
    scene_.size = QSize(std::max(w_, 0), std::max(h_, 0));
    if (SignalDataN <= 0 || FreqDesc <= 0 || ViewEnd <= ViewBegin || ActiveChannel < 1 ||
        ActiveChannel > 32 || w_ < kMinPictureSize || h_ < kMinPictureSize)
      return;
    scene_.empty = false;
    recorded_ = RecordedFrameCount();
    pps_ = signalgeo::PixelsPerSampleOf(s_.SliderH.Value, w_, recorded_);
    scene_.pixelsPerSample = pps_;
    scene_.viewBegin = ViewBegin;
    // The pyramid's helpers wake while the layers before the traces are
    // made (if they are not awake already).
    if (source_ == ColumnSource::Pyramid) ExpectSignalScene(s_);
    Unrecorded();
    CentreLine();
    PhaseLines();
    ZeroLine();
    TimeGrid();
    Markers();
    Channels();
    BeginPoint();
    RecordPositionLine();
    Band();
    Filter();
    // The traces' columns last, the helpers having had the longest to wake.
    if (source_ == ColumnSource::Pyramid)
      PyramidColumns();
    else
      LibraryColumns();
    scene_.frame.pen = ScenePen{ColorGrid};
    scene_.frame.lines = {QLine(0, 0, w_ - 1, 0), QLine(w_ - 1, 0, w_ - 1, h_ - 1),
                          QLine(w_ - 1, h_ - 1, 0, h_ - 1), QLine(0, h_ - 1, 0, 0)};
  }

 private:
  // Everything cleared; the storage stays for the next pass.
  static void Clear(SceneStroke& stroke) {
    stroke.pen = ScenePen{};
    stroke.lines.clear();
  }
  void Reset() {
    scene_.empty = true;
    for (SceneStroke* stroke : {&scene_.centreLine, &scene_.phaseLines, &scene_.zeroLine, &scene_.grid,
                                &scene_.beginPoint, &scene_.recordPosition, &scene_.frame})
      Clear(*stroke);
    scene_.gridLabels.clear();
    scene_.markers.clear();
    scene_.markerTexts.clear();
    scene_.hasBand = false;
    scene_.hasFilterNotice = false;
    scene_.hasUnrecorded = false;
    scene_.traces.pending = false;
  }
  // A compressed trace keeps its points' storage as it is: they are all
  // written again (or cleared) once the columns are known.
  void Reset(ChannelScene& c) const {
    Clear(c.scale);
    c.scaleTexts.clear();
    c.thresholds.clear();
    c.thresholdTexts.clear();
    if (TraceModeOf(pps_) != TraceMode::Compressed) c.trace.clear();
    c.columnTrace = false;
    c.squares.clear();
    Clear(c.alarm);
  }

  // Where the traces end when the window reaches past the last recorded
  // frame (recordedEndX_, the last column a trace may use; -1 before the
  // picture), and the band of the picture beyond it, which shows no signal.
  void Unrecorded() {
    recordedEndX_ = w_;
    if (recorded_ >= ViewEnd) return;
    if (recorded_ < ViewBegin) {
      recordedEndX_ = -1;
    } else if (TraceModeOf(pps_) == TraceMode::Compressed) {
      // Frames go into columns as the compressed traces place them: x from
      // 0 growing by pps_ frame by frame, the column x cut to a whole
      // number; column c is drawn at x = c + 1.
      double x = 0.0;
      for (std::int32_t f = ViewBegin + 1; f <= recorded_; ++f) x += pps_;
      recordedEndX_ = static_cast<std::int32_t>(std::min(x, static_cast<double>(w_))) + 1;
    } else {
      // The end of the last recorded frame's step.
      double x = pps_ / 2.0;
      for (std::int32_t f = ViewBegin + 1; f <= recorded_; ++f) x += pps_;
      recordedEndX_ = Nearest(std::min(x, static_cast<double>(w_)));
    }
    if (recordedEndX_ + 1 >= w_) return;
    scene_.hasUnrecorded = true;
    scene_.unrecorded = QRect(recordedEndX_ + 1, 0, w_ - recordedEndX_ - 1, h_);
    scene_.unrecordedColor = ColorGrid;
  }

  void CentreLine() {
    if (!Checked(mnuSignalLineCenter)) return;
    const std::int32_t x = Nearest(signalgeo::FrameXSpan(s_.CenterSample, ViewBegin, ViewEnd, w_));
    scene_.centreLine = SceneStroke{ScenePen{ColorLineCenterSignal}, {Vertical(x, h_)}};
  }

  void PhaseLines() {
    if (FindOtmetchickChannel() == 0 || !Checked(mnuSignalOtmetchickLine)) return;
    scene_.phaseLines.pen = ScenePen{ColorLineOtmetchick};
    const std::int32_t count = std::clamp(OtmetchickCount, 0, 10001);
    for (std::int32_t i = 0; i < count; ++i) {
      const double x = signalgeo::FrameX(OtmetchickPos(i), ViewBegin, pps_);
      if (x < -1.0 || x > w_ + 1.0) continue;  // off the picture
      scene_.phaseLines.lines.push_back(Vertical(Nearest(x), h_));
    }
  }

  void ZeroLine() {
    if (!Checked(mnuSignalLineZero)) return;
    scene_.zeroLine = SceneStroke{ScenePen{ColorLineY0Signal}, {Horizontal(ChannelY(ActiveChannel), w_)}};
  }

  void TimeGrid() {
    if (!Checked(mnuSignalScaleX)) return;
    scene_.grid.pen = ScenePen{ColorGrid, 1, Qt::DotLine};
    const std::int32_t labelHeight = TwipsOver(fm_.height(), 16);
    const std::vector<signalgeo::GridLine> lines =
        signalgeo::TimeGridLines(w_, pps_, FreqDesc, ViewBegin, GridStep);
    for (const signalgeo::GridLine& g : lines) scene_.grid.lines.push_back(Vertical(g.x, h_));
    // Every line is drawn; a label where it stands whole inside the picture,
    // on every line or, where lines stand closer than their labels are wide,
    // on every second (third, ...) line counted from the record's start, so
    // that the labels stay apart and keep their lines as the picture scrolls.
    struct Label {
      std::int64_t number;  // the line's multiple of the step
      int left, width;
      QString text;
    };
    std::vector<Label> labels;
    const double step = lines.size() >= 2 ? lines[1].t - lines[0].t : 0.0;
    for (const signalgeo::GridLine& g : lines) {
      QString text = TimeLabelBySeconds(g.t);
      const int width = Advance(text);
      if (g.x + 1 < 0 || g.x + 1 + width > w_) continue;
      const std::int64_t number = step > 0.0 ? std::llround(g.t / step) : 0;
      labels.push_back(Label{number, g.x + 1, width, std::move(text)});
    }
    const int gap = fm_.horizontalAdvance(QLatin1Char(' '));
    for (std::int64_t every = 1; every <= static_cast<std::int64_t>(labels.size()); ++every) {
      std::vector<const Label*> kept;
      bool apart = true;
      for (const Label& l : labels) {
        if (l.number % every != 0) continue;
        if (!kept.empty() && l.left < kept.back()->left + kept.back()->width + gap) apart = false;
        kept.push_back(&l);
      }
      if (!apart) continue;
      for (const Label* l : kept)
        scene_.gridLabels.push_back(SceneText{QPoint(l->left, h_ - labelHeight - 1), l->text, ColorText});
      break;
    }
  }

  // A scale's value, unless it would reach past the picture's top or bottom,
  // run into a time label (those along the bottom go first) or into a value
  // of the same scale already placed (ticks closer than a line of text in a
  // low picture); its tick line stays.
  void AddScaleText(ChannelScene& c, SceneText text) {
    const QRect box(text.at, QSize(Advance(text.text), fm_.height()));
    if (box.top() < 0 || box.bottom() >= h_) return;
    const int gap = fm_.horizontalAdvance(QLatin1Char(' '));
    const auto boxOf = [&](const SceneText& t) { return QRect(t.at, QSize(Advance(t.text), fm_.height())); };
    for (const SceneText& t : scene_.gridLabels)
      if (box.intersects(boxOf(t).adjusted(-gap, 0, gap, 0))) return;
    for (const SceneText& t : c.scaleTexts)
      if (box.intersects(boxOf(t))) return;
    c.scaleTexts.push_back(std::move(text));
  }

  void Markers() {
    const std::int32_t lineHeight = fm_.height();  // "S" in twips / 15
    for (std::int32_t i = 1; i <= std::clamp(MarkerN, 0, 100); ++i) {
      if (MarkerOn(i) == 0 || !(MarkerDate(i) > RecordDateTime)) continue;
      const std::int32_t seconds = signalgeo::MarkerSeconds(MarkerDate(i), RecordDateTime);
      const double x =
          signalgeo::MarkerX(seconds, FreqDesc, SamplesDone, ViewBegin, BlockStartSeconds(), pps_);
      if (x <= 0.0 || x >= w_) continue;
      const std::int32_t xi = Nearest(x);
      scene_.markers.push_back(SceneStroke{ScenePen{MarkerColor(i)}, {Vertical(xi, h_)}});
      scene_.markerTexts.push_back(
          SceneText{QPoint(xi + 1, lineHeight * MarkerShift(i)), MarkerRemark(i).str(), MarkerColor(i)});
    }
  }

  void Channels() {
    const std::int32_t phase = FindOtmetchickChannel();
    const bool oneScale = Checked(mnuSignalScaleY1);
    const bool allScales = Checked(mnuSignalScaleYall);
    std::int32_t axisX = 0;
    std::size_t drawn = 0;
    for (std::int32_t n = 1; n <= 32; ++n) drawn += ChannelDrawn(n) ? 1 : 0;
    scene_.channels.resize(drawn);
    std::size_t i = 0;
    for (std::int32_t n = 1; n <= 32; ++n) {
      if (!ChannelDrawn(n)) continue;
      ChannelScene& c = scene_.channels[i++];
      Reset(c);
      c.channel = n;
      c.color = ChannelColor(n);
      c.lineWidth = std::clamp(ChannelLineWidthSignal(n), 1, 32);
      const std::int32_t scale = DrawnScale(n);
      const std::int32_t zeroLine = ZeroLineOf(n, h_);
      c.pixelScale = signalgeo::ChannelPixelScaleOf(h_, ChannelVolume(n), scale);
      const double divider = [&] {
        const std::int32_t d = DimensionOfScale(scale).divider;
        return d != 0 ? static_cast<double>(d) : 1.0;
      }();
      const std::vector<signalgeo::ScaleTick> ticks = signalgeo::ScaleTicks(zeroLine, scale, h_);
      if (n == ActiveChannel) {
        if (oneScale || allScales) {
          c.scale.pen = ScenePen{ColorGrid, 1, Qt::DotLine};
          const std::int32_t textColor = oneScale ? ColorText : c.color;
          for (const signalgeo::ScaleTick& t : ticks) {
            c.scale.lines.push_back(QLine(w_, t.y, 0, t.y));
            AddScaleText(c, SceneText{QPoint(0, t.y), DoubleToText(t.value / divider), textColor});
          }
        }
      } else if (allScales) {
        axisX += 30;
        c.scale.pen = ScenePen{c.color};
        c.scale.lines.push_back(Vertical(axisX, h_));
        c.scale.lines.push_back(QLine(axisX - 5, zeroLine, axisX + 5, zeroLine));
        AddScaleText(c, SceneText{QPoint(axisX, zeroLine), QStringLiteral("0"), c.color});
        for (const signalgeo::ScaleTick& t : ticks) {
          c.scale.lines.push_back(QLine(axisX - 5, t.y, axisX + 5, t.y));
          AddScaleText(c, SceneText{QPoint(axisX, t.y), DoubleToText(t.value / divider), c.color});
        }
      }
      if (ChannelType(n) == kelvora::kTypePhaseMarker) Thresholds(c, phase);
      Trace(c, zeroLine);
      if (ServiceSoundAlarmLoaded && n == SoundAlarmChannel) {
        const std::int32_t y = Nearest(zeroLine - SoundAlarmLevel * 100.0 * c.pixelScale);
        c.alarm = SceneStroke{ScenePen{ColorLevelAlarmSound, 2}, {Horizontal(y, w_)}};
      }
    }
  }

  void Thresholds(ChannelScene& c, std::int32_t phase) {
    if (phase == 0) return;
    auto add = [&](std::int32_t color, double level, const QString& text) {
      const std::int32_t y = Nearest(ChannelY(phase) - level * c.pixelScale);
      c.thresholds.push_back(SceneStroke{ScenePen{color}, {Horizontal(y, w_)}});
      const QPoint at(w_ - TwipsOver(fm_.horizontalAdvance(text), 16) - 15,
                      y - TwipsOver(fm_.height(), 16) - 3);
      c.thresholdTexts.push_back(SceneText{at, text, color});
    };
    if (Checked(mnuSignalOtmetchick)) add(ColorLinePorogOtmetchick, OtmetchickLevel, kOtmetchickText);
    if (InputMode == kInputAnalogSynchro) add(ColorLineSynchro, SynchroAdPorog, kSynchroText);
  }

  // The stepped traces here; the compressed ones get their columns for all
  // channels at once afterwards.
  void Trace(ChannelScene& c, std::int32_t zeroLine) {
    c.mode = TraceModeOf(pps_);
    if (c.mode == TraceMode::Compressed) return;
    const std::int32_t n = c.channel;
    const signalgeo::RowMapping map =
        signalgeo::RowMappingOf(ChannelType(n), ChannelKu(n), ChannelZero(n), ChannelVolume(n),
                                ChannelZeroCode(n), zeroLine, c.pixelScale);
    const std::int32_t frames = recorded_;
    if (ViewBegin > frames) return;  // nothing recorded in the window
    auto row = [&](std::int32_t f) { return map.Row(f >= 1 && f <= frames ? SignalData(n, f) : 0); };
    const std::int32_t last = std::min(ViewEnd + 1, frames);
    c.trace.reserve(static_cast<std::size_t>(std::max(0, last - ViewBegin)) * 2 + 2);
    std::int32_t y = row(ViewBegin);
    double x = pps_ / 2.0;
    c.trace.push_back(QPoint(0, y));
    c.trace.push_back(QPoint(Nearest(x), y));
    for (std::int32_t f = ViewBegin + 1; f <= last; ++f) {
      y = row(f);
      c.trace.push_back(QPoint(Nearest(x), y));
      x += pps_;
      c.trace.push_back(QPoint(Nearest(x), y));
      if (c.mode == TraceMode::Squares) c.squares.push_back(QRect(Nearest(x - 3), Nearest(y - 3.0), 6, 6));
    }
  }

  // The compressed polyline from column pairs (largest, smallest): from
  // (0, largest of column 0), then for x = 1..width to (x, largest) and
  // (x, smallest) of column x - 1; it stops at the last recorded frame's
  // column.
  std::int32_t PolylineEnd() const { return std::min(w_, recordedEndX_); }
  void PolylineOfRows(ChannelScene& c, const std::int32_t* rows) const {
    const std::int32_t end = PolylineEnd();
    if (end < 1) {
      c.trace.clear();
      return;
    }
    c.trace.resize(static_cast<std::size_t>(2 * end + 1));
    c.columnTrace = true;
    PolylinePart(c.trace.data(), rows, 0, end, end);
  }
  // Recorded frames only: the zero codes behind them are no signal.
  std::int32_t ColumnsEnd() const { return std::min(ViewEnd, recorded_); }
  SignalColumns Columns() const { return SignalColumns{ViewBegin, ColumnsEnd(), w_, pps_}; }

  // The compressed traces' points from the pyramid: their storage sized and
  // the query prepared here, the points made at once or (a scroll, when the
  // build may leave them) by the pass that draws them.
  void PyramidColumns() {
    PendingTraces& p = scene_.traces;
    p.channels.clear();
    p.slotOf.assign(scene_.channels.size(), -1);
    p.end = PolylineEnd();
    for (std::size_t i = 0; i < scene_.channels.size(); ++i) {
      ChannelScene& c = scene_.channels[i];
      if (c.mode != TraceMode::Compressed) continue;
      if (p.end < 1) {
        c.trace.clear();
        continue;
      }
      c.trace.resize(static_cast<std::size_t>(2 * p.end + 1));
      c.columnTrace = true;
      p.slotOf[i] = static_cast<int>(p.channels.size());
      p.channels.push_back(
          PendingTraces::Channel{i, ZeroLineOf(c.channel, h_), c.pixelScale, RowScaleOfChannel(c.channel)});
    }
    if (p.channels.empty()) return;
    SignalPyramid& pyramid = SignalDataPyramid();
    const bool changed = pyramid.Update();
    pyramid.Prepare(Columns(), p.query);
    p.pending = true;
    if (!(tracesLater_ && changed && pyramid.Scrolled())) MakeTraces(scene_);
  }

  void LibraryColumns() {
    auto* build = KelvoraExport<decltype(AccountDataBuildSignal)>("AccountDataBuildSignal");
    std::vector<std::int32_t>& rows = scene_.columnPairs;
    rows.resize(static_cast<std::size_t>(2 * w_));
    for (ChannelScene& c : scene_.channels) {
      if (c.mode != TraceMode::Compressed) continue;
      if (!build || ColumnsEnd() < ViewBegin) {
        c.trace.clear();
        continue;
      }
      build(w_, ZeroLineOf(c.channel, h_), pps_, c.pixelScale, c.channel - 1, SignalData.data(), SignalDataN,
            ViewBegin - 1, ColumnsEnd() - 1, ChannelType.data(), ChannelKu.data(), ChannelZero.data(),
            ChannelVolume.data(), ChannelZeroCode.data(), rows.data());
      PolylineOfRows(c, rows.data());
    }
  }

  void BeginPoint() {
    const std::int32_t a = ActiveChannel;
    if (ChannelType(a) != kelvora::kTypeRunout || StatusFilterConst || AccountOffset ||
        !Checked(mnuSignalBeginPoint))
      return;
    // The begin point is a code of range 0: on range r it stands where a
    // recorded code 4^r times as large is drawn.
    const double active = signalgeo::ChannelPixelScaleOf(h_, ChannelVolume(a), DrawnScale(a));
    const double code = ChannelKS(a) * signalgeo::GainOf(ChannelVolume(a));
    const std::int32_t y = Nearest(ZeroLineOf(a, h_) - code * 1.25 * active / signalgeo::Koef(ChannelKu(a)));
    scene_.beginPoint = SceneStroke{ScenePen{ColorBeginPoint, 1, Qt::DashLine}, {Horizontal(y, w_)}};
  }

  void RecordPositionLine() {
    if (!Checked(mnuFileRecord) || RecordPosition <= 0 || RecordPosition >= SignalDataN) return;
    const std::int32_t x = Nearest(RecordPosition * pps_ - ViewBegin * pps_);
    scene_.recordPosition = SceneStroke{ScenePen{ColorCursorRecordPosition, 2}, {Vertical(x, h_)}};
  }

  void Band() {
    if (SelectBegin < 1) return;
    scene_.hasBand = true;
    scene_.band = signalgeo::SelectionBand(SelectBegin, SelectEnd, ViewBegin, ViewEnd, w_);
  }

  // The notice at the top right; in a picture narrower than the notice it
  // shortens with "…" and stays whole inside the picture (none where not
  // even a letter and the "…" fit).
  void Filter() {
    if (!StatusFilterConst) return;
    std::int32_t w = FilterTextAdvance(scene_.font, fm_);
    QString text = kFilterText;
    if (w_ - w - 10 < 0) {
      text = fm_.elidedText(kFilterText, Qt::ElideRight, w_ - 10);
      if (text.size() < 2) return;
      w = fm_.horizontalAdvance(text);
    }
    const std::int32_t h = fm_.height();
    const std::int32_t left = w_ - w - 10;
    const std::int32_t top = h - 8;
    scene_.hasFilterNotice = true;
    scene_.filterNotice = FilterNotice{QRect(left, top, w + 6, h + 1), QPoint(left + 2, top), text};
  }

  // A text's width in the picture's font, each text measured once a pass
  // (every scale value is set against every time label and the values
  // placed before it).
  int Advance(const QString& text) {
    const auto at = advances_.constFind(text);
    if (at != advances_.constEnd()) return *at;
    const int width = fm_.horizontalAdvance(text);
    advances_.insert(text, width);
    return width;
  }

  const SignalViewState& s_;
  QFontMetrics fm_;
  QHash<QString, int> advances_;
  ColumnSource source_;
  bool tracesLater_;
  SignalScene& scene_;
  std::int32_t w_ = 0, h_ = 0;
  double pps_ = 0.0;
  std::int32_t recorded_ = 0;      // RecordedFrameCount
  std::int32_t recordedEndX_ = 0;  // the last column of the traces
};

}  // namespace

TraceMode TraceModeOf(double pixelsPerSample) {
  if (pixelsPerSample < 1.0) return TraceMode::Compressed;
  if (pixelsPerSample < 16.0) return TraceMode::Stepped;
  return TraceMode::Squares;
}

void ExpectSignalScene(const SignalViewState& s) {
  const std::int32_t recorded = RecordedFrameCount();
  const double pps = signalgeo::PixelsPerSampleOf(s.SliderH.Value, s.PictureWidth, recorded);
  if (TraceModeOf(pps) == TraceMode::Compressed)
    SignalDataPyramid().ExpectQuery(
        SignalColumns{ViewBegin, std::min(ViewEnd, recorded), s.PictureWidth, pps});
}

void MakeTraces(SignalScene& scene) {
  PendingTraces& p = scene.traces;
  if (!p.pending) return;
  p.pending = false;
  const std::size_t stride = 2 * static_cast<std::size_t>(std::max(p.query.Width(), 0));
  std::vector<std::int32_t>& pairs = scene.columnPairs;
  pairs.resize(stride * p.channels.size());
  std::array<std::int32_t*, kChannelCount> out{};
  for (std::size_t k = 0; k < p.channels.size(); ++k) {
    const ChannelScene& c = scene.channels[p.channels[k].index];
    out[static_cast<std::size_t>(c.channel - 1)] = pairs.data() + k * stride;
  }
  // Rows and points are made by the thread that gathered the columns,
  // while their codes are still in its cache.
  SignalDataPyramid().ColumnCodes(p.query, out, [&](std::int32_t first, std::int32_t count) {
    for (std::size_t k = 0; k < p.channels.size(); ++k) {
      const PendingTraces::Channel& t = p.channels[k];
      std::int32_t* rows = pairs.data() + k * stride;
      ColumnCodesToRows(rows + 2 * first, count, t.baseRow, t.scale, t.row);
      PolylinePart(scene.channels[t.index].trace.data(), rows, first, count, p.end);
    }
  });
}

void StripTraceRows(const SignalScene& scene, std::int32_t left, std::int32_t right, TraceRowsPart& part) {
  const PendingTraces& p = scene.traces;
  const std::int32_t end = p.end, width = p.query.Width();
  // Pixel column X shows the run of polyline x = X with the halves of the
  // steps into and out of it: points x - 1..x + 1, of columns x - 2..x.
  const std::int32_t first = std::max(0, std::min(left, end + 1) - 2);
  const std::int32_t last = std::max(first, std::min({end, right + 1, width}) - 1);
  part.first = first;
  part.count = last - first + 1;
  const auto perTrace = 2 * static_cast<std::size_t>(part.count);
  part.rows.resize(perTrace * p.channels.size());
  std::array<std::int32_t*, kChannelCount> out{};
  for (std::size_t k = 0; k < p.channels.size(); ++k)
    out[static_cast<std::size_t>(scene.channels[p.channels[k].index].channel - 1)] =
        part.rows.data() + k * perTrace;
  p.query.Codes(first, part.count, out);
  for (std::size_t k = 0; k < p.channels.size(); ++k) {
    const PendingTraces::Channel& t = p.channels[k];
    ColumnCodesToRows(part.rows.data() + k * perTrace, part.count, t.baseRow, t.scale, t.row);
  }
}

void BuildSignalSceneTracesLater(SignalScene& scene, const SignalViewState& s, const QFont& font) {
  Builder(scene, s, font, ColumnSource::Pyramid, true).Build();
}

void BuildSignalScene(SignalScene& scene, const SignalViewState& s, const QFont& font, ColumnSource source) {
  Builder(scene, s, font, source).Build();
}

SignalScene BuildSignalScene(const SignalViewState& s, const QFont& font, ColumnSource source) {
  SignalScene scene;
  BuildSignalScene(scene, s, font, source);
  return scene;
}
