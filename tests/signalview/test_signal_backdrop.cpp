// The window's passes lay a kept backdrop (the background, the grid and its
// labels, the zero, centre and phase lines, the markers, the hatch past the
// record) and draw the rest over it, or only the columns whose traces
// changed: after every kind of change the picture is the one of a clear
// buffer with the whole scene drawn.
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/PictureBox.h"
#include "signal_fixture.h"
#include "signalview/SignalPainter.h"
#include "signalview/SignalPicture.h"

using namespace signaltest;

namespace {

// The tests call `Pass` to let the view draw its own way and then compare its buffer with `Fresh`,
// which draws everything anew. `Fresh` reads the buffer's size, the background and the scene from
// the same view, so it has to run after `Pass`, with no change in between.
class SignalBackdropTest : public SignalViewTest {
 protected:
  // The background as the picture box lays it, then the whole scene.
  static QImage Fresh(frmViewSignal* v) {
    PictureBox* box = v->pctSignal;
    QImage image(box->Buffer().size(), QImage::Format_RGB32);
    const QImage& background = box->Background();
    // A new QImage holds undefined pixels, so the colour is filled in unless the picture covers
    // the whole image. A 200 by 100 picture leaves a border, and a null one, of width 0, leaves
    // the whole area to the colour.
    if (background.width() < image.width() || background.height() < image.height())
      image.fill(box->BackColor());
    QPainter p(&image);
    if (!background.isNull()) {
      // Source mode copies the background's pixels instead of blending them. The scene goes
      // through the same painter, so normal blending is put back before it is drawn.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, background);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    PaintOptions options;
    options.band = false;
    PaintSignal(p, v->Scene(), options);
    return image;
  }
  static void Pass(frmViewSignal* v) {
    v->BuildSignal();
    v->FlushPicture();
  }
};

// The colour runs along the diagonal, so a background laid at the wrong offset differs in its
// pixels, which a plain fill would hide.
QImage Gradient(QSize size, QColor a, QColor b) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, a);
  g.setColorAt(1, b);
  p.fillRect(image.rect(), g);
  return image;
}

// The steps run on one view and are not undone, so each change comes on top of the earlier ones
// and their order matters. The first two change nothing and test a pass that has only kept content
// to show.
TEST_F(SignalBackdropTest, KeptBackdropDrawsWhatAFreshDrawingDraws) {
  SetRadio(mnuSignalScaleY1, 0);
  SetChecked(mnuSignalScaleY1, true);
  frmViewSignal* v = Open();
  const struct {
    const char* name;
    std::function<void()> change;
  } steps[] = {
      {"nothing", [] {}},
      {"nothing again", [] {}},
      {"new codes",
       [] {
         // The codes form a ramp that restarts at multiples of 300: frame 299 gets 299, frame 300
         // gets 0. They are written straight into the data, so the range is marked separately,
         // both ends included.
         for (std::int32_t f = 100; f <= 900; ++f) SignalData(1, f) = static_cast<std::int16_t>(f % 300);
         SignalData.MarkChanged(100, 900);
       }},
      {"zoom in",
       [v] {
         v->State().SliderH.Value += 2;
         v->ConfigSliderH();
       }},
      {"scrolled",
       [v] {
         v->State().CenterSample += 300;
         v->ConfigSliderH();
       }},
      {"zoom out",
       [v] {
         v->State().SliderH.Value = 0;
         v->ConfigSliderH();
       }},
      {"grid colour", [] { ColorGrid = 0x00C000; }},
      {"text colour", [] { ColorText = 0x0000C0; }},
      {"zero line moved", [] { ChannelY(1) += 23; }},
      {"another scale", [] { ChannelYm(1) = ScaleSteps(3); }},
      {"another active channel", [] { ActiveChannel = 2; }},
      {"short record", [] { SetSignalDataNRecorded(3000); }},
      {"background picture",
       [v] { v->pctSignal->SetBackground(Gradient(QSize(2000, 2000), Qt::cyan, Qt::white)); }},
      {"another background picture",
       [v] { v->pctSignal->SetBackground(Gradient(QSize(2000, 2000), Qt::yellow, Qt::white)); }},
      {"small picture on a colour",
       [v] {
         // The picture is smaller than the gradients before it, so the colour shows around it. The
         // next step changes that colour alone and keeps the picture.
         v->pctSignal->SetBackground(Gradient(QSize(200, 100), Qt::cyan, Qt::white));
         v->pctSignal->SetBackColor(Qt::lightGray);
       }},
      {"another colour", [v] { v->pctSignal->SetBackColor(Qt::darkGray); }},
      {"font",
       [v] {
         QFont f = v->pctSignal->font();
         f.setPointSize(f.pointSize() + 3);
         v->pctSignal->setFont(f);
       }},
      {"resized",
       [v] {
         v->resize(v->width() - 90, v->height() + 40);
         Settle();
       }},
      {"drawn over by another",
       [v] {
         // The red goes into the buffer itself, with no data or setting changed. The painter ends
         // with the lambda, before the pass paints on the same image.
         QPainter p(&v->pctSignal->Buffer());
         p.fillRect(0, 0, 300, 200, Qt::red);
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    // The expectation does not stop the loop, so one failing step still lets the later ones run;
    // the trace names the step in the message.
    Pass(v);
    EXPECT_TRUE(drawing::ImagesEqual(v->pctSignal->Buffer(), Fresh(v)));
  }
}

// New codes in a window that stays where it is change some columns of the
// traces, a history that scrolls changes all: at a few zooms, with layers of
// the painter between the traces or over them, each pass shows what a fresh
// drawing of its scene shows.
TEST_F(SignalBackdropTest, ChangedColumnsDrawWhatAFreshDrawingDraws) {
  auto codes = [](std::int32_t first, std::int32_t last, int ch, int amplitude) {
    // The factor runs from -5 to 5 and takes all eleven values in any eleven frames in a row:
    // frame 1 gives 2, frame 2 gives -2. Neighbouring frames thus jump, with peaks at five times
    // the amplitude; 700 gives 3500, well within 16 bits.
    for (std::int32_t f = first; f <= last; ++f)
      SignalData(ch, f) = static_cast<std::int16_t>(amplitude * ((f * 7) % 11 - 5));
    SignalData.MarkChanged(first, last);
  };
  // The history moved back by `shift` frames, the frames moved out coming in
  // behind, as the monitoring copy moves and marks it.
  auto scroll = [](std::int32_t shift) {
    // The frames are rotated, so none is lost. With 4096 frames and a shift of 256, frames 1 to
    // 256 are saved, 257 to 4096 move to 1 to 3840, and the saved ones land at 3841 to 4096, the
    // range marked as new. The shift must not exceed the frame count.
    const std::int32_t frames = SignalDataN;
    std::vector<std::int16_t> front(static_cast<std::size_t>(shift) * 32);
    std::memcpy(front.data(), SignalData.Frame(1), front.size() * sizeof(std::int16_t));
    // Source and target overlap whenever the shift is less than half the record, which memmove
    // allows and memcpy does not.
    std::memmove(SignalData.Frame(1), SignalData.Frame(shift + 1),
                 static_cast<std::size_t>(frames - shift) * 32 * sizeof(std::int16_t));
    std::memcpy(SignalData.Frame(frames - shift + 1), front.data(), front.size() * sizeof(std::int16_t));
    SignalData.MarkScrolled(shift, frames - shift + 1, frames);
  };
  // Declared ahead of the table because a step captures it by reference; the loop sets it for each
  // view before any step runs.
  frmViewSignal* v = nullptr;  // the view of the case
  const struct {
    const char* name;
    std::function<void()> change;
  } steps[] = {
      {"nothing", [] {}},
      {"new codes near the end", [&] { codes(3500, 3620, 2, 90); }},
      {"new codes at the start", [&] { codes(1, 40, 3, 120); }},
      {"one frame", [&] { codes(2000, 2000, 1, 700); }},
      {"the last frame", [&] { codes(4096, 4096, 3, 600); }},
      {"new codes in two places",
       [&] {
         // Two distant ranges are marked before a single pass, so the columns of both must be
         // redrawn, not just those of the last mark.
         codes(300, 330, 1, 200);
         codes(3800, 3830, 2, 150);
       }},
      {"a remark",
       [] {
         RemarkCount(1) = 1;
         RemarkKind(1, 1) = 0;
         // Both ends lie on sample 2500, inside the 2490 to 2510 that the next step rewrites, so
         // trace and remark have to be redrawn together in the same columns.
         RemarkSample(1, 1, 1) = RemarkSample(2, 1, 1) = 2500;
         RemarkOffset(1, 1, 1) = 12;
         RemarkOffset(2, 1, 1) = -20;
       }},
      {"new codes under the remark", [&] { codes(2490, 2510, 1, -250); }},
      {"the remark gone", [] { RemarkCount(1) = 0; }},
      {"new codes where it was", [&] { codes(2480, 2520, 1, 300); }},
      {"history scrolled", [&] { scroll(256); }},
      {"history scrolled by one frame", [&] { scroll(1); }},
      {"scrolled again, louder",
       [&] {
         codes(1, 4096, 2, 400);
         scroll(300);
       }},
      {"scrolled again, quieter",
       [&] {
         // The peaks fall from 2000 to 100, so whatever the taller trace covered must be cleared.
         codes(1, 4096, 2, 20);
         scroll(300);
       }},
      {"the record position line, scrolled",
       [&] {
         SetChecked(mnuFileRecord, true);
         RecordPosition = 1000;
         scroll(200);
       }},
      {"the line moved, scrolled",
       [&] {
         // The line jumps from 1000 to 3000 while the history moves by 200 frames; the old line
         // must neither stay nor travel with the traces.
         RecordPosition = 3000;
         scroll(200);
       }},
      {"the line gone, scrolled",
       [&] {
         SetChecked(mnuFileRecord, false);
         scroll(200);
       }},
      {"drawn over by another, scrolled",
       [&] {
         // The red lies on the flushed picture when the history scrolls, so a pass that reused the
         // buffer's pixels would carry it along.
         v->FlushPicture();
         QPainter p(&v->pctSignal->Buffer());
         p.fillRect(0, 0, 300, 200, Qt::red);
         p.end();
         scroll(100);
       }},
      {"a remark, scrolled",
       [&] {
         RemarkCount(1) = 1;
         RemarkKind(1, 1) = 0;
         RemarkSample(1, 1, 1) = RemarkSample(2, 1, 1) = 1500;
         RemarkOffset(1, 1, 1) = 12;
         RemarkOffset(2, 1, 1) = -20;
         scroll(128);
       }},
      {"the remark gone, scrolled",
       [&] {
         RemarkCount(1) = 0;
         scroll(128);
       }},
      {"new codes after the scroll", [&] { codes(4000, 4096, 1, 250); }},
      {"new codes after those", [&] { codes(3900, 3950, 2, 70); }},
      {"a wide line", [&] { ChannelLineWidthSignal(2) = 3; }},
      {"new codes under the wide line", [&] { codes(1000, 1100, 2, 110); }},
      {"scrolled under the wide line", [&] { scroll(150); }},
  };
  const struct {
    const char* name;
    int zoom;
    std::function<void()> layers;
  } views[] = {
      {"whole record, one scale", 0,
       [] {
         SetRadio(mnuSignalScaleY1, 0);
         SetChecked(mnuSignalScaleY1, true);
       }},
      {"zoom 1, every channel's scale", 1,
       [] {
         SetRadio(mnuSignalScaleYall, 0);
         SetChecked(mnuSignalScaleYall, true);
       }},
      {"zoom 1, no scale, filter notice", 1, [] { StatusFilterConst = true; }},
  };
  for (const auto& view : views) {
    SCOPED_TRACE(view.name);
    // The test framework runs SetUp and TearDown once around the whole body, so the loop calls
    // them itself to restart the fixture for each view. They come on top of the framework's own
    // calls, so both must bear being run twice in a row.
    SetUp();
    RemarkCount(1) = 0;
    view.layers();
    v = Open();
    v->State().SliderH.Value = view.zoom;
    v->State().CenterSample = 2048;
    v->ConfigSliderH();
    Pass(v);
    // Below one pixel per sample a column holds more than one frame, the case these steps are
    // meant for. At another zoom the comparisons would test something else, so the test stops
    // here.
    ASSERT_LT(v->State().PixelsPerSample, 1.0);  // a compressed trace
    for (const auto& step : steps) {
      SCOPED_TRACE(step.name);
      step.change();
      Pass(v);
      EXPECT_TRUE(drawing::ImagesEqual(v->pctSignal->Buffer(), Fresh(v)));
    }
    TearDown();
  }
}

}  // namespace
