// The orbit window: its load step and layout, the range and origin bars,
// the slider, the crosshair, the status bar, the replay and the copy.
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "common/rounding.h"
#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "views/orbit_fixture.h"

namespace {

using namespace orbittest;

// Brings the window to a known size for each test: events are processed so that the resize is
// delivered, then FormResize runs the layout directly. The plot size still depends on fonts and
// style, so the tests read it from State. Settings, menu checks and signal data have to be set
// before this call, because the load step and first drawing use them.
frmViewTraectoria* Open() {
  frmViewTraectoria* w = frmViewTraectoria::Load();
  w->resize(540, 480);
  QCoreApplication::processEvents();
  w->FormResize();
  return w;
}

TEST_F(OrbitFixture, LoadTakesTheViewRangeAndCentresTheOrigin) {
  SaveSettingLong(QStringLiteral("Traectoria"), QStringLiteral("ScaleXY"), 500);
  frmViewTraectoria* w = Open();
  EXPECT_TRUE(ViewTraectoriaLoaded);
  EXPECT_EQ(w->property("Tag").toString(), QStringLiteral("ViewTraectoria"));
  EXPECT_EQ(w->State.WindowBegin, 1);
  EXPECT_EQ(w->State.WindowEnd, kFrames);
  EXPECT_EQ(w->SliderV->value(), -1);
  EXPECT_EQ(w->SliderText, QStringLiteral("Авто"));
  // An odd plot size gives a half here, so the expected value is rounded through CLng; integer
  // division would cut the half off.
  EXPECT_EQ(w->State.OriginX, kelvora::CLng(w->State.PlotWidth / 2.0));
  EXPECT_EQ(w->State.OriginY, kelvora::CLng(w->State.PlotHeight / 2.0));
  EXPECT_EQ(w->FlatScrollBarH->maximum(), w->State.PlotWidth);
  EXPECT_EQ(w->FlatScrollBarH->value(), w->State.OriginX);
  // The automatic scale replaced the stored one at the first drawing.
  EXPECT_EQ(w->State.ScaleXY, 200);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Траектория движения вала (ВБ-ЛБ)"));
  // 2000 differs from both the stored 500 and the automatic 200, so finding it in the settings
  // later proves that unloading saved the current scale.
  w->State.ScaleXY = 2000;
  frmViewTraectoria::Unload();
  QCoreApplication::processEvents();
  // processEvents does not deliver deferred deletions posted at this loop level, so they are sent
  // explicitly before the loaded flag is read.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ViewTraectoriaLoaded);
  EXPECT_EQ(GetSettingLong(QStringLiteral("Traectoria"), QStringLiteral("ScaleXY"), 0), 2000);
}

// 65536 frames with a scroll multiplier of 2: the bars count pairs of
// samples from 2 (not 1) to 65536 / 2 − 1.
TEST_F(OrbitFixture, RangeBarsCountInScrollUnits) {
  SignalDataN = 65536;
  ViewEnd = 65536;
  ScrollMultiplier = 2;
  frmViewTraectoria* w = Open();
  EXPECT_EQ(w->HScrollL->minimum(), 2);
  EXPECT_EQ(w->HScrollR->maximum(), 32767);
  EXPECT_EQ(w->HScrollL->value(), 2);
  EXPECT_EQ(w->HScrollR->value(), 32767);
  // Bar units times the multiplier give samples: 100 * 2 = 200. Each bar's value also becomes the
  // other's limit, so the window's beginning cannot pass its end.
  w->HScrollL->setValue(100);
  EXPECT_EQ(w->State.WindowBegin, 200);
  EXPECT_EQ(w->HScrollR->minimum(), 100);
  w->HScrollR->setValue(1000);
  EXPECT_EQ(w->State.WindowEnd, 2000);
  EXPECT_EQ(w->HScrollL->maximum(), 1000);
  // The left bar up to the right one: a window of one sample.
  w->HScrollL->setValue(1000);
  EXPECT_EQ(w->State.WindowBegin, w->State.WindowEnd);
  EXPECT_EQ(w->Scene().trace.size(), 1);
}

TEST_F(OrbitFixture, DraggingTheOriginWidensTheBarsWithinSixteenBits) {
  frmViewTraectoria* w = Open();
  const int x0 = w->State.OriginX;
  w->pctTraectoria_MouseDown(Qt::LeftButton, QPoint(10, 10));
  // The origin moves by the pointer's distance from the press: from (10, 10) to (1010, -20) is
  // +1000 and -30. The result lies outside the plot, so the horizontal bar's maximum has to grow
  // past the plot width to hold it.
  w->pctTraectoria_MouseMove(Qt::LeftButton, 10 + 1000, 10 - 30);
  EXPECT_EQ(w->State.OriginX, x0 + 1000);
  EXPECT_EQ(w->FlatScrollBarH->maximum(), x0 + 1000);
  EXPECT_EQ(w->State.OriginY, w->FlatScrollBarV->value());
  EXPECT_EQ(w->Scene().centreX, x0 + 1000);
  EXPECT_TRUE(w->Scene().dart.shown);
  // A move of about 101000 pixels is cut to 32767, the largest signed 16-bit value.
  w->pctTraectoria_MouseMove(Qt::LeftButton, 10 + 1000 + 100000, 10);
  EXPECT_EQ(w->State.OriginX, 32767);
  // A new layout centres it again.
  w->FormResize();
  EXPECT_EQ(w->State.OriginX, x0);
}

TEST_F(OrbitFixture, SliderFixesTheScale) {
  frmViewTraectoria* w = Open();
  w->SliderV->setValue(8);  // 5000 µm, written in millimetres
  EXPECT_EQ(w->State.ScaleXY, 5000);
  EXPECT_EQ(w->SliderText, QStringLiteral("5 мм"));
  EXPECT_EQ(w->SliderV->toolTip(), w->SliderText);
  // The scale is the distance from the centre to the edge of the shorter side, so that side spans
  // twice 5000 µm. With a shorter side of 400 pixels this would be 25 µm per pixel.
  EXPECT_DOUBLE_EQ(w->State.MicronsPerPixel, 10000.0 / std::min(w->State.PlotWidth, w->State.PlotHeight));
  // Position -1 is the automatic scale: it drops the fixed 5000 and takes 200 from the signal
  // again.
  w->SliderV->setValue(-1);
  EXPECT_EQ(w->SliderText, QStringLiteral("Авто"));
  EXPECT_EQ(w->State.ScaleXY, 200);
}

TEST_F(OrbitFixture, CrosshairReadsMicronsFromTheOrigin) {
  SetChecked(mnuTraectoriaCursor, true);
  SetChecked(mnuTraectoriaStatusBar, true);
  frmViewTraectoria* w = Open();
  const double mpp = 400.0 / std::min(w->State.PlotWidth, w->State.PlotHeight);  // scale 200
  ASSERT_DOUBLE_EQ(w->State.MicronsPerPixel, mpp);
  // A point 50 pixels left of the origin and 20 below it. The readings expected below are positive
  // for X and negative for Y, so X grows to the left and Y upwards.
  const int x = w->State.OriginX - 50, y = w->State.OriginY + 20;
  // Without a button the move places the crosshair; with the left button the same handler drags
  // the origin.
  w->pctTraectoria_MouseMove(Qt::NoButton, x, y);
  EXPECT_EQ(w->State.CursorX, x);
  EXPECT_EQ(w->State.CursorTextX, QString::number(static_cast<int>(std::floor(50 * mpp))));
  // floor rounds towards minus infinity, so -20.6 reads as -21, not -20. The text goes through
  // QLocale because the minus sign depends on the locale.
  EXPECT_EQ(w->State.CursorTextY, QLocale().toString(static_cast<int>(std::floor(-20 * mpp))));
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("Cursor")), QStringLiteral("C1 = X: ") + w->State.CursorTextX +
                                                               QStringLiteral("мкм Y: ") +
                                                               w->State.CursorTextY + QStringLiteral("мкм "));
  // The overlay shows it; the picture itself is untouched.
  const QImage buffer = w->pctTraectoria->Buffer().copy();
  EXPECT_FALSE(drawing::ImagesEqual(w->pctTraectoria->grab().toImage(), buffer));
  w->pctTraectoria_MouseUp();
  EXPECT_EQ(w->State.CursorX, -1);
  EXPECT_TRUE(drawing::ImagesEqual(w->pctTraectoria->grab().toImage(), w->pctTraectoria->Buffer()));
  // Off: "C0", and the panel click switches it back on.
  SetChecked(mnuTraectoriaCursor, false);
  // The panel texts are built from the menu state, so they are written again after the check
  // changes.
  w->OutInfoToStatusBar();
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("Cursor")), QStringLiteral("C0 "));
  w->StatusBar1_PanelClick(QStringLiteral("Cursor"));
  EXPECT_TRUE(Checked(mnuTraectoriaCursor));
  EXPECT_EQ(GetSetting(QStringLiteral("Traectoria"), QStringLiteral("Cursor")), QStringLiteral("True"));
}

TEST_F(OrbitFixture, StatusBarTexts) {
  SetChecked(mnuTraectoriaStatusBar, true);
  // Channel 2 supplies X and channel 1 supplies Y: the panel below must read 40 and -21 in that
  // order.
  ChannelKS(2) = 40.0f;
  ChannelKS(1) = -21.0f;
  frmViewTraectoria* w = Open();
  EXPECT_TRUE(w->StatusBar1->isVisible());
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("Dimension")), QStringLiteral("D: 200 мкм "));
  EXPECT_EQ(w->StatusBar1->Text(QStringLiteral("BeginPoint")),
            QStringLiteral("BP = X: 40мкм Y: ") + QLocale().negativeSign() + QStringLiteral("21мкм "));
  EXPECT_TRUE(w->StatusBar1->Text(QStringLiteral("Window")).startsWith(QStringLiteral("W: ")));
  w->StatusBar1_PanelClick(QStringLiteral("BeginPoint"));
  EXPECT_TRUE(Checked(mnuTraectoriaBeginPoint));
}

TEST_F(OrbitFixture, NoOrbitPairDisablesTheControls) {
  // The orbit needs both channels of its pair. With type 1 on channel 2 the pair is gone, and
  // every control that would move or scale the plot is disabled.
  ChannelType(2) = 1;
  frmViewTraectoria* w = Open();
  for (QWidget* c : std::initializer_list<QWidget*>{w->FlatScrollBarH, w->FlatScrollBarV, w->SliderV,
                                                    w->HScrollL, w->HScrollR})
    EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
  ChannelType(2) = 0;
  // Building the orbit checks the pair again, so the controls come back without reloading the
  // window.
  w->BuildTraectoria();
  EXPECT_TRUE(w->SliderV->isEnabled());
}

TEST_F(OrbitFixture, ReplayDrawsTheTraceStepByStepAndEndsAsBefore) {
  SetChecked(mnuTraectoriaCenterRotor, true);
  frmViewTraectoria* w = Open();
  const QImage full = w->pctTraectoria->Buffer().copy();
  // The trace's pixel count measures progress: none right after the start, fewer than this after
  // one step.
  const int fullTrace = drawing::CountColor(full, full.rect(), Rgb(kTrace));
  w->pctTraectoria_DblClick();
  EXPECT_TRUE(w->State.ProgressMode);
  EXPECT_TRUE(w->TimerReplay->isActive());
  EXPECT_FALSE(w->ProgressBar1->isHidden());
  EXPECT_TRUE(w->HScrollL->isHidden());
  EXPECT_EQ(drawing::CountColor(w->pctTraectoria->Buffer(), full.rect(), Rgb(kTrace)), 0);
  // The timer's handler is called directly, so the replay advances without waiting for real time
  // and each step can be checked.
  w->TimerReplay_Timer();
  const int partial = drawing::CountColor(w->pctTraectoria->Buffer(), full.rect(), Rgb(kTrace));
  EXPECT_GT(partial, 0);
  EXPECT_LT(partial, fullTrace);
  EXPECT_EQ(w->ProgressBar1->value(), w->ReplaySample());
  // Starts at 1 for the step already made above. The limit of 10000 makes a replay that does not
  // finish fail the test instead of hanging it.
  int ticks = 1;
  while (w->State.ProgressMode && ticks < 10000) {
    w->TimerReplay_Timer();
    ++ticks;
  }
  EXPECT_FALSE(w->State.ProgressMode);
  EXPECT_FALSE(w->TimerReplay->isActive());
  // A lower bound on the steps: on average a tick may advance by no more than 16 samples.
  EXPECT_GE(ticks, kFrames / 16);
  EXPECT_TRUE(w->ProgressBar1->isHidden());
  EXPECT_FALSE(w->HScrollL->isHidden());
  EXPECT_TRUE(drawing::ImagesEqual(w->pctTraectoria->Buffer(), full));
}

TEST_F(OrbitFixture, CopyPutsTheNineLineHeaderAboveABlackGrid) {
  Station = QStringLiteral("Саяно-Шушенская");
  Agregat = 3;
  frmViewTraectoria* w = Open();
  const QImage before = w->pctTraectoria->Buffer().copy();
  const QString header = w->CopyHeaderText();
  const QStringList lines = header.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 10);  // nine lines, each ending in CR LF
  EXPECT_EQ(lines[0], QStringLiteral("Станция: Саяно-Шушенская     Гидроагрегат №3"));
  EXPECT_EQ(lines[5], QStringLiteral("Тип измерения: Биение\tМесто: ВГП\tНаправление: ВБ"));
  EXPECT_EQ(lines[6], QStringLiteral("Тип измерения: Биение\tМесто: ВГП\tНаправление: ЛБ"));
  EXPECT_EQ(lines[8], QStringLiteral("Траектория"));
  w->CopyPicture();
  const QImage canvas = frmCopy::Instance()->Picture();
  // The canvas is the header's nine text lines with the plot directly below, so h is also the y
  // offset of every plot row checked further down.
  const int h = 9 * QFontMetrics(w->pctTraectoria->font()).lineSpacing();
  EXPECT_EQ(canvas.height(), w->State.PlotHeight + h);
  EXPECT_EQ(canvas.width(), w->State.PlotWidth);
  EXPECT_GT(drawing::CountColor(canvas, QRect(0, 0, canvas.width(), h), Qt::black), 50);
  // The plot below: black axes through the origin, black frame, no grey.
  EXPECT_TRUE(drawing::ColorAt(canvas, 60, h + w->State.OriginY, Qt::black));
  EXPECT_GT(drawing::CountColor(canvas, QRect(0, h, canvas.width(), 1), Qt::black), canvas.width() * 9 / 10);
  EXPECT_EQ(drawing::CountColor(canvas, QRect(0, h, canvas.width(), w->State.PlotHeight), Rgb(kGrid)), 0);
  EXPECT_GT(drawing::CountColor(canvas, QRect(0, h, canvas.width(), w->State.PlotHeight), Rgb(kTrace)), 300);
  // The copy is drawn with a black grid, yet the window's own picture and the shared ColorGrid
  // must be the same afterwards, or the next redraw would come out black.
  EXPECT_TRUE(drawing::ImagesEqual(w->pctTraectoria->Buffer(), before));
  EXPECT_EQ(ColorGrid, kGrid);
  frmCopy::Unload();
}

// A header wider than the plot widens the canvas: the channel lines end
// with the sensor directions, as the same line printed alone (tabs
// expanded) in the canvas's font.
TEST_F(OrbitFixture, CopyIsAsWideAsItsHeader) {
  ChannelPlace(1) = ChannelPlace(2) = QStringLiteral("Верхний генераторный подшипник, отметка 112");
  frmViewTraectoria* w = Open();
  w->CopyPicture();
  const QImage canvas = frmCopy::Instance()->Picture();
  const QFont font = frmCopy::Instance()->pctCopy->font();
  const QFontMetrics fm(font);
  const QString line = QStringLiteral("Тип измерения: Биение\tМесто: ") + ChannelPlace(1) +
                       QStringLiteral("\tНаправление: ВБ");
  QImage alone(2000, fm.lineSpacing(), QImage::Format_RGB32);
  alone.fill(Qt::white);
  {
    // The inner scope ends the painter before the image's pixels are read.
    QPainter p(&alone);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, alone.width(), fm.lineSpacing()),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextSingleLine, line);
  }
  // Scans from the right edge to the last column holding black, which is where the printed line
  // ends.
  int right = alone.width() - 1;
  while (right > 0 && drawing::CountColor(alone, QRect(right, 0, 1, alone.height()), Qt::black) == 0) --right;
  // Without this the canvas could be wide enough for the plot's sake alone, and the checks below
  // would prove nothing about the header.
  ASSERT_GT(right, w->State.PlotWidth);  // wider than the plot
  EXPECT_GT(canvas.width(), right);
  const int width = std::min(canvas.width(), right + 1);
  // The channel line has index 5, so it starts five line heights down. Both copies start at x = 0,
  // which puts their tab stops in the same places.
  EXPECT_TRUE(drawing::ImagesEqual(canvas.copy(0, 5 * fm.lineSpacing(), width, fm.lineSpacing()),
                                   alone.copy(0, 0, width, fm.lineSpacing())));
  frmCopy::Unload();
}

// The frame lies on the plot's outermost rows and columns, all four sides,
// on the screen and in the copy.
TEST_F(OrbitFixture, FrameHasAllFourSides) {
  const QImage image = Paint(Build(Square()));
  EXPECT_TRUE(drawing::RowRun(image, 0, 0, 399, Rgb(kGrid)));
  EXPECT_TRUE(drawing::RowRun(image, 399, 0, 399, Rgb(kGrid)));
  EXPECT_TRUE(drawing::ColumnRun(image, 0, 0, 399, Rgb(kGrid)));
  EXPECT_TRUE(drawing::ColumnRun(image, 399, 0, 399, Rgb(kGrid)));
  frmViewTraectoria* w = Open();
  const int W = w->State.PlotWidth, H = w->State.PlotHeight;
  EXPECT_TRUE(drawing::ColumnRun(w->pctTraectoria->Buffer(), W - 1, 0, H - 1, Rgb(kGrid)));
  EXPECT_TRUE(drawing::RowRun(w->pctTraectoria->Buffer(), H - 1, 0, W - 1, Rgb(kGrid)));
  w->CopyPicture();
  const QImage canvas = frmCopy::Instance()->Picture();
  const int h = canvas.height() - H;
  // The plot's right edge is column W - 1, not the canvas's last column, since a long header can
  // make the canvas wider than the plot.
  EXPECT_TRUE(drawing::ColumnRun(canvas, W - 1, h, h + H - 1, Qt::black));
  EXPECT_TRUE(drawing::RowRun(canvas, h + H - 1, 0, W - 1, Qt::black));
  frmCopy::Unload();
}

// Has no expectations of its own: it sets up a varied orbit and saves two pictures for viewing.
TEST_F(OrbitFixture, Screenshot) {
  SetChecked(mnuTraectoriaStatusBar, true);
  SetChecked(mnuTraectoriaCenterRotor, true);
  SetChecked(mnuTraectoriaBeginPoint, true);
  TraectoriaOtmetchick = true;
  ColorBackKitSel = 2;
  // An orbit off its zero with a second harmonic, marks once a revolution.
  for (std::int32_t f = 1; f <= kFrames; ++f) {
    const double w = 2.0 * M_PI * 8.0 * (f - 1) / kFrames;
    SignalData(2, f) =
        static_cast<std::int16_t>(std::lround(30 + 90 * std::cos(w) + 20 * std::cos(2 * w + 1)));
    SignalData(1, f) = static_cast<std::int16_t>(std::lround(-15 + 60 * std::sin(w) + 15 * std::sin(2 * w)));
  }
  // The statistics are set by hand to suit the formulas above. The means are the constant terms,
  // and the maxima bound the absolute values: 30 + 90 + 20 = 140 and 15 + 60 + 15 = 90.
  ChannelMean(2) = 30;
  ChannelMean(1) = -15;
  ChannelMax(2) = 140;
  ChannelMax(1) = 90;
  ChannelKS(2) = -40;
  ChannelKS(1) = 25;
  OtmetchickCount = 8;
  for (int m = 0; m < 8; ++m) OtmetchickPos(m) = 100 + 1024 * m;
  frmViewTraectoria* w = Open();
  drawing::SaveScreenshot(w, QStringLiteral("frmViewTraectoria"));
  w->pctTraectoria_MouseDown(Qt::LeftButton, QPoint(10, 10));
  // The button is not released, so the second picture is taken in the middle of the drag, with the
  // dart still shown.
  w->pctTraectoria_MouseMove(Qt::LeftButton, 10 + 400, 10 + 300);
  drawing::SaveScreenshot(w, QStringLiteral("frmViewTraectoria_dart"));
}

}  // namespace
