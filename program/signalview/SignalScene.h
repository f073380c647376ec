// What one drawing pass of the signal view puts on its picture, as numbers (layers in drawing
// order), built from the data model, the view's state and the picture's size and font.
#pragma once

#include <QFont>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "model/SignalPyramid.h"
#include "signalview/SignalGeometry.h"

struct SignalViewState;

// A pen of the picture: colour of the data model, width, style.
// Lines run from `from` to `to` with the end point left out.
struct ScenePen {
  std::int32_t color = 0;
  int width = 1;
  Qt::PenStyle style = Qt::SolidLine;
};

// Lines drawn with one pen.
struct SceneStroke {
  ScenePen pen;
  std::vector<QLine> lines;
};

struct SceneText {
  QPoint at;  // top-left corner (texts are placed by it)
  QString text;
  std::int32_t color = 0;
};

// How a trace is drawn: one minimum and one maximum per pixel column below
// one pixel per frame, a stepped line from 1, with a square at every frame
// from 16.
enum class TraceMode { Compressed, Stepped, Squares };
TraceMode TraceModeOf(double pixelsPerSample);

struct ChannelScene {
  std::int32_t channel = 0;
  std::int32_t color = 0;
  int lineWidth = 1;
  double pixelScale = 0.0;  // ChannelPixelScale of the channel
  SceneStroke scale;        // grid lines (active channel) or axis and ticks (others)
  std::vector<SceneText> scaleTexts;
  std::vector<SceneStroke> thresholds;  // phase-marker and synchronisation thresholds
  std::vector<SceneText> thresholdTexts;
  TraceMode mode = TraceMode::Compressed;
  std::vector<QPoint> trace;  // one polyline
  // The compressed trace as its builder makes it: (0, y), then (x, largest)
  // and (x, smallest) for x = 1, 2, ... (a trace made otherwise is looked
  // at point by point before it is drawn column by column).
  bool columnTrace = false;
  std::vector<QRect> squares;  // outlines around the frames (TraceMode::Squares)
  SceneStroke alarm;           // the sound-alarm level
};

struct FilterNotice {
  QRect box;  // the pixels it covers: white, with a black outline
  QPoint textAt;
  QString text;
};

// The points of a scene's compressed traces left to be made (a pass drawn in strips gathers each
// strip's rows on its own thread and needs none): the pyramid's query and each channel's row
// mapping, valid until the pyramid is next updated.
struct PendingTraces {
  bool pending = false;
  SignalPyramid::Query query;
  std::int32_t end = 0;  // the polylines' last x (the last recorded frame's column)
  struct Channel {
    std::size_t index = 0;  // in the scene's channels
    std::int32_t baseRow = 0;
    double scale = 0.0;
    ChannelRowScale row;
  };
  std::vector<Channel> channels;
  std::vector<int> slotOf;  // per scene channel its place in `channels`, or -1
};

// The rows of columns first..first + count - 1 of every pending trace (in
// PendingTraces::channels' order), as a strip of the picture draws them.
struct TraceRowsPart {
  std::int32_t first = 0, count = 0;
  std::vector<std::int32_t> rows;  // pairs (largest, smallest), 2 * count per trace
  // The y of point `index` of the trace in `slot`: (0, y) first, then two
  // points per column.
  std::int32_t Y(int slot, std::int64_t index) const {
    const std::int64_t k = (index == 0 ? 0 : index - 1) - 2 * std::int64_t{first};
    return rows[static_cast<std::size_t>(2 * std::int64_t{count} * slot + k)];
  }
};

struct SignalScene {
  QSize size;
  bool empty = true;  // too small, no record, no window: nothing is drawn
  QFont font;
  double pixelsPerSample = 0.0;  // the horizontal scale
  std::int32_t viewBegin = 1;    // the frame at the left edge
  SceneStroke centreLine;
  SceneStroke phaseLines;
  SceneStroke zeroLine;
  SceneStroke grid;
  std::vector<SceneText> gridLabels;
  std::vector<SceneStroke> markers;
  std::vector<SceneText> markerTexts;
  std::vector<ChannelScene> channels;
  SceneStroke beginPoint;
  SceneStroke recordPosition;
  bool hasBand = false;  // a selection exists
  signalgeo::BandColumns band;
  bool hasFilterNotice = false;
  FilterNotice filterNotice;
  // The part of the picture past the last recorded frame (the record's
  // padding up to SignalDataN): no trace is drawn there and it is hatched in
  // the grid colour, under everything else.
  bool hasUnrecorded = false;
  QRect unrecorded;
  std::int32_t unrecordedColor = 0;
  SceneStroke frame;
  // Working storage of the compressed traces' column extremes, kept with
  // the scene so that a pass rebuilt into it allocates nothing.
  std::vector<std::int32_t> columnPairs;
  // Set by a build that leaves the compressed traces' points to be made.
  PendingTraces traces;
};

// Where the compressed traces' column extremes come from: the min/max
// pyramid over SignalData (the screen), or the library's
// AccountDataBuildSignal, one call per channel (the same picture, for
// comparison).
enum class ColumnSource { Pyramid, Library };

// The smallest picture a pass draws into.
inline constexpr std::int32_t kMinPictureSize = 50;

// The scene of an s.PictureWidth x s.PictureHeight picture in `font` (texts measured in it), with
// the pixels per frame and zero lines BuildSignal set (unplaced: the middle; no scale: automatic).
// Writes nothing.
SignalScene BuildSignalScene(const SignalViewState& s, const QFont& font,
                             ColumnSource source = ColumnSource::Pyramid);
// The same into a scene of an earlier pass, whose storage it reuses.
void BuildSignalScene(SignalScene& scene, const SignalViewState& s, const QFont& font,
                      ColumnSource source = ColumnSource::Pyramid);
// The same, the compressed traces' points left to be made when the frames
// scrolled since the pyramid's last update (every column of them changed;
// a window's pass draws such a scene in strips): see PendingTraces.
void BuildSignalSceneTracesLater(SignalScene& scene, const SignalViewState& s, const QFont& font);
// Makes the points a build left to be made (the drawing crew sharing the
// work); nothing when none is pending.
void MakeTraces(SignalScene& scene);
// The rows of the columns of every pending trace that the picture's pixel
// columns left..right are drawn from, into `part` (on any thread; the
// scene's points stay to be made).
void StripTraceRows(const SignalScene& scene, std::int32_t left, std::int32_t right, TraceRowsPart& part);
// A scene of this state is to be built soon: when its traces' columns will
// be gathered by the drawing crew, the crew wakes now.
void ExpectSignalScene(const SignalViewState& s);
