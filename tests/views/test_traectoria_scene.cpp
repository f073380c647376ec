// The orbit plot: the axes of a pair by its directions, the automatic scale,
// closed-form orbits (a circle, an ellipse) where the conversion puts them,
// the grid labels, refused pairs, the dart.
#include "views/orbit_fixture.h"

namespace {

using namespace orbittest;

TEST(OrbitAxes, DirectionTable) {
  struct Case {
    const char16_t* d1;
    const char16_t* d2;
    std::int32_t x, y;
    int sx, sy;
    bool drawable;
  } cases[] = {
      {u"ВБ", u"ЛБ", 6, 5, 1, -1, true},
      {u"ВБ", u"ПБ", 6, 5, -1, -1, true},
      {u"НБ", u"ЛБ", 6, 5, 1, 1, true},
      {u"НБ", u"ПБ", 6, 5, -1, 1, true},
      {u"ЛБ", u"ВБ", 5, 6, 1, -1, true},
      {u"ЛБ", u"НБ", 5, 6, 1, 1, true},
      {u"ПБ", u"ВБ", 5, 6, -1, -1, true},
      {u"ПБ", u"НБ", 5, 6, -1, 1, true},
      // Not drawable: d1's axis is set, the other sign stays 0.
      {u"ВБ", u"НБ", 6, 5, 0, -1, false},
      {u"ЛБ", u"ПБ", 5, 6, 1, 0, false},
      {u"ЛБ", u"Лево", 5, 6, 1, 0, false},
      // d1 none of the four: the channels stay as they were.
      {u"Вертикальное", u"ЛБ", 9, 8, 0, 0, false},
  };
  for (const Case& c : cases) {
    const QString d1 = QString::fromUtf16(c.d1), d2 = QString::fromUtf16(c.d2);
    const orbit::Axes a = orbit::AxesByDirections(d1, d2, 5, 6, 9, 8);
    EXPECT_EQ(a.xChannel, c.x) << d1.toStdString() << "-" << d2.toStdString();
    EXPECT_EQ(a.yChannel, c.y) << d1.toStdString() << "-" << d2.toStdString();
    EXPECT_EQ(a.sx, c.sx) << d1.toStdString() << "-" << d2.toStdString();
    EXPECT_EQ(a.sy, c.sy) << d1.toStdString() << "-" << d2.toStdString();
    EXPECT_EQ(a.drawable, c.drawable) << d1.toStdString() << "-" << d2.toStdString();
  }
}

// The dart for a plot of 400 × 400 (middle (200, 200)). A centre straight
// to the right (bearing 270): f = (1, 0), the sides (0, -1) and (0, 1);
// P1 = (170, 200), tip (230, 200). Straight below (bearing 180): f = (0, 1).
TEST(OrbitDart, PointsTowardsTheCentre) {
  InitTables();
  const orbit::Dart right = orbit::DirectionDart(1000, 200, 400, 400);
  ASSERT_TRUE(right.shown);
  EXPECT_EQ(right.left, (std::array<QPoint, 5>{QPoint(170, 200), QPoint(170, 190), QPoint(210, 190),
                                               QPoint(210, 180), QPoint(230, 200)}));
  EXPECT_EQ(right.right, (std::array<QPoint, 5>{QPoint(170, 200), QPoint(170, 210), QPoint(210, 210),
                                                QPoint(210, 220), QPoint(230, 200)}));
  const orbit::Dart down = orbit::DirectionDart(200, 1000, 400, 400);
  ASSERT_TRUE(down.shown);
  EXPECT_EQ(down.left, (std::array<QPoint, 5>{QPoint(200, 170), QPoint(210, 170), QPoint(210, 210),
                                              QPoint(220, 210), QPoint(200, 230)}));
  // On the border counts as inside.
  for (const QPoint c : {QPoint(0, 0), QPoint(400, 400), QPoint(0, 200), QPoint(200, 400)})
    EXPECT_FALSE(orbit::DirectionDart(c.x(), c.y(), 400, 400).shown) << c.x() << "," << c.y();
  EXPECT_TRUE(orbit::DirectionDart(-1, 200, 400, 400).shown);
}

// The direction letters stand wholly inside the plot at every font size
// and plot size, the right one clear of the window's scroll bar beside it.
TEST_F(OrbitFixture, DirectionLettersInsideThePlotAtEveryFont) {
  for (const int points : {9, 11, 14})
    for (const int side : {120, 400}) {
      QFont font = drawing::PinnedFont();
      font.setPointSize(points);
      TraectoriaViewState st = Square();
      st.PlotWidth = st.PlotHeight = side;
      st.OriginX = st.OriginY = side / 2;
      const TraectoriaScene scene = BuildTraectoriaScene(st, -1, font);
      ASSERT_TRUE(scene.drawn);
      const QFontMetrics fm(font);
      int letters = 0;
      for (const TraectoriaText& t : scene.texts) {
        if (t.text.size() != 2 || !t.text.endsWith(QStringLiteral("Б"))) continue;
        ++letters;
        const QRect box(t.topLeft, QSize(fm.horizontalAdvance(t.text), fm.height()));
        EXPECT_TRUE(QRect(0, 0, side, side).contains(box))
            << t.text.toStdString() << " at " << points << " pt, " << side << " px: " << box.right() << ","
            << box.bottom();
      }
      EXPECT_EQ(letters, 4);
    }
}

// A cosine of 100 µm on X and a sine of 100 µm on Y: extents 100 µm, scale
// 200 (the first step above), 2 · 200 / 400 = 1 µm a pixel; a circle of
// radius 100 about the origin (200, 200): X to the right ("ЛБ"), Y up ("ВБ").
TEST_F(OrbitFixture, TwoOrthogonalSinesDrawACircle) {
  const TraectoriaScene scene = Build(Square());
  ASSERT_TRUE(scene.drawn);
  EXPECT_EQ(scene.scaleXY, 200);
  EXPECT_DOUBLE_EQ(scene.micronsPerPixel, 1.0);
  EXPECT_EQ(scene.axesOf.xChannel, 2);
  EXPECT_EQ(scene.caption, QStringLiteral("Траектория движения вала (ВБ-ЛБ)"));
  const QImage image = Paint(scene);
  for (const QPoint p : {QPoint(300, 200), QPoint(200, 100), QPoint(100, 200), QPoint(200, 300)})
    EXPECT_TRUE(drawing::ColorAt(image, p.x(), p.y(), Rgb(kTrace))) << p.x() << "," << p.y();
  int total = 0;
  EXPECT_EQ(OffEllipse(image, Rgb(kTrace), 200, 200, 100, 100, 0.015, &total), 0);
  EXPECT_GT(total, 500);
  // Every sample is on the path, repeated points once.
  EXPECT_LE(scene.trace.size(), kFrames);
  EXPECT_GT(scene.trace.size(), 550);
  EXPECT_EQ(scene.traceSample.front(), 1);
}

// 100 µm on X, 50 µm on Y: an ellipse of 100 × 50 pixels; the first-harmonic
// mode (the library's amplitudes and phases at 8 Hz) draws the same figure.
TEST_F(OrbitFixture, EllipseOfKnownRadiiBothWays) {
  Record(100.0, 50.0);
  ChannelMax(1) = 50;
  for (const bool firstHarmonic : {false, true}) {
    SetChecked(mnuTraectoriaFirstGarmonic, firstHarmonic);
    ChannelZeroCode(1) = ChannelZeroCode(2) = 0;
    const TraectoriaScene scene = Build(Square());
    EXPECT_EQ(scene.scaleXY, 200);
    EXPECT_EQ(scene.ellipse.isEmpty(), !firstHarmonic);
    const QImage image = Paint(scene);
    for (const QPoint p : {QPoint(300, 200), QPoint(200, 150), QPoint(100, 200), QPoint(200, 250)})
      EXPECT_GT(drawing::CountColor(image, QRect(p.x() - 1, p.y() - 1, 3, 3), Rgb(kTrace)), 0)
          << firstHarmonic << " " << p.x() << "," << p.y();
    int total = 0;
    EXPECT_EQ(OffEllipse(image, Rgb(kTrace), 200, 200, 100, 50, 0.05, &total), 0) << firstHarmonic;
    EXPECT_GT(total, 300) << firstHarmonic;
  }
}

// The first harmonic's ellipse needs a first harmonic measured on both
// axes: a line of 1.0 or less has no phase measured (a sensitivity of
// 1,000 mV per µm makes 100 codes a quarter of a micrometre), and the
// ellipse is not drawn, as without a spectrum.
TEST_F(OrbitFixture, NoEllipseWithoutAFirstHarmonicMeasuredOnBothAxes) {
  Record(100.0, 100.0);
  SetChecked(mnuTraectoriaFirstGarmonic, true);
  for (const std::int32_t weak : {0, 1, 2}) {
    SCOPED_TRACE(weak);
    ChannelKu(1) = weak == 1 ? 1000.0f : 1.25f;
    ChannelKu(2) = weak == 2 ? 1000.0f : 1.25f;
    ChannelZeroCode(1) = ChannelZeroCode(2) = 0;
    const TraectoriaScene scene = Build(Square());
    EXPECT_EQ(scene.ellipse.isEmpty(), weak != 0);
  }
}

// The trace and the first harmonic's ellipse in the same physical units on
// every input range: 4,000 codes on X and 2,000 on Y are 4,000 / 4^range and
// 2,000 / 4^range µm at 1.25 mV per µm, drawn at a scale that makes X's
// radius 100 pixels.
TEST_F(OrbitFixture, TraceAndEllipseAgreeOnEveryRange) {
  Record(4000.0, 2000.0);
  for (std::int32_t range = 0; range <= 3; ++range) {
    ChannelVolume(1) = ChannelVolume(2) = range;
    const double rx = 4000.0 / std::pow(4.0, range), ry = rx / 2;
    TraectoriaViewState st = Square();
    st.ScaleXY = static_cast<std::int32_t>(std::lround(2 * rx));
    for (const bool firstHarmonic : {false, true}) {
      SCOPED_TRACE(testing::Message() << "range " << range << (firstHarmonic ? ", ellipse" : ", trace"));
      SetChecked(mnuTraectoriaFirstGarmonic, firstHarmonic);
      ChannelZeroCode(1) = ChannelZeroCode(2) = 0;
      const TraectoriaScene scene = Build(st, 6);
      const QPolygon& path = firstHarmonic ? scene.ellipse : scene.trace;
      ASSERT_GT(path.size(), 100);
      const QRect box = path.boundingRect();
      const double mpp = scene.micronsPerPixel;
      EXPECT_NEAR((box.width() - 1) * mpp / 2, rx, 1.0 * mpp);
      EXPECT_NEAR((box.height() - 1) * mpp / 2, ry, 1.0 * mpp);
      EXPECT_NEAR(box.center().x(), 200, 1);
      EXPECT_NEAR(box.center().y(), 200, 1);
    }
  }
}

TEST_F(OrbitFixture, ZeroSensitivityCountsAsOne) {
  ChannelKu(1) = ChannelKu(2) = 0.0f;
  // 100 codes are 125 µm at 1 mV per µm: scale 200, radius 125 pixels.
  const TraectoriaScene scene = Build(Square());
  EXPECT_EQ(scene.scaleXY, 200);
  EXPECT_TRUE(drawing::ColorAt(Paint(scene), 325, 200, Rgb(kTrace)));
}

TEST_F(OrbitFixture, AutomaticScale) {
  struct Case {
    std::int32_t max1, max2, scale;
  } cases[] = {{0, 0, 10}, {100, 100, 200}, {100, 250, 500}, {199, 10, 200}, {200, 10, 500}};
  for (const Case& c : cases) {
    ChannelMax(1) = c.max1;
    ChannelMax(2) = c.max2;
    EXPECT_EQ(Build(Square()).scaleXY, c.scale) << c.max1 << " " << c.max2;
  }
  // A fixed slider keeps the window's scale.
  TraectoriaViewState st = Square();
  st.ScaleXY = 1000;
  EXPECT_EQ(Build(st, 6).scaleXY, 1000);
  // With the begin point: |KS + max| · 1.25 / Ku.
  AccountOffset = true;
  ChannelMax(1) = ChannelMax(2) = 100;
  ChannelKS(1) = 300.0f;
  EXPECT_EQ(Build(Square()).scaleXY, 500);
}

// No step fits (10,000,000 µm) and no scale was ever chosen: drawn with the
// smallest step instead of dividing by nothing.
TEST_F(OrbitFixture, NoUsableScaleDrawsWithTheSmallestStep) {
  ChannelMax(1) = 10000000;
  const TraectoriaScene scene = Build(Square());
  EXPECT_EQ(scene.scaleXY, 10);
  EXPECT_DOUBLE_EQ(scene.micronsPerPixel, 0.05);
}

// Scale 200: a grid line every 40 pixels and 40 µm. Above the origin ("ВБ"
// up) the rows read 40, 80 ..; below -40; left of it ("ЛБ" right) -40,
// right 40, each written at both ends.
TEST_F(OrbitFixture, GridLabelsFollowTheAxisSigns) {
  const TraectoriaScene scene = Build(Square());
  const QString minus = QLocale(QLocale::Russian).negativeSign();
  const int lh = QFontMetrics(drawing::PinnedFont()).height();
  const int w40 = QFontMetrics(drawing::PinnedFont()).horizontalAdvance(QStringLiteral("40"));
  EXPECT_TRUE(HasText(scene, QPoint(0, 160), QStringLiteral("40")));
  EXPECT_TRUE(HasText(scene, QPoint(400 - w40, 160), QStringLiteral("40")));
  EXPECT_TRUE(HasText(scene, QPoint(0, 80), QStringLiteral("120")));
  EXPECT_TRUE(HasText(scene, QPoint(0, 240 - 12), minus + QStringLiteral("40")));
  EXPECT_TRUE(HasText(scene, QPoint(160, 0), minus + QStringLiteral("40")));
  EXPECT_TRUE(HasText(scene, QPoint(160, 400 - lh), minus + QStringLiteral("40")));
  EXPECT_TRUE(HasText(scene, QPoint(240 - 10, 0), QStringLiteral("40")));
  // Dotted grid lines at 40-pixel steps, solid axes through the origin.
  const QImage image = Paint(scene);
  EXPECT_TRUE(drawing::ColorAt(image, 50, 200, Rgb(kGrid)));
  EXPECT_EQ(drawing::CountColor(image, QRect(50, 160, 20, 1), Rgb(kGrid)), 10);  // every other pixel
  EXPECT_NE(drawing::ColorAt(image, 50, 160, Rgb(kGrid)), drawing::ColorAt(image, 51, 160, Rgb(kGrid)));
}

// In a larger font the axis letters keep a space clear around them: a
// distance that would touch "ВБ" or "НБ" is left out (its grid line stays),
// and no two texts run into each other. The pair ВБ-ПБ writes the negative
// distances to the right of the vertical axis, next to the letters.
TEST_F(OrbitFixture, TheAxisLettersStayClearOfTheDistances) {
  ChannelDirect(2) = QStringLiteral("ПБ");
  for (const double points : {9.0, 11.0, 12.0}) {
    SCOPED_TRACE(points);
    QFont font = drawing::PinnedFont();
    font.setPointSizeF(points);
    const TraectoriaScene scene = BuildTraectoriaScene(Square(), -1, font);
    const QFontMetrics fm(font);
    const int space = fm.horizontalAdvance(QLatin1Char(' '));
    std::vector<QRect> boxes;
    for (const TraectoriaText& t : scene.texts)
      boxes.emplace_back(t.topLeft, QSize(fm.horizontalAdvance(t.text), fm.height()));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const bool letter = i < 4;  // ВБ, ПБ, ЛБ, НБ come first
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const QRect clear = letter ? boxes[i].adjusted(-space, 0, space, 0) : boxes[i];
        EXPECT_FALSE(clear.intersects(boxes[j]))
            << scene.texts[i].text.toStdString() << " / " << scene.texts[j].text.toStdString();
      }
    }
    EXPECT_TRUE(HasText(scene, QStringLiteral("ВБ")));
    EXPECT_TRUE(HasText(scene, QStringLiteral("НБ")));
    EXPECT_EQ(scene.grid.size(), 18u);  // every grid line, labelled or not
  }
}

TEST_F(OrbitFixture, RefusedPairsSayWhy) {
  // Directions up and down: the pair passes, the directions do not.
  ChannelDirect(2) = QStringLiteral("НБ");
  TraectoriaScene scene = Build(Square());
  EXPECT_TRUE(scene.pairOk);
  EXPECT_FALSE(scene.axesOf.drawable);
  EXPECT_TRUE(HasText(scene, QStringLiteral("Траекторию невозможно построить по направлениям: ВБ-НБ")));
  EXPECT_TRUE(scene.trace.isEmpty());
  // The horizontal axis has no direction: no distances along it (no "0 0 0"),
  // the vertical axis keeps its own.
  for (const TraectoriaText& t : scene.texts) EXPECT_NE(t.text, QStringLiteral("0")) << t.topLeft.x();
  EXPECT_TRUE(HasText(scene, QPoint(0, 160), QStringLiteral("40")));
  // Long directions: the refusal is broken into lines that the plot holds
  // whole, and says everything.
  ChannelDirect(1) = QStringLiteral("Вертикальное");
  ChannelDirect(2) = QStringLiteral("Горизонтальное");
  scene = Build(Square());
  const QFontMetrics fm(drawing::PinnedFont());
  QStringList said;
  for (const TraectoriaText& t : scene.texts) {
    if (t.text.size() > 2 && t.text.at(0).isLetter()) {  // the message, not the grid or the sides
      said << t.text;
      EXPECT_GE(t.topLeft.x(), 0) << t.text.toStdString();
      EXPECT_LE(t.topLeft.x() + fm.horizontalAdvance(t.text), 400) << t.text.toStdString();
    }
  }
  EXPECT_EQ(said.join(u' '),
            QStringLiteral("Траекторию невозможно построить по направлениям: Вертикальное-Горизонтальное"));
  EXPECT_GT(said.size(), 1);
  ChannelDirect(1) = QStringLiteral("ВБ");
  // Channels of different types: no orbit pair.
  ChannelDirect(2) = QStringLiteral("ЛБ");
  ChannelType(2) = 1;
  scene = Build(Square());
  EXPECT_FALSE(scene.pairOk);
  EXPECT_FALSE(scene.reachedEnd);
  EXPECT_TRUE(HasText(scene, QStringLiteral("Построение траектории невозможно")));
  EXPECT_EQ(scene.caption, QStringLiteral("Траектория движения вала"));
}

TEST_F(OrbitFixture, PairOfTheActiveChannel) {
  struct Case {
    std::int32_t active, differential, first;
    bool ok;
  } cases[] = {{32, 0, 1, true}, {1, 0, 1, true}, {16, 1, 16, false}, {31, 0, 31, false}};
  for (const Case& c : cases) {
    ActiveChannel = c.active;
    ChannelDifferential = c.differential;
    const TraectoriaScene scene = Build(Square());
    EXPECT_EQ(scene.pairFirst, c.first) << c.active;
    EXPECT_EQ(scene.pairSecond, c.first + 1) << c.active;
    EXPECT_EQ(scene.pairOk, c.ok) << c.active;
  }
}

TEST_F(OrbitFixture, OrbitWindowStaysInsideTheRecord) {
  TraectoriaViewState st = Square();
  st.WindowBegin = 0;
  st.WindowEnd = 100000;
  const TraectoriaScene scene = Build(st);
  EXPECT_EQ(scene.windowBegin, 1);
  EXPECT_EQ(scene.windowEnd, kFrames);
  st.WindowBegin = st.WindowEnd = 50;
  EXPECT_EQ(Build(st).trace.size(), 1);
}

// Origin dragged to x = 900: the centre lies right of the plot and the dart
// at the middle points right, in cyan, with its label.
TEST_F(OrbitFixture, DartWhenTheCentreIsOffThePlot) {
  TraectoriaViewState st = Square();
  st.OriginX = 900;
  const TraectoriaScene scene = Build(st);
  EXPECT_EQ(scene.centreX, 900);
  ASSERT_TRUE(scene.dart.shown);
  EXPECT_EQ(scene.dart.left[4], QPoint(230, 200));
  EXPECT_EQ(scene.dartLabel.text, QStringLiteral("Центр траектории"));
  // The label keeps clear of the dart and inside the plot.
  const QFontMetrics fm(drawing::PinnedFont());
  const QRect label(scene.dartLabel.topLeft, QSize(fm.horizontalAdvance(scene.dartLabel.text), fm.height()));
  for (const auto* side : {&scene.dart.left, &scene.dart.right})
    for (const QPoint& p : *side) EXPECT_FALSE(label.contains(p)) << p.x() << "," << p.y();
  EXPECT_GE(label.top(), 0);
  EXPECT_LE(label.bottom(), 400);
  const QImage image = Paint(scene);
  EXPECT_TRUE(drawing::ColorAt(image, 170, 195, QColor(0, 255, 255)));
  EXPECT_FALSE(Build(Square()).dart.shown);
}

TEST_F(OrbitFixture, MarksCentreAndBeginPoint) {
  SetChecked(mnuTraectoriaCenterRotor, true);
  SetChecked(mnuTraectoriaBeginPoint, true);
  TraectoriaOtmetchick = true;
  // One mark at sample 257, a quarter revolution in: X 0, Y 100 (up).
  OtmetchickCount = 1;
  OtmetchickPos(0) = 257;
  ChannelKS(2) = 50.0f;  // begin point 50 µm right
  const TraectoriaScene scene = Build(Square());
  ASSERT_EQ(scene.marks.size(), 1u);
  EXPECT_EQ(scene.marks[0], QLine(200, 200, 200, 0));  // to twice the distance
  const QImage image = Paint(scene);
  EXPECT_TRUE(drawing::ColorAt(image, 200, 50, Rgb(kMark)));
  EXPECT_TRUE(drawing::ColorAt(image, 190, 200, Rgb(kTrace)));  // the centre cross
  EXPECT_TRUE(drawing::ColorAt(image, 250, 195, Rgb(kBegin)));  // the begin point's cross
}

}  // namespace
