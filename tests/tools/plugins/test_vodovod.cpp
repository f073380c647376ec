// The water-conduit velocity picture: the channel number carried in the
// dots' colours, the ray labels' moves, the class bounds from the meters'
// speeds, the stored settings read back (bad ones too), the picture decoded
// pixel by pixel, the settings page's fields and grids, and the read-out
// under the mouse.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <map>
#include <set>

#include "common/rounding.h"
#include "core/PictureBox.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "core/modViewHooks.h"
#include "support/DrawingKit.h"
#include "tools/plugins/VodovodGeometry.h"
#include "tools/plugins/frmPluginVodovod.h"
#include "support/TestNames.h"

namespace {

using namespace vodovod;

// Tests the conduit picture from its arithmetic up to its widgets, reading the painted buffer back
// pixel by pixel. A dot carries its channel in the two lowest bits of each colour component, so a
// dot is found by decoding pixels, and its speed class by masking those bits off. The channel
// tables and the settings store are global, so the fixture sets both afresh for its tests. The
// window reads the store when it loads: a test stores its values before opening, or reopens to see
// them. Edits on the settings page go to the store and to Geometry at once.
const QString kSec = QStringLiteral("Plugin\\Vodovod");

// Starts each test with no stored settings and known meters, which gives the built-in frame with
// 26 dots.
class VodovodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The read-out and the stored radii use a decimal comma, so the default locale is set before
    // any window exists.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    drawing::UsePinnedFont();
    // Without arguments it clears the whole store, so no key from another test can move a ray or a
    // radius.
    DeleteSetting();
    for (int ch = 1; ch <= kChannelCount; ++ch) {
      ChannelOn(ch) = 1;
      ChannelType(ch) = 12;
      // Channels 1..13 and 17..29 shown.
      ChannelActive(ch) = (ch <= 13 || (ch >= 17 && ch <= 29)) ? 1 : 0;
      // Every channel has its own non-zero speed; the highest one shown is channel 29 at 2.9 m/s.
      VertuschkaSpeed(ch) = 0.1f * ch;
    }
  }
  void TearDown() override {
    frmPluginVodovod::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
  }

  static frmPluginVodovod* Open(int W = 800, int H = 600) {
    frmPluginVodovod* w = frmPluginVodovod::Load();
    w->resize(W, H);
    // Called by hand because Qt holds back the resize event of a widget that is not visible;
    // without it the picture would not have the requested size.
    w->Form_Resize();
    return w;
  }
  // Opens a second window that has only the store to go by. The old one is destroyed first, so
  // nothing kept in it can pass for a stored value.
  static frmPluginVodovod* Reopen() {
    frmPluginVodovod::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return Open();
  }
};

// The channel painted at a pixel, or 0 for none. The point has to lie inside the image.
std::int32_t Decode(const QImage& img, int x, int y) {
  return GetInColorNumberChannel(VbColorOf(img.pixel(x, y)));
}

// ---- Colours, labels, bounds ----------------------------------------------------------

TEST(VodovodColours, ChannelBitsRoundTripAndOtherColoursDecodeToZero) {
  for (int k = 0; k <= kClasses; ++k) {
    EXPECT_EQ(GetInColorNumberChannel(SpeedColor(k)), 0) << k;
    // Two bits in each of three components make six bits, hence 0 to 63, which covers the 32
    // channels.
    for (std::int32_t n = 0; n <= 63; ++n) {
      const std::int32_t c = SetInColorNumberChannel(SpeedColor(k), n);
      EXPECT_EQ(GetInColorNumberChannel(c), n);
      // Each component moves by at most 3.
      EXPECT_EQ(c & ~0x030303, SpeedColor(k));
    }
  }
  // Channel 45 = 0b101101: red bits 01, green bits 11, blue bits 10.
  EXPECT_EQ(SetInColorNumberChannel(0, 45), 1 + 3 * 256 + 2 * 65536);
  // Components of 0 and 252 are multiples of 4, so their two lowest bits are clear. With 255 in
  // place of 252, white would decode as channel 63.
  for (std::int32_t c : {0, 252 + 252 * 256 + 252 * 65536, 252, 252 * 256, 252 + 252 * 256})
    EXPECT_EQ(GetInColorNumberChannel(c), 0) << c;
}

TEST(VodovodLabels, MovesByAngle) {
  // A label 40 × 14; halves 20 and 7.
  struct Case {
    double a;
    QPoint move;
  };
  // Angles run clockwise from the top. The move pushes the label away from the circle: at the top
  // it is centred and raised by its full height (-20, -14), on the right it is only centred
  // vertically (0, -7), on the left it also goes back by its full width (-40, -7).
  for (const Case& c : {Case{0, {-20, -14}}, Case{45, {0, -14}}, Case{90, {0, -7}}, Case{135, {0, 0}},
                        Case{180, {-20, 0}}, Case{225, {-40, 0}}, Case{270, {-40, -7}}, Case{315, {-40, -14}},
                        // RayU 300: 300° and 345° move, 390° and beyond do not.
                        Case{300, {-40, -14}}, Case{345, {-40, -14}}, Case{390, {0, 0}}, Case{435, {0, 0}},
                        // Gaps between the ranges and above 359.
                        Case{5.5, {0, 0}}, Case{359.5, {0, 0}}, Case{5, {-20, -14}}, Case{6, {0, -14}}})
    EXPECT_EQ(LabelMove(c.a, 40, 14), c.move) << c.a;
  // Halves to even: 41 / 2 = 20.5 gives 20, 15 / 2 = 7.5 gives 8.
  EXPECT_EQ(LabelMove(0, 41, 15), QPoint(-20, -15));
  // The full width of 41 is used as it is; only the half height, 7.5, is rounded, to 8.
  EXPECT_EQ(LabelMove(270, 41, 15), QPoint(-41, -8));
}

TEST(VodovodGeometry, PointsRoundHalfToEven) {
  // The arguments are centre, radius and degrees. Since y grows downwards, 0° subtracts the radius
  // from y and 90° adds it to x.
  EXPECT_EQ(PointAt(400, 300, 100, 0), QPoint(400, 200));
  EXPECT_EQ(PointAt(400, 300, 100, 90), QPoint(500, 300));
  EXPECT_EQ(PointAt(400, 300, 100, 180), QPoint(400, 400));
  // 100 · sin 30° = 50 (to within the π used): x 450; y 300 − 86.6.
  EXPECT_EQ(PointAt(400, 300, 100, 30), QPoint(450, 213));
  // Radius 5 at 30°: 2.5 to the right goes to the even 402.
  EXPECT_EQ(PointAt(400, 300, 5, 30).x(), 402);
  // Half the shorter side less a margin of 30 pixels: 600 / 2 − 30 = 270.
  EXPECT_EQ(ConduitRadius(800, 600), 270);
  EXPECT_EQ(ConduitRadius(61, 600), 0);  // 30.5 − 30 = 0.5, to the even 0
}

// One set of meter speeds and the class bounds that should follow from it.
struct BoundCase {
  const char* what;
  std::map<int, float> speeds;  // channel -> speed; every other counted channel 0
  double first, last;           // SpeedBound(1), SpeedBound(10), ten equal steps
  bool kept;                    // the built-in bounds stay
};

class Bounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(Bounds, FollowTheCountedSpeeds) {
  const BoundCase& c = GetParam();
  // Every channel is made to count at speed 0, which overrides anything the tables held before;
  // the three exceptions come after it.
  for (int ch = 1; ch <= kChannelCount; ++ch) {
    ChannelOn(ch) = 1;
    ChannelActive(ch) = 1;
    ChannelType(ch) = 12;
    VertuschkaSpeed(ch) = 0;
  }
  // Not counted: switched off, hidden, another type.
  ChannelOn(30) = 0;
  ChannelActive(31) = 0;
  ChannelType(32) = 1;
  // 50 m/s is far above the listed speeds, so counting even one of these three would move the
  // upper bound visibly.
  VertuschkaSpeed(30) = VertuschkaSpeed(31) = VertuschkaSpeed(32) = 50.0f;
  for (const auto& [ch, s] : c.speeds) VertuschkaSpeed(ch) = s;
  BoundTable b;
  // AccountVT may leave the table alone, so it starts from the built-in bounds; the kept cases
  // compare against a second table filled in the same way.
  SetBuiltInSpeedBound(b);
  AccountVT(b);
  BoundTable builtIn;
  SetBuiltInSpeedBound(builtIn);
  // Ten bounds have nine steps between them: for 0.3 to 3.0 the step is 0.3 and bound 4 is 0.3 + 3
  // × 0.3 = 1.2.
  for (int k = 1; k <= 10; ++k)
    EXPECT_NEAR(b(k), c.kept ? builtIn(k) : c.first + (k - 1) * (c.last - c.first) / 9, 1e-9) << c.what << k;
}

// The expected bounds agree with a range widened to whole m/s and cut into ten: -0.5 and 2.2 widen
// to -1 and 3, the step is 0.4, and the bounds run from -0.6 to 3.0. In "all 2" the other meters
// stand at 0; the built-in bounds stay, so standing meters do not widen the range.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bounds,
    ::testing::Values(BoundCase{"0.3 to 2.7", {{1, 0.3f}, {2, 1.4f}, {3, 2.7f}}, 0.3, 3.0, false},
                      BoundCase{"all 0", {}, 0, 0, true},
                      BoundCase{"all 2", {{1, 2.0f}, {2, 2.0f}}, 0, 0, true},
                      BoundCase{"-0.5 and 2.2", {{4, -0.5f}, {5, 2.2f}}, -0.6, 3.0, false}),
    [](const auto& info) { return testnames::Name(info.param.what); });

TEST(VodovodClasses, ZeroAndAboveEveryBound) {
  BoundTable b;
  for (int k = 1; k <= 10; ++k) b(k) = -1 + 0.4 * k;  // -0.6 .. 3.0
  // Zero is a class of its own and is settled before the bounds are looked at; by the bounds alone
  // it would fall into class 3.
  EXPECT_EQ(SpeedClass(0.0f, b), 0);                  // bound 3 is 0.2: 0 is still class 0
  EXPECT_EQ(SpeedClass(-0.7f, b), 1);
  // The class is the number of the first bound above the speed: 0.1 lies between bound 2 (-0.2)
  // and bound 3 (0.2). Speeds at or beyond the last bound stay in class 10, so the class never
  // runs past the colours.
  EXPECT_EQ(SpeedClass(0.1f, b), 3);
  EXPECT_EQ(SpeedClass(2.99f, b), 10);
  EXPECT_EQ(SpeedClass(3.0f, b), 10);
  EXPECT_EQ(SpeedClass(1e6f, b), 10);
}

// ---- Stored settings ---------------------------------------------------------------------

TEST_F(VodovodTest, StoredSettingsAreChecked) {
  struct Case {
    const char* key;
    const char* text;
  };
  // Two kinds of bad value: text that is no number falls back to the built-in value, while a count
  // or an angle out of range is moved to the nearest limit, so RayU 400 becomes 360. R4 is a valid
  // entry with a decimal comma.
  for (const Case& c :
       {Case{"VD", "abc"}, Case{"RayN", "0"}, Case{"RayU", "400"}, Case{"RadiusN", "1000"}, Case{"R3", "x"},
        Case{"R4", "2000,5"}, Case{"R1L1", "40"}, Case{"R2L1", "-1"}, Case{"R3L1", "7"}, Case{"R4L1", "три"}})
    SaveSetting(kSec, QLatin1String(c.key), QLatin1String(c.text));
  Geometry g;
  LoadGeometry(g);
  EXPECT_EQ(g.VD, 7490);
  EXPECT_EQ(g.RayN, 1);
  EXPECT_EQ(g.RayU, 360);
  EXPECT_EQ(g.RadiusN, 100);
  EXPECT_EQ(g.Radius(3), 3013);
  EXPECT_EQ(g.Radius(4), 2000.5);
  // The built-in frame has seven radii; those beyond it start at 0.
  EXPECT_EQ(g.Radius(50), 0);
  // Place takes the radius first and the ray second, in the order of the key: R2L1 is Place(2, 1).
  EXPECT_EQ(g.Place(1, 1), 1);   // 40 is no channel: built-in
  EXPECT_EQ(g.Place(2, 1), 17);  // -1 likewise
  EXPECT_EQ(g.Place(3, 1), 7);
  EXPECT_EQ(g.Place(4, 1), 18);

  // A diameter of 0 or less returns to the built-in 7490 instead of to a limit, because radii are
  // scaled by dividing by it. The other three values test the limits at the opposite ends from
  // those above.
  for (const char* vd : {"0", "-10"}) {
    SaveSetting(kSec, QStringLiteral("VD"), QLatin1String(vd));
    SaveSetting(kSec, QStringLiteral("RayN"), QStringLiteral("500"));
    SaveSetting(kSec, QStringLiteral("RayU"), QStringLiteral("-5"));
    SaveSetting(kSec, QStringLiteral("RadiusN"), QStringLiteral("-3"));
    LoadGeometry(g);
    EXPECT_EQ(g.VD, 7490) << vd;
    EXPECT_EQ(g.RayN, 100);
    EXPECT_EQ(g.RayU, 0);
    EXPECT_EQ(g.RadiusN, 1);
  }
}

// ---- The picture ---------------------------------------------------------------------------

// Built-in frame on 800 × 600: centre (400, 300), conduit radius 270 px for
// 3745 mm. Radius i of ray j lies at nearest(270 · R(i) / 3745) pixels and
// angle (j − 1) · 45°.
TEST_F(VodovodTest, EveryDotDecodesToItsChannelAndNothingElseDoes) {
  frmPluginVodovod* w = Open();
  // A copy of the buffer, so that a later repaint cannot change the picture while it is being
  // scanned.
  const QImage img = w->pctVodovod->Buffer().copy();
  ASSERT_EQ(img.size(), QSize(800, 600));
  const double radius[] = {3693, 3368, 3013, 2610, 2130, 1507, 225};
  // Channels by ray and then by radius; 0 marks a place without a dot, which leaves 26 of the 28.
  const int place[4][7] = {{1, 17, 2, 18, 3, 19, 4},
                           {20, 5, 21, 6, 22, 7, 0},
                           {23, 8, 24, 9, 25, 10, 26},
                           {11, 27, 12, 28, 13, 29, 0}};
  std::map<int, QPoint> centre;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 7; ++i) {
      if (place[j][i] == 0) continue;
      // The radius is rounded to whole pixels before the sine and cosine are applied, and the
      // coordinates are rounded again. For radius 1: 270 × 3693 / 3745 = 266.25, so 266, and y =
      // 300 − 266 = 34. Rounding only once could put a centre one pixel off.
      const double r = kelvora::CLng(270 * radius[i] / 3745.0);
      const double a = j * 45 * M_PI / 180;
      centre[place[j][i]] =
          QPoint(kelvora::CLng(400 + r * std::sin(a)), kelvora::CLng(300 - r * std::cos(a)));
    }
  // The map is keyed by channel, so 26 entries also prove that no channel stands twice in the
  // table.
  ASSERT_EQ(centre.size(), 26u);
  EXPECT_EQ(centre[1], QPoint(400, 34));
  EXPECT_EQ(centre[4], QPoint(400, 284));

  std::map<int, int> count;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int ch = Decode(img, x, y);
      if (ch == 0) continue;
      // A pixel that decodes to a channel not in the frame would come from a wall, ray, label or
      // legend colour with its low bits set; the mouse read-out would take it for a dot.
      ASSERT_TRUE(centre.count(ch)) << "channel " << ch << " at " << x << "," << y;
      const QPoint d = QPoint(x, y) - centre[ch];
      // The discs reach 7 pixels from the centre; 8 leaves one pixel for the rounded edge.
      ASSERT_LE(d.x() * d.x() + d.y() * d.y(), 8 * 8) << "channel " << ch << " at " << x << "," << y;
      ++count[ch];
    }
  // Every dot shows (a disc of 15 pixels, less the number on it).
  EXPECT_EQ(count.size(), 26u);
  // A disc 15 pixels across covers about 177 pixels. More than 60 must remain once the number is
  // drawn on it.
  for (const auto& [ch, n] : count) EXPECT_GT(n, 60) << ch;
  // Class colours: speeds 0.1 · ch (0.1 to 2.9) give bounds 0.3 · k; 0.1 is class 1.
  for (int dx = -7; dx <= 7; ++dx) {
    if (Decode(img, 400 + dx, 34) == 1) {
      EXPECT_EQ(VbColorOf(img.pixel(400 + dx, 34)) & ~0x030303, SpeedColor(1));
    }
  }
  drawing::SaveScreenshot(w, QStringLiteral("frmPluginVodovod"));
}

TEST_F(VodovodTest, SevenRaysPutPointsOnWholeDegrees) {
  // 360 / 7 = 51.43, an angle that is not whole, unlike the 45° of the built-in frame.
  SaveSetting(kSec, QStringLiteral("RayN"), QStringLiteral("7"));
  // With a single radius, the built-in dot of channel 5 at radius 2 of ray 2 is not drawn, so the
  // only channel 5 is the one stored below.
  SaveSetting(kSec, QStringLiteral("RadiusN"), QStringLiteral("1"));
  SaveSetting(kSec, QStringLiteral("R1L2"), QStringLiteral("5"));
  frmPluginVodovod* w = Open();
  const QImage& img = w->pctVodovod->Buffer();
  // Ray 2 is drawn at 51.43°, its point at 51°, 266 px out.
  const QPoint at(kelvora::CLng(400 + 266 * std::sin(51 * M_PI / 180)),
                  kelvora::CLng(300 - 266 * std::cos(51 * M_PI / 180)));
  int found = 0;
  // Counts channel 5 in the 15 × 15 square around the expected centre.
  for (int dy = -7; dy <= 7; ++dy)
    for (int dx = -7; dx <= 7; ++dx) found += Decode(img, at.x() + dx, at.y() + dy) == 5;
  EXPECT_GT(found, 60);
}

TEST_F(VodovodTest, TooSmallAConduitShowsTheLegendOnly) {
  Geometry g;
  Picture pic;
  SetBuiltInSpeedBound(pic.SpeedBound);
  // 60 / 2 − 30 = 0: the conduit has no radius left to draw.
  pic.PictureW = pic.PictureH = 60;
  pic.CenterX = pic.CenterY = 30;
  // Larger than the picture's 60 × 60, so that anything painted beyond it would still land in the
  // image and be counted.
  QImage img(200, 240, QImage::Format_RGB32);
  PaintVodovod(img, g, pic, drawing::PinnedFont());
  EXPECT_LE(pic.RadiusVodovod, 0);
  // No wall, ray or point outside the legend column; the legend's dots.
  const QColor wall(252, 0, 0);
  // The counting starts at x = 20 because the legend to the left uses the wall's colour as well:
  // its first dot, checked below, is (252, 0, 0).
  EXPECT_EQ(drawing::CountColor(img, QRect(20, 0, 180, 240), wall), 0);
  EXPECT_EQ(drawing::CountColor(img, QRect(20, 0, 180, 240), QColor(0, 252, 0)), 0);
  EXPECT_TRUE(drawing::ColorAt(img, 10, 10, wall));
  // The legend's dots are 19 pixels apart, so class 10 lies at y = 10 + 190 = 200.
  EXPECT_TRUE(drawing::ColorAt(img, 10, 10 + 19 * 10, QColor(252, 0, 252)));
}

// ---- The read-out --------------------------------------------------------------------------

TEST_F(VodovodTest, ToolTipShowsTheSpeedOfTheDotUnderTheMouse) {
  VertuschkaSpeed(1) = 2.5f;
  frmPluginVodovod* w = Open();
  const QImage img = w->pctVodovod->Buffer().copy();
  // Sends the move straight to the picture, which handles it before sendEvent returns; the real
  // cursor is not involved.
  auto move = [w](QPoint p) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->pctVodovod->mapToGlobal(p)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->pctVodovod, &e);
  };
  QPoint onDot(-1, -1), onNumber(-1, -1);
  for (int dy = -7; dy <= 7; ++dy)
    for (int dx = -7; dx <= 7; ++dx) {
      const QPoint p(400 + dx, 34 + dy);
      // Takes the first pixel that carries channel 1 and, separately, the first black one, which
      // belongs to the number drawn on the dot.
      if (Decode(img, p.x(), p.y()) == 1 && onDot.x() < 0) onDot = p;
      if (img.pixel(p) == qRgb(0, 0, 0) && onNumber.x() < 0) onNumber = p;
    }
  ASSERT_GE(onDot.x(), 0);
  ASSERT_GE(onNumber.x(), 0);
  move(onDot);
  EXPECT_EQ(w->pctVodovod->toolTip(), QStringLiteral("2,500 м/с"));
  move(onNumber);
  // Black decodes to no channel, so the text from the dot stays and the read-out does not vanish
  // as the mouse crosses the number. The same holds for the empty corner tried next.
  EXPECT_EQ(w->pctVodovod->toolTip(), QStringLiteral("2,500 м/с"));
  move(QPoint(790, 10));
  EXPECT_EQ(w->pctVodovod->toolTip(), QStringLiteral("2,500 м/с"));
}

TEST_F(VodovodTest, RefreshHookRedrawsWithTheNewSpeeds) {
  frmPluginVodovod* w = Open();
  QPoint p(-1, -1);
  // Looks for a pixel of the dot that the number does not cover. The dot does not move, so the
  // same pixel shows the new class after the redraw.
  for (int dx = -7; dx <= 7 && p.x() < 0; ++dx)
    if (Decode(w->pctVodovod->Buffer(), 400 + dx, 34) == 1) p = QPoint(400 + dx, 34);
  ASSERT_GE(p.x(), 0);
  VertuschkaSpeed(1) = 0;
  // Redraws through the hook and not through the window, as code that knows nothing of this window
  // would.
  EXPECT_TRUE(CallViewHook(ViewHook::VodovodBuildPicture));
  EXPECT_EQ(VbColorOf(w->pctVodovod->Buffer().pixel(p)) & ~0x030303, SpeedColor(0));
}

// ---- The settings page ---------------------------------------------------------------------

TEST_F(VodovodTest, FieldsStoreOnlyValuesInTheirRanges) {
  frmPluginVodovod* w = Open();
  struct Case {
    QLineEdit* box;
    const char* key;
    const char* text;
    bool stored;
  };
  // The cases share one window and run in order: refused values come before an accepted one, and
  // the empty RayU at the end must leave the accepted 360 in Geometry.
  for (const Case& c :
       {Case{w->txtRayN, "RayN", "0", false}, Case{w->txtRayN, "RayN", "101", false},
        Case{w->txtRayN, "RayN", "12", true}, Case{w->txtRayU, "RayU", "361", false},
        Case{w->txtRayU, "RayU", "360", true}, Case{w->txtRadiusN, "RadiusN", "0", false},
        Case{w->txtRadiusN, "RadiusN", "9", true}, Case{w->txtDiameterVodovod, "VD", "0", false},
        Case{w->txtDiameterVodovod, "VD", "-5", false}, Case{w->txtDiameterVodovod, "VD", "5000", true},
        Case{w->txtRayU, "RayU", "", false}}) {
    // Removes what an earlier case stored, so a refused value shows as a missing key and not as
    // the previous one.
    DeleteSetting(kSec, QLatin1String(c.key));
    c.box->setText(QLatin1String(c.text));
    EXPECT_EQ(GetSetting(kSec, QLatin1String(c.key)), c.stored ? QLatin1String(c.text) : QString())
        << c.key << " " << c.text;
    EXPECT_EQ(c.box->text(), QLatin1String(c.text));  // the field keeps what was typed
  }
  EXPECT_EQ(w->Geometry.RayN, 12);
  EXPECT_EQ(w->Geometry.RayU, 360);
  EXPECT_EQ(w->Geometry.RadiusN, 9);
  EXPECT_EQ(w->Geometry.VD, 5000);
  // The placement grid has one row for each ray and one column for each radius, and both grids
  // follow the new counts at once.
  EXPECT_EQ(w->msfgPlace->rowCount(), 12);
  EXPECT_EQ(w->msfgPlace->columnCount(), 9);
  EXPECT_EQ(w->msfgRadius->columnCount(), 9);

  // Only digits can be typed.
  w->txtRayN->clear();
  // The minus, comma and dot are dropped, so the keys give 1 and then 15, and the field stores as
  // it is typed.
  QTest::keyClicks(w->txtRayN, QStringLiteral("-,1.5"));
  EXPECT_EQ(w->txtRayN->text(), QStringLiteral("15"));
  EXPECT_EQ(GetSetting(kSec, QStringLiteral("RayN")), QStringLiteral("15"));
}

TEST_F(VodovodTest, RadiusCellsEditByKeys) {
  frmPluginVodovod* w = Open();
  w->msfgRadius->setCurrentCell(0, 6);  // R7, 225 mm
  ASSERT_EQ(w->msfgRadius->item(0, 6)->text(), QStringLiteral("225"));
  // The third Backspace empties the cell, but an empty text is not stored: the key and Geometry
  // keep the last number, 2.
  const char* const after[] = {"22", "2", "2"};
  for (const char* v : after) {
    QTest::keyClick(w->msfgRadius, Qt::Key_Backspace);
    EXPECT_EQ(GetSetting(kSec, QStringLiteral("R7")), QLatin1String(v));
    EXPECT_EQ(w->Geometry.Radius(7), QString::fromLatin1(v).toDouble());
  }
  EXPECT_EQ(w->msfgRadius->item(0, 6)->text(), QString());
  QTest::keyClick(w->msfgRadius, Qt::Key_4);
  // Pressed between the two digits, so a letter that was accepted or that cleared the cell would
  // spoil the 45.
  QTest::keyClick(w->msfgRadius, Qt::Key_A);  // not a digit: nothing
  QTest::keyClick(w->msfgRadius, Qt::Key_5);
  EXPECT_EQ(w->msfgRadius->item(0, 6)->text(), QStringLiteral("45"));
  EXPECT_EQ(GetSetting(kSec, QStringLiteral("R7")), QStringLiteral("45"));
  EXPECT_EQ(w->Geometry.Radius(7), 45);
  // Delete acts when the key is released.
  QTest::keyClick(w->msfgRadius, Qt::Key_Delete);
  EXPECT_EQ(w->msfgRadius->item(0, 6)->text(), QString());
  // Unlike the Backspace that empties a cell, Delete stores a 0.
  EXPECT_EQ(GetSetting(kSec, QStringLiteral("R7")), QStringLiteral("0"));
  EXPECT_EQ(w->Geometry.Radius(7), 0);

  w = Reopen();
  // The cell was blank after Delete, but the stored 0 is shown as a number when the window loads
  // again.
  EXPECT_EQ(w->msfgRadius->item(0, 6)->text(), QStringLiteral("0"));
}

TEST_F(VodovodTest, RaisingTheRadiusCountShowsBuiltInRadiiUntilReopened) {
  // Stored although the built-in frame ends at radius 7, so the value is there before the count
  // reaches it.
  SaveSetting(kSec, QStringLiteral("R8"), QStringLiteral("500"));
  frmPluginVodovod* w = Open();
  w->txtRadiusN->setText(QStringLiteral("8"));
  // Raising the count shows what is in memory, where radius 8 still has its built-in 0; the store
  // is not read again until the window is reopened.
  EXPECT_EQ(w->msfgRadius->item(0, 7)->text(), QStringLiteral("0"));
  w = Reopen();
  EXPECT_EQ(w->msfgRadius->item(0, 7)->text(), QStringLiteral("500"));
  EXPECT_EQ(w->Geometry.Radius(8), 500);
}

TEST_F(VodovodTest, PlacementCellsEditThroughTheList) {
  frmPluginVodovod* w = Open();
  w->cmdView_Click();  // the settings page
  EXPECT_TRUE(w->pctVodovod->isHidden());
  EXPECT_EQ(w->cmdView->text(), QStringLiteral("Диаграмма"));

  // Ray 2, radius 7 (empty in the built-in frame).
  w->msfgPlace->setCurrentCell(1, 6);
  w->msfgPlace_Click();
  EXPECT_FALSE(w->cmbCell->isHidden());
  // visualRect is relative to the grid's viewport, so its corner is mapped to the window before it
  // is compared with the list's position.
  const QRect cell = w->msfgPlace->visualRect(w->msfgPlace->model()->index(1, 6));
  EXPECT_EQ(w->cmbCell->pos(), w->msfgPlace->viewport()->mapTo(w, cell.topLeft()));
  // The list counts from 0 and channels from 1: position 13 is channel 14.
  w->cmbCell->setCurrentIndex(13);
  w->cmbCell_Click();
  EXPECT_TRUE(w->cmbCell->isHidden());
  EXPECT_EQ(w->msfgPlace->item(1, 6)->text(), QStringLiteral("14"));
  // The cell's row is the ray and its column the radius, while the key names the radius first: row
  // 1, column 6 becomes R7L2.
  EXPECT_EQ(GetSetting(kSec, QStringLiteral("R7L2")), QStringLiteral("14"));
  EXPECT_EQ(w->Geometry.Place(7, 2), 14);

  // Ray 1, radius 1 (channel 1 in the built-in frame) cleared with Backspace.
  w->msfgPlace->setCurrentCell(0, 0);
  w->msfgPlace_Click();
  // The key goes to the list, not to the grid. Backspace there empties the place and stores 0,
  // which means no channel.
  QTest::keyClick(w->cmbCell, Qt::Key_Backspace);
  EXPECT_TRUE(w->cmbCell->isHidden());
  EXPECT_EQ(w->msfgPlace->item(0, 0)->text(), QString());
  EXPECT_EQ(GetSetting(kSec, QStringLiteral("R1L1")), QStringLiteral("0"));
  // Esc only hides the list.
  w->msfgPlace->setCurrentCell(0, 1);
  w->msfgPlace_Click();
  QTest::keyClick(w->cmbCell, Qt::Key_Escape);
  EXPECT_TRUE(w->cmbCell->isHidden());
  // Channel 17 is still there, so Esc leaves the cell as it was.
  EXPECT_EQ(w->msfgPlace->item(0, 1)->text(), QStringLiteral("17"));
  drawing::SaveScreenshot(w, QStringLiteral("frmPluginVodovod_settings"));

  w = Reopen();
  EXPECT_EQ(w->msfgPlace->item(0, 0)->text(), QString());
  EXPECT_EQ(w->Geometry.Place(1, 1), 0);
  EXPECT_EQ(w->msfgPlace->item(1, 6)->text(), QStringLiteral("14"));
  // Channel 1 is no longer drawn, channel 14 is.
  std::set<int> seen;
  // A reference and not a copy, because the second scan has to see the buffer after BuildPicture
  // has redrawn it.
  const QImage& img = w->pctVodovod->Buffer();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) seen.insert(Decode(img, x, y));
  EXPECT_FALSE(seen.count(1));
  // The fixture hides channels 14 to 16. A placed channel is drawn only while it is active, so 14
  // appears after this and a redraw.
  ChannelActive(14) = 1;
  w->BuildPicture();
  seen.clear();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) seen.insert(Decode(img, x, y));
  EXPECT_TRUE(seen.count(14));
}

// A radius typed with a dozen digits lies far outside the picture: its ring,
// label and points are off the picture and everything else is drawn as
// before.
TEST_F(VodovodTest, AHugeRadiusDrawsNothingOfItsRing) {
  frmPluginVodovod* w = Open();
  w->msfgRadius->setCurrentCell(0, 0);
  // Digits are added to the text in the cell, so the built-in 3693 has to be removed first.
  QTest::keyClick(w->msfgRadius, Qt::Key_Delete);
  // Each key stores and redraws, so the radius passes through every size on its way. The last is
  // about 270 × 999999999999 / 3745 = 7.2 × 10^10 pixels, more than a 32-bit coordinate can hold.
  for (int k = 0; k < 12; ++k) QTest::keyClick(w->msfgRadius, Qt::Key_9);
  EXPECT_EQ(GetSetting(kSec, QStringLiteral("R1")), QStringLiteral("999999999999"));
  std::set<int> seen;
  const QImage& img = w->pctVodovod->Buffer();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) seen.insert(Decode(img, x, y));
  EXPECT_FALSE(seen.count(1));          // radius 1 of ray 1
  EXPECT_FALSE(seen.count(11));         // radius 1 of ray 4
  EXPECT_TRUE(seen.count(17));          // radius 2 of ray 1
  // Radius 1 held a channel on each of the four rays (1, 20, 23 and 11), so exactly these four are
  // missing.
  EXPECT_EQ(seen.size(), 26u - 4 + 1);  // 22 dots and 0
}

}  // namespace
