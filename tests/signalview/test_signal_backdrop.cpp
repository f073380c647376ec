// The window's passes lay a kept backdrop (the background, the grid and its
// labels, the zero, centre and phase lines, the markers, the hatch past the
// record) and draw the rest over it: after every kind of change the picture
// is the one of a clear buffer with the whole scene drawn.
#include <QLinearGradient>
#include <QPainter>
#include <functional>

#include "core/PictureBox.h"
#include "signal_fixture.h"
#include "signalview/SignalPainter.h"
#include "signalview/SignalPicture.h"

using namespace signaltest;

namespace {

class SignalBackdropTest : public SignalViewTest {
 protected:
  // The background as the picture box lays it, then the whole scene.
  static QImage Fresh(frmViewSignal* v) {
    PictureBox* box = v->pctSignal;
    QImage image(box->Buffer().size(), QImage::Format_RGB32);
    const QImage& background = box->Background();
    if (background.width() < image.width() || background.height() < image.height())
      image.fill(box->BackColor());
    QPainter p(&image);
    if (!background.isNull()) {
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

QImage Gradient(QSize size, QColor a, QColor b) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, a);
  g.setColorAt(1, b);
  p.fillRect(image.rect(), g);
  return image;
}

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
         QPainter p(&v->pctSignal->Buffer());
         p.fillRect(0, 0, 300, 200, Qt::red);
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    Pass(v);
    EXPECT_TRUE(drawing::ImagesEqual(v->pctSignal->Buffer(), Fresh(v)));
  }
}

}  // namespace
