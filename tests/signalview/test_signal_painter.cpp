// One drawing pass into a test image on closed-form records: traces at
// their computed rows in the three modes, scales, grid, markers, overlays
// and the selection band, checked pixel by pixel with the drawing kit.
#include <QFontMetrics>
#include <QPainter>
#include <random>
#include <functional>
#include <cmath>
#include <vector>
#include <utility>
#include <string>

#include "signal_fixture.h"
#include "core/PictureBox.h"
#include "signalview/SignalPainter.h"
#include "signalview/SignalScene.h"

using namespace signaltest;
using drawing::ColorAt;
using drawing::CountColor;
using drawing::RowRun;

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 400;

class SignalPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModel(1);
    // Plain pictures: options that add lines are switched on by the tests.
    for (CommandId id : {mnuSignalScaleX, mnuSignalScaleY1, mnuSignalScaleYall, mnuSignalLineZero,
                         mnuSignalLineCenter, mnuSignalOtmetchick, mnuSignalOtmetchickLine})
      SetChecked(id, false);
    s.PictureWidth = kWidth;
    s.PictureHeight = kHeight;
    ChannelY(1) = 200;
    ChannelYm(1) = 1000;  // 0.2 pixel per mV
  }
  // A record of `frames` frames whose channel 1 is code(f), shown whole
  // (zoom 0) or at zoom z from its first frame.
  void Record(std::int32_t frames, const std::function<std::int16_t(std::int32_t)>& code,
              std::int32_t z = 0) {
    WriteRecord(frames, 1000, 32,
                [&](int ch, std::int32_t f) -> std::int16_t { return ch == 1 ? code(f) : 0; });
    s.SliderH.Value = z;
    s.HScroll1 = ScrollState{1, 1, 1, 1};
    ConfigSliderH(s);
  }
  QImage Render(ColumnSource source = ColumnSource::Pyramid, bool band = true) {
    PaintOptions o;
    o.band = band;
    return Paint(BuildSignalScene(s, drawing::PinnedFont(11), source), o);
  }
  // The scene drawn into a white test image.
  static QImage Paint(const SignalScene& scene, const PaintOptions& options = PaintOptions{}) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintSignal(p, scene, options);
    return image;
  }
  QColor Color(int n) const { return VbColor(ChannelColor(n)); }
  SignalViewState s;
};

TEST_F(SignalPainterTest, ConstantTraceInTheThreeModes) {
  // Code 400 is 500 mV: 100 pixels above the zero line at every zoom.
  for (const std::int32_t z : {0, 4, 8}) {
    Record(
        4096, [](std::int32_t) { return std::int16_t{400}; }, z);
    const SignalScene scene = BuildSignalScene(s, drawing::PinnedFont(11));
    ASSERT_EQ(scene.channels.size(), 1u);
    EXPECT_EQ(scene.channels[0].mode, z == 0   ? TraceMode::Compressed
                                      : z == 4 ? TraceMode::Stepped
                                               : TraceMode::Squares);
    const QImage image = Render();
    EXPECT_TRUE(RowRun(image, 100, 1, kWidth - 2, Color(1))) << "zoom " << z;
    EXPECT_EQ(CountColor(image, QRect(0, 0, kWidth, 97), Color(1)), 0) << "zoom " << z;
    EXPECT_EQ(CountColor(image, QRect(0, 104, kWidth, kHeight - 104), Color(1)), 0) << "zoom " << z;
  }
  // At 16 pixels per frame and more, a 7 x 7 square around each frame's end.
  const SignalScene scene = BuildSignalScene(s, drawing::PinnedFont(11));
  ASSERT_FALSE(scene.channels[0].squares.empty());
  const QRect q = scene.channels[0].squares[0];
  const QImage image = Render();
  EXPECT_TRUE(ColorAt(image, q.left(), q.top(), Color(1)));
  EXPECT_TRUE(ColorAt(image, q.right() + 1, q.bottom() + 1, Color(1)));
  EXPECT_EQ(q.top() + 3, 100);
}

TEST_F(SignalPainterTest, SineReachesItsPeakRows) {
  // 400 codes at 0.2 pixel per mV: rows 100 and 300. Eight frames a column;
  // column c is drawn at x = c + 1.
  Record(4096, [](std::int32_t f) { return Sine(400, 512, f); });
  const QImage image = Render();
  EXPECT_TRUE(ColorAt(image, 17, 100, Color(1)));  // frame 129, the crest
  EXPECT_TRUE(ColorAt(image, 49, 300, Color(1)));  // frame 385, the trough
  EXPECT_EQ(CountColor(image, QRect(0, 0, kWidth, 100), Color(1)), 0);
  EXPECT_EQ(CountColor(image, QRect(0, 301, kWidth, 99), Color(1)), 0);
  // The library's columns draw the same picture.
  EXPECT_TRUE(drawing::ImagesEqual(image, Render(ColumnSource::Library)));
}

// A compressed trace is written column by column; its pixels are those of
// the same polyline drawn segment by segment: steps of every size both
// ways, flat runs, single rows, rows past the picture's edges.
TEST_F(SignalPainterTest, CompressedTraceDrawsItsPolylinesPixels) {
  SignalScene scene;
  scene.size = QSize(kWidth, kHeight);
  scene.empty = false;
  scene.font = drawing::PinnedFont(11);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> jump(-3, 3), far(-60, kHeight + 60), kind(0, 9);
  for (int n = 1; n <= 3; ++n) {
    ChannelScene c;
    c.channel = n;
    c.color = ChannelColor(n);
    int y = kHeight / 2;
    c.trace.push_back(QPoint(0, y));
    for (int x = 1; x <= kWidth - 7 * n; ++x) {
      const int k = kind(rng);
      const int a = k == 0 ? far(rng) : std::clamp(y + jump(rng) * (k < 5 ? 1 : 9), -40, kHeight + 40);
      const int b = k == 1 ? a : a + jump(rng) * (k % 3 == 0 ? 30 : 2);
      c.trace.push_back(QPoint(x, a));
      c.trace.push_back(QPoint(x, b));
      y = b;
    }
    scene.channels.push_back(c);
  }
  const QImage columns = Paint(scene);
  for (ChannelScene& c : scene.channels) c.mode = TraceMode::Stepped;
  const QImage segments = Paint(scene);
  EXPECT_GT(CountColor(columns, columns.rect(), Color(3)), kWidth);
  EXPECT_TRUE(drawing::ImagesEqual(columns, segments));
}

TEST_F(SignalPainterTest, TooSmallPicturesDrawNothing) {
  Record(4096, [](std::int32_t) { return std::int16_t{400}; });
  s.PictureWidth = 49;
  EXPECT_TRUE(BuildSignalScene(s, drawing::PinnedFont(11)).empty);
  EXPECT_EQ(CountColor(Render(), QRect(0, 0, kWidth, kHeight), Qt::white), kWidth * kHeight);
  s.PictureWidth = kWidth;
  s.PictureHeight = 49;
  EXPECT_TRUE(BuildSignalScene(s, drawing::PinnedFont(11)).empty);
  s.PictureHeight = 50;
  EXPECT_FALSE(BuildSignalScene(s, drawing::PinnedFont(11)).empty);
}

TEST_F(SignalPainterTest, CurrentMeterDrawsItsRawCodes) {
  ChannelType(1) = 12;
  ChannelKu(1) = 5.0f;
  ChannelZero(1) = 1000.0f;
  ChannelZeroCode(1) = 40;
  for (const std::int32_t z : {0, 4}) {
    Record(
        4096, [](std::int32_t) { return std::int16_t{400}; }, z);
    const QImage image = Render();
    EXPECT_TRUE(RowRun(image, 100, 1, kWidth - 2, Color(1))) << z;
  }
}

TEST_F(SignalPainterTest, SensitivityZeroCountsAsOne) {
  ChannelKu(1) = 0.0f;
  for (const std::int32_t z : {0, 4}) {
    Record(
        4096, [](std::int32_t) { return std::int16_t{400}; }, z);
    EXPECT_TRUE(RowRun(Render(), 100, 1, kWidth - 2, Color(1))) << z;
  }
}

TEST_F(SignalPainterTest, UnplacedZeroLineAndUnsetScale) {
  Record(4096, [](std::int32_t) { return std::int16_t{0}; });
  ChannelY(1) = kNoZeroLine;
  ChannelYm(1) = 0;  // no scale: drawn at the automatic one
  const SignalScene scene = BuildSignalScene(s, drawing::PinnedFont(11));
  ASSERT_EQ(scene.channels.size(), 1u);
  EXPECT_GT(scene.channels[0].pixelScale, 0.0);
  EXPECT_TRUE(RowRun(Render(), 200, 1, kWidth - 2, Color(1)));
}

TEST_F(SignalPainterTest, GridZeroLineAndLabels) {
  Record(4096, [](std::int32_t) { return std::int16_t{0}; });
  ChannelY(1) = 300;
  SetChecked(mnuSignalScaleX, true);
  SetChecked(mnuSignalLineZero, true);
  SetChecked(mnuSignalScaleY1, true);
  ColorGrid = RGBColor(0, 0, 255);
  ColorText = RGBColor(0, 128, 0);
  ColorLineY0Signal = RGBColor(255, 0, 0);
  const SignalScene scene = BuildSignalScene(s, drawing::PinnedFont(11));
  // 4.096 s across the picture: a 0.5 s grid, every 62.5 pixels.
  ASSERT_GE(scene.grid.lines.size(), 8u);
  EXPECT_EQ(scene.grid.lines[1].x1(), 62);
  const QImage image = Render();
  // Dotted: some of the column's pixels are in the grid colour.
  EXPECT_GT(CountColor(image, QRect(62, 0, 1, 250), VbColor(ColorGrid)), 40);
  // The label of the line at 0.5 s, one pixel right of it, at the bottom.
  EXPECT_GT(CountColor(image, QRect(63, kHeight - 20, 70, 20), VbColor(ColorText)), 10);
  // The scale of the active channel: dotted lines every 40 pixels, labelled
  // at the left in the text colour; none on the zero line itself.
  EXPECT_GT(CountColor(image, QRect(200, 260, 100, 1), VbColor(ColorGrid)), 20);
  EXPECT_GT(CountColor(image, QRect(0, 260, 30, 15), VbColor(ColorText)), 5);
  // The zero line lies under the trace of the channel's zeros.
  ASSERT_EQ(scene.zeroLine.lines.size(), 1u);
  EXPECT_EQ(scene.zeroLine.lines[0], QLine(0, 300, kWidth, 300));
  EXPECT_TRUE(ColorAt(image, 250, 300, Color(1)));
}

// The time labels at 11 points in pictures as narrow as the half-width
// layouts make them and wider: each stands whole inside the picture, one
// pixel right of its line, a space clear of the next; where the lines stand
// closer than their labels are wide, every second (third, ...) line keeps
// its label, evenly.
TEST_F(SignalPainterTest, TimeLabelsStandApartAndWhole) {
  Record(4096, [](std::int32_t) { return std::int16_t{0}; });
  SetChecked(mnuSignalScaleX, true);
  const QFont font = drawing::PinnedFont(11);
  const QFontMetrics fm(font);
  const int space = fm.horizontalAdvance(QLatin1Char(' '));
  for (const int width : {180, 260, 330, 512}) {
    SCOPED_TRACE(width);
    s.PictureWidth = width;
    const SignalScene scene = BuildSignalScene(s, font);
    ASSERT_FALSE(scene.gridLabels.empty());
    std::vector<std::size_t> lineOf;
    int end = -1;
    for (const SceneText& t : scene.gridLabels) {
      const int right = t.at.x() + fm.horizontalAdvance(t.text);
      EXPECT_GE(t.at.x(), 0) << t.text.toStdString();
      EXPECT_LE(right, width) << t.text.toStdString();
      if (end >= 0) {
        EXPECT_GE(t.at.x(), end + space) << t.text.toStdString();
      }
      end = right;
      std::size_t k = 0;
      while (k < scene.grid.lines.size() && scene.grid.lines[k].x1() + 1 != t.at.x()) ++k;
      ASSERT_LT(k, scene.grid.lines.size()) << t.text.toStdString();
      lineOf.push_back(k);
    }
    for (std::size_t i = 2; i < lineOf.size(); ++i)
      EXPECT_EQ(lineOf[i] - lineOf[i - 1], lineOf[1] - lineOf[0]);
  }
}

// The scale values at 11 points in pictures as low as a small main window
// makes them: where the ticks stand closer than a value is high, values
// are left out (their ticks stay) so that no two run into each other.
TEST_F(SignalPainterTest, ScaleValuesStandApart) {
  Record(4096, [](std::int32_t) { return std::int16_t{0}; });
  SetChecked(mnuSignalScaleX, true);
  const QFont font = drawing::PinnedFont(11);
  const QFontMetrics fm(font);
  for (const CommandId scales : {mnuSignalScaleY1, mnuSignalScaleYall})
    for (const int height : {90, 110, 140, 400}) {
      SCOPED_TRACE(height);
      SetChecked(mnuSignalScaleY1, scales == mnuSignalScaleY1);
      SetChecked(mnuSignalScaleYall, scales == mnuSignalScaleYall);
      s.PictureHeight = height;
      ChannelY(1) = height / 2;
      const SignalScene scene = BuildSignalScene(s, font);
      ASSERT_EQ(scene.channels.size(), 1u);
      const ChannelScene& c = scene.channels[0];
      ASSERT_FALSE(c.scaleTexts.empty());
      EXPECT_GE(c.scale.lines.size(), c.scaleTexts.size());
      for (std::size_t i = 0; i < c.scaleTexts.size(); ++i)
        for (std::size_t j = i + 1; j < c.scaleTexts.size(); ++j) {
          const auto box = [&](const SceneText& t) {
            return QRect(t.at, QSize(fm.horizontalAdvance(t.text), fm.height()));
          };
          EXPECT_FALSE(box(c.scaleTexts[i]).intersects(box(c.scaleTexts[j])))
              << c.scaleTexts[i].text.toStdString() << " / " << c.scaleTexts[j].text.toStdString();
        }
    }
}

TEST_F(SignalPainterTest, AllChannelScalesGetAxes) {
  ResetModel(4);
  s.PictureWidth = kWidth;
  s.PictureHeight = kHeight;
  for (CommandId id : {mnuSignalScaleX, mnuSignalLineZero, mnuSignalScaleY1}) SetChecked(id, false);
  SetChecked(mnuSignalScaleYall, true);
  ActiveChannel = 2;
  WriteRecord(4096, 1000, 4, [](int, std::int32_t) -> std::int16_t { return 0; });
  ConfigSliderH(s);
  for (int n = 1; n <= 4; ++n) {
    ChannelY(n) = 50 + 100 * (n - 1);
    ChannelYm(n) = 1000;
  }
  const QImage image = Render();
  // The other channels' axes at 30, 60 and 90 in their colours.
  const int axis[] = {1, 3, 4};
  for (int i = 0; i < 3; ++i)
    EXPECT_GT(CountColor(image, QRect(30 * (i + 1), 0, 1, kHeight), Color(axis[i])), kHeight - 40)
        << "channel " << axis[i];
  // The active channel's full-width lines, labelled in its own colour.
  EXPECT_GT(CountColor(image, QRect(0, 150 - 40 - 2, 28, 16), Color(2)), 3);
}

TEST_F(SignalPainterTest, SelectionBandInvertsThePicture) {
  Record(4096, [](std::int32_t f) { return Sine(400, 512, f); });
  SetChecked(mnuSignalScaleX, true);
  SelectBegin = 1025;
  SelectEnd = 2048;
  const QImage base = Render(ColumnSource::Pyramid, false);
  const QImage banded = Render(ColumnSource::Pyramid, true);
  const signalgeo::BandColumns band = signalgeo::SelectionBand(1025, 2048, 1, 4096, kWidth);
  EXPECT_EQ(band.x1, 128);
  EXPECT_EQ(band.x2, 256);
  // Every pixel of the band's columns inverted, the rest untouched (the
  // frame, drawn after the band, aside).
  int differing = 0;
  for (int y = 1; y < kHeight - 1; ++y)
    for (int x = 1; x < kWidth - 1; ++x) {
      const QRgb want =
          x >= band.x1 && x < band.x2 ? (~base.pixel(x, y) & 0xFFFFFFu) : (base.pixel(x, y) & 0xFFFFFFu);
      if ((banded.pixel(x, y) & 0xFFFFFFu) != want) ++differing;
    }
  EXPECT_EQ(differing, 0);
  // Inverting twice gives the picture back.
  QImage twice = base;
  QPainter p(&twice);
  InvertBand(p, band, kHeight);
  InvertBand(p, band, kHeight);
  p.end();
  EXPECT_TRUE(drawing::ImagesEqual(twice, base));
}

TEST_F(SignalPainterTest, MarkersAtTheirWholeSeconds) {
  Record(4096, [](std::int32_t) { return std::int16_t{0}; });
  s.SliderH.Value = 0;
  RecordDateTime = 45000.0;
  MarkerN = 4;
  for (int i = 1; i <= 4; ++i) {
    MarkerOn(i) = 1;
    MarkerColor(i) = RGBColor(200, 0, 200 - i);
    MarkerShift(i) = 0;
    MarkerRemark(i) = QStringLiteral("M%1").arg(i);
  }
  MarkerDate(1) = RecordDateTime + 2.0 / 86400.0;  // 2 s: x = 2000 x 0.125 = 250
  MarkerShift(1) = 2;
  MarkerDate(2) = RecordDateTime + 25.0 / 24.0;  // 25 h: far beyond the record
  MarkerDate(3) = RecordDateTime - 1.0;          // before the start
  MarkerDate(4) = RecordDateTime + 3.0 / 86400.0;
  MarkerOn(4) = 0;  // switched off
  const SignalScene scene = BuildSignalScene(s, drawing::PinnedFont(11));
  ASSERT_EQ(scene.markers.size(), 1u);
  EXPECT_EQ(scene.markers[0].lines[0].x1(), 250);
  ASSERT_EQ(scene.markerTexts.size(), 1u);
  EXPECT_EQ(scene.markerTexts[0].at, QPoint(251, 2 * QFontMetrics(drawing::PinnedFont(11)).height()));
  // The 25-hour marker falls inside a record of a day and more.
  WriteRecord(1048576, 1, 1, [](int, std::int32_t) -> std::int16_t { return 0; });
  ConfigSliderH(s);
  const SignalScene day = BuildSignalScene(s, drawing::PinnedFont(11));
  bool found = false;
  for (const SceneStroke& m : day.markers)
    if (m.pen.color == MarkerColor(2))
      found = std::abs(m.lines[0].x1() - signalgeo::Nearest((90000.0 - 1.0) * kWidth / 1048576.0)) <= 1;
  EXPECT_TRUE(found);
  // And the time grid over a span of 1,048,576 s stays a few lines.
  SetChecked(mnuSignalScaleX, true);
  EXPECT_LE(BuildSignalScene(s, drawing::PinnedFont(11)).grid.lines.size(), 20u);
}

// A marker in a later block of a continuous recording stands where the
// block's time labels put its time: the block starts at its frames before
// it at the rate the module ran at.
TEST_F(SignalPainterTest, AMarkerInALaterBlockStandsAtItsTimeInTheBlock) {
  // A whole block, its first 16,384 frames shown.
  Record(
      1048576, [](std::int32_t) { return std::int16_t{0}; }, 6);
  ASSERT_EQ(ViewBegin, 1);
  ASSERT_EQ(ViewEnd, 16384);
  // 7 channels at 100,000 Hz (14,286 Hz a channel, rounded), block 41: it
  // starts at 40 x 1,048,576 x 7 / 100,000 = 2,936.0128 s.
  ModeRec = 0;
  FreqADC = 100000;
  FreqDesc = 14286;
  SolidFrameChannels = 7;
  SolidBlockView = 1;
  SolidBlockCurrent = 41;
  RecordDateTime = 45000.0;
  MarkerN = 1;
  MarkerOn(1) = 1;
  MarkerColor(1) = RGBColor(200, 0, 100);
  MarkerShift(1) = 0;
  MarkerDate(1) = RecordDateTime + 2937.0 / 86400.0;
  // (2,937 - 2,936.0128) x 14,286 = 14,103.26 frames into the block:
  // x = (14,103.26 - 1) x 512 / 16,384 = 440.70.
  const SignalScene scene = BuildSignalScene(s, drawing::PinnedFont(11));
  ASSERT_EQ(scene.markers.size(), 1u);
  EXPECT_EQ(scene.markers[0].lines[0].x1(), 441);
}

TEST_F(SignalPainterTest, OverlaysOfTheActiveChannel) {
  Record(4096, [](std::int32_t) { return std::int16_t{0}; });
  ChannelType(1) = 0;  // runout
  ChannelKS(1) = 160;  // 200 mV: 40 pixels above the zero line
  AccountOffset = false;
  SetChecked(mnuSignalBeginPoint, true);
  EXPECT_FALSE(BuildSignalScene(s, drawing::PinnedFont(11)).beginPoint.lines.empty());
  EXPECT_EQ(BuildSignalScene(s, drawing::PinnedFont(11)).beginPoint.lines[0].y1(), 160);
  // The begin point is a code of range 0: the same 200 mV on every input
  // range, as the trace of a recorded code 4^range times as large.
  for (std::int32_t range = 1; range <= 3; ++range) {
    ChannelVolume(1) = range;
    EXPECT_EQ(BuildSignalScene(s, drawing::PinnedFont(11)).beginPoint.lines[0].y1(), 160) << range;
  }
  ChannelVolume(1) = 0;
  StatusFilterConst = true;
  SignalScene scene = BuildSignalScene(s, drawing::PinnedFont(11));
  EXPECT_TRUE(scene.beginPoint.lines.empty());
  // The filter notice: a white box with a black outline at the top right.
  ASSERT_TRUE(scene.hasFilterNotice);
  const QImage image = Render();
  const QRect box = scene.filterNotice.box;
  EXPECT_TRUE(ColorAt(image, box.left(), box.top() + 2, Qt::black));
  EXPECT_TRUE(ColorAt(image, box.right(), box.bottom(), Qt::black));
  EXPECT_LT(box.right(), kWidth);
  // In a picture narrower than the notice it shortens with "…" and stays
  // whole inside it.
  for (const int width : {240, 120}) {
    s.PictureWidth = width;
    const SignalScene narrow = BuildSignalScene(s, drawing::PinnedFont(11));
    ASSERT_TRUE(narrow.hasFilterNotice) << width;
    EXPECT_GE(narrow.filterNotice.box.left(), 0) << width;
    EXPECT_LT(narrow.filterNotice.box.right(), width) << width;
    EXPECT_TRUE(narrow.filterNotice.text.endsWith(QChar(0x2026))) << width;
  }
  s.PictureWidth = kWidth;
  StatusFilterConst = false;
  AccountOffset = true;
  EXPECT_TRUE(BuildSignalScene(s, drawing::PinnedFont(11)).beginPoint.lines.empty());
  // The record position, only while acquisition runs and inside the record.
  SetChecked(mnuFileRecord, true);
  RecordPosition = 2048;
  scene = BuildSignalScene(s, drawing::PinnedFont(11));
  ASSERT_EQ(scene.recordPosition.lines.size(), 1u);
  EXPECT_EQ(scene.recordPosition.lines[0].x1(), 256);
  RecordPosition = 4096;
  EXPECT_TRUE(BuildSignalScene(s, drawing::PinnedFont(11)).recordPosition.lines.empty());
  RecordPosition = 0;
  EXPECT_TRUE(BuildSignalScene(s, drawing::PinnedFont(11)).recordPosition.lines.empty());
  SetChecked(mnuFileRecord, false);
}

TEST_F(SignalPainterTest, PhaseMarkerThresholds) {
  ResetModel(2);
  s.PictureWidth = kWidth;
  s.PictureHeight = kHeight;
  for (CommandId id : {mnuSignalScaleX, mnuSignalLineZero, mnuSignalScaleY1, mnuSignalOtmetchickLine})
    SetChecked(id, false);
  SetChecked(mnuSignalOtmetchick, true);
  ChannelType(2) = 3;
  WriteRecord(4096, 1000, 2, [](int, std::int32_t) -> std::int16_t { return 0; });
  ConfigSliderH(s);
  ChannelY(1) = 100;
  ChannelY(2) = 300;
  ChannelYm(1) = ChannelYm(2) = 1000;
  OtmetchickLevel = 500;  // 100 pixels at 0.2 pixel per code
  InputMode = 3;
  SynchroAdPorog = 250;
  const SignalScene scene = BuildSignalScene(s, drawing::PinnedFont(11));
  ASSERT_EQ(scene.channels.size(), 2u);
  const ChannelScene& marker = scene.channels[1];
  ASSERT_EQ(marker.thresholds.size(), 2u);
  EXPECT_EQ(marker.thresholds[0].lines[0].y1(), 200);
  EXPECT_EQ(marker.thresholds[0].pen.color, ColorLinePorogOtmetchick);
  EXPECT_EQ(marker.thresholds[1].lines[0].y1(), 250);
  EXPECT_EQ(marker.thresholdTexts[1].text, QStringLiteral("Порог срабатывания синхронизации"));
  InputMode = 0;
}

// The window's passes keep the backdrop and the layers over it and draw
// again only what changed: every field of the scene that is drawn, changed
// alone, gives the picture of a fresh drawing of the changed scene (a field
// the kept drawing does not compare shows its stale picture). The fields
// drawn by no pass here: pixelsPerSample and viewBegin (they place the
// remarks, whose layer draws the kept passes whole), the channel's number
// and pixel scale, its mode and columnTrace (how its trace is drawn: the
// same pixels for a trace of columns), and the builder's working storage.
TEST_F(SignalPainterTest, EveryDrawnFieldChangedAloneDrawsWhatAFreshDrawingDraws) {
  SetChecked(mnuSignalScaleX, true);
  SetChecked(mnuSignalLineZero, true);
  SetChecked(mnuSignalLineCenter, true);
  SetChecked(mnuSignalScaleY1, true);
  Record(4096, [](std::int32_t f) { return static_cast<std::int16_t>(300 * std::sin(f / 40.0)); });
  SignalScene base = BuildSignalScene(s, drawing::PinnedFont(11));
  ASSERT_FALSE(base.empty);
  ASSERT_EQ(base.channels.size(), 1u);
  // Every layer there, once at least: a second channel (copied, moved down
  // and coloured apart), texts, thresholds, squares left out (a pass with
  // squares is drawn whole).
  auto stroke = [](std::int32_t color, QLine line) {
    SceneStroke k;
    k.pen.color = color;
    k.lines = {line};
    return k;
  };
  auto text = [](QPoint at, const char* t, std::int32_t color) {
    return SceneText{at, QString::fromUtf8(t), color};
  };
  base.phaseLines = stroke(0x008000, QLine(60, 0, 60, kHeight));
  base.markers = {stroke(0x800000, QLine(300, 0, 300, kHeight))};
  base.markerTexts = {text(QPoint(303, 30), "M1", 0x800000)};
  base.hasUnrecorded = true;
  base.unrecorded = QRect(440, 0, 70, kHeight);
  base.unrecordedColor = 0x808080;
  ChannelScene& first = base.channels[0];
  first.thresholds = {stroke(0x0080FF, QLine(0, 120, kWidth, 120))};
  first.thresholdTexts = {text(QPoint(20, 105), "Порог", 0x0080FF)};
  first.alarm = stroke(0xFF00FF, QLine(0, 90, kWidth, 90));
  ChannelScene second = first;
  second.channel = 2;
  second.color = 0x00A000;
  for (QPoint& p : second.trace) p.ry() += 90;
  second.scale = stroke(0x404040, QLine(5, 250, 5, 390));
  second.scaleTexts = {text(QPoint(8, 250), "100", 0x404040)};
  second.thresholdTexts = {text(QPoint(200, 330), "Порог 2", 0x0080FF)};
  second.thresholds = {stroke(0x0080FF, QLine(0, 345, kWidth, 345))};
  base.channels.push_back(second);
  base.beginPoint = stroke(0x0000FF, QLine(30, 0, 30, kHeight));
  base.recordPosition = stroke(0xFF0000, QLine(150, 0, 150, kHeight));
  base.hasBand = true;
  base.band = signalgeo::BandColumns{200, 260};
  base.hasFilterNotice = true;
  base.filterNotice = FilterNotice{QRect(320, 300, 120, 30), QPoint(325, 305), QStringLiteral("Фильтр")};

  // Moves a layer a little (or adds one where there is none).
  auto move = [](SceneStroke& k) {
    if (k.lines.empty()) k.lines.push_back(QLine(0, 10, kWidth, 10));
    for (QLine& l : k.lines) l.translate(3, 5);
  };
  auto moveAll = [&](std::vector<SceneStroke>& list) {
    if (list.empty()) list.emplace_back();
    move(list.front());
  };
  auto reword = [](std::vector<SceneText>& list) {
    if (list.empty()) list.push_back(SceneText{QPoint(100, 100), QString(), 0});
    list.front().text += QStringLiteral("Ж8");
  };
  using Change = std::function<void(SignalScene&)>;
  std::vector<std::pair<std::string, Change>> rows = {
      {"size", [](SignalScene& c) { c.size -= QSize(40, 30); }},
      {"empty", [](SignalScene& c) { c.empty = true; }},
      {"font", [](SignalScene& c) { c.font = drawing::PinnedFont(15); }},
      {"centreLine", [&](SignalScene& c) { move(c.centreLine); }},
      {"phaseLines", [&](SignalScene& c) { move(c.phaseLines); }},
      {"zeroLine", [&](SignalScene& c) { move(c.zeroLine); }},
      {"grid", [&](SignalScene& c) { move(c.grid); }},
      {"grid pen", [](SignalScene& c) { c.grid.pen.width = 3; }},
      {"gridLabels", [&](SignalScene& c) { reword(c.gridLabels); }},
      {"markers", [&](SignalScene& c) { moveAll(c.markers); }},
      {"markerTexts", [&](SignalScene& c) { reword(c.markerTexts); }},
      {"hasUnrecorded", [](SignalScene& c) { c.hasUnrecorded = false; }},
      {"unrecorded", [](SignalScene& c) { c.unrecorded.translate(-40, 0); }},
      {"unrecordedColor", [](SignalScene& c) { c.unrecordedColor = 0x0000FF; }},
      {"beginPoint", [&](SignalScene& c) { move(c.beginPoint); }},
      {"recordPosition", [&](SignalScene& c) { move(c.recordPosition); }},
      {"hasBand", [](SignalScene& c) { c.hasBand = false; }},
      {"band", [](SignalScene& c) { c.band.x2 += 30; }},
      {"hasFilterNotice", [](SignalScene& c) { c.hasFilterNotice = false; }},
      {"filterNotice", [](SignalScene& c) { c.filterNotice.text += QStringLiteral("Ж"); }},
      {"frame", [&](SignalScene& c) { c.frame.pen.color = 0x00FFFF; }},
      {"channels", [](SignalScene& c) { c.channels.pop_back(); }},
  };
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}}) {
    const std::string at = "channels[" + std::to_string(n) + "].";
    auto channel = [n](SignalScene& c) -> ChannelScene& { return c.channels[n]; };
    const std::vector<std::pair<std::string, std::function<void(ChannelScene&)>>> fields = {
        {"color", [](ChannelScene& c) { c.color = 0x00FFFF; }},
        {"lineWidth", [](ChannelScene& c) { c.lineWidth = 2; }},
        {"scale", [&](ChannelScene& c) { move(c.scale); }},
        {"scaleTexts", [&](ChannelScene& c) { reword(c.scaleTexts); }},
        {"thresholds", [&](ChannelScene& c) { moveAll(c.thresholds); }},
        {"thresholdTexts", [&](ChannelScene& c) { reword(c.thresholdTexts); }},
        {"trace", [](ChannelScene& c) { c.trace[c.trace.size() / 2].ry() -= 40; }},
        {"squares", [](ChannelScene& c) { c.squares.push_back(QRect(100, 100, 7, 7)); }},
        {"alarm", [&](ChannelScene& c) { move(c.alarm); }},
    };
    for (const auto& [name, change] : fields)
      rows.emplace_back(at + name, [channel, change](SignalScene& c) { change(channel(c)); });
  }
  PaintOptions options;
  options.remarks = false;
  auto fresh = [&](const SignalScene& scene) {
    QImage image(scene.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintSignal(p, scene, options);
    return image;
  };
  const QImage before = fresh(base);
  for (const auto& [name, change] : rows) {
    SCOPED_TRACE(name);
    SignalScene changed = base;
    change(changed);
    const QImage after = fresh(changed);
    ASSERT_FALSE(drawing::ImagesEqual(after, before)) << "the change shows nothing";
    // The kept drawing: the base scene twice (the backdrop, then the
    // layers over it kept), then the changed one (in a buffer of its size,
    // as the window's is).
    SignalBackdrop kept;
    QImage buffer(base.size, QImage::Format_RGB32);
    auto clear = [&] { buffer.fill(Qt::white); };
    for (int pass = 0; pass < 2; ++pass) {
      SignalScene again = base;
      kept.Paint(buffer, again, options, QImage(), Qt::white, clear);
    }
    ASSERT_TRUE(drawing::ImagesEqual(buffer, before));
    if (changed.size != buffer.size()) buffer = QImage(changed.size, QImage::Format_RGB32);
    kept.Paint(buffer, changed, options, QImage(), Qt::white, clear);
    EXPECT_TRUE(drawing::ImagesEqual(buffer, after));
  }
}

}  // namespace
