// The picture widget (back buffer, background, overlays, repaint coalescing,
// input) and the drawing test kit it is checked with.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>
#include <set>
#include <vector>

#include "core/PictureBox.h"
#include "model/modGlobalCore.h"
#include "model/modTables.h"
#include "support/DrawingKit.h"

namespace {

// Each test builds its own PictureBox, draws into the image that Buffer() hands out, and compares
// that image with what a grab of the widget shows. The difference between the two is the overlays,
// which are composed while the widget paints and must leave the buffer untouched. Cls resets the
// buffer from the back colour and background picture, and the tests count paints to tell a
// requested repaint from an immediate one. The input tests send Qt events straight to the widget
// and compare the signals that come out, in order. The last tests check the pixel helpers
// themselves and save one composed picture.
constexpr QRgb kBack = 0xFF203040;

// What the widget shows: the buffer with the overlays.
QImage Shown(PictureBox& pic) { return pic.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Four colour bands across the picture, so an inversion changes every pixel.
void PaintBands(PictureBox& pic) {
  QPainter p(&pic.Buffer());
  const int w = pic.Buffer().width();
  const QRgb colours[] = {0xFF102030, 0xFFF0E0D0, 0xFF00FF00, 0xFF808080};
  // The extra pixel closes the gaps integer division leaves. At width 50 the bands start at 0, 12,
  // 25 and 37; 12 pixels each would leave columns 24 and 49 unpainted, while 13 reach them. A
  // later band paints over the overlap.
  for (int i = 0; i < 4; ++i) p.fillRect(i * w / 4, 0, w / 4 + 1, pic.Buffer().height(), QColor(colours[i]));
}

// Sets the widget's size and shows it, then lets the show settle.
void ShowAt(PictureBox& pic, QSize size) {
  pic.resize(size);
  pic.show();
  // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper only, not
  // the test that called it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pic));
  // Paints still pending from the show run here, so a paint count read by the caller afterwards
  // starts from a settled widget.
  QCoreApplication::processEvents();
}

}  // namespace

// ---- Back buffer -----------------------------------------------------------------------

TEST(PictureBox, BufferFollowsTheWidgetSize) {
  PictureBox pic;
  pic.SetBackColor(QColor(kBack));
  std::vector<QSize> resized;
  // Each report is kept, so the checks below catch a repeated or missing signal as well as a wrong
  // size.
  QObject::connect(&pic, &PictureBox::Resized, [&](QSize s) { resized.push_back(s); });

  // Not shown yet: the buffer follows the size at once.
  pic.resize(120, 80);
  EXPECT_EQ(pic.Buffer().format(), QImage::Format_RGB32);
  EXPECT_EQ(pic.Buffer().size(), QSize(120, 80));
  EXPECT_EQ(pic.Buffer().devicePixelRatio(), 1.0);
  EXPECT_EQ(drawing::CountColor(pic.Buffer(), pic.Buffer().rect(), kBack), 120 * 80);  // cleared
  pic.Buffer().setPixel(5, 5, 0xFFFF0000);
  pic.resize(121, 79);
  // One column more and one row less, so the buffer cannot pass by keeping its old shape or by
  // only growing.
  EXPECT_EQ(pic.Buffer().size(), QSize(121, 79));
  EXPECT_EQ(pic.Pixel(5, 5), kBack);  // a new buffer, cleared
  pic.Buffer().setPixel(5, 5, 0xFFFF0000);

  // Showing reports the size; what was drawn before stays.
  pic.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(pic.Pixel(5, 5), 0xFFFF0000u);
  // The sizes 120 x 80 and 121 x 79 were both set while hidden, yet only the size current at the
  // show is reported, and once.
  EXPECT_EQ(resized, (std::vector<QSize>{{121, 79}}));
  pic.resize(130, 90);
  EXPECT_EQ(resized, (std::vector<QSize>{{121, 79}, {130, 90}}));
  EXPECT_EQ(pic.Buffer().size(), QSize(130, 90));
  EXPECT_EQ(pic.Pixel(5, 5), kBack);
  pic.resize(130, 90);
  // Setting the size the widget already has reports nothing, so a handler that redraws on Resized
  // does no extra work.
  EXPECT_EQ(resized.size(), 2u);

  // No area, no buffer; reads outside give the outside values.
  pic.resize(0, 10);
  // A zero width alone is enough to leave a null image, so code that paints into Buffer() must
  // allow for one.
  EXPECT_TRUE(pic.Buffer().isNull());
  // Both outside values differ from a drawn pixel: pixels of this buffer read back with a full
  // alpha byte, as kBack does, and colours for Point start at 0.
  EXPECT_EQ(pic.Pixel(0, 0), 0u);
  EXPECT_EQ(pic.Point(0, 0), -1);
  pic.resize(10, 10);
  // Ten columns are numbered 0 to 9, so x = 10 is the first one outside; the next check takes the
  // row just above the picture.
  EXPECT_EQ(pic.Pixel(10, 0), 0u);
  EXPECT_EQ(pic.Point(0, -1), -1);
  pic.Cls();
  pic.RepaintNow();  // a paint of the widget at any size is harmless
}

TEST(PictureBox, DrawnColoursReadBackExactly) {
  PictureBox pic;
  pic.SetBackColor(QColor(kBack));
  pic.resize(100, 60);
  // Channel colours carry their channel number in the low bits of each
  // colour byte; a pixel of the trace must give the number back.
  struct Case {
    std::int32_t channel;
    std::int32_t color;  // R + 256 G + 65536 B, before the channel goes in
    QRgb pixel;          // worked by hand
  };
  // The channel number is spread two bits to a byte, lowest pair in red. Channel 22 is 01 01 10 in
  // binary: red 0 becomes 2, green 128 becomes 129 and blue 255 becomes 253. Channel 32 clears the
  // low bits of red and green, so 201 becomes 200 and 199 becomes 196. Channel 63 sets all six
  // bits and leaves white as it was.
  const Case cases[] = {{1, RGBColor(255, 0, 0), qRgb(253, 0, 0)},
                        {22, RGBColor(0, 128, 255), qRgb(2, 129, 253)},
                        {32, RGBColor(201, 199, 3), qRgb(200, 196, 2)},
                        {63, RGBColor(255, 255, 255), qRgb(255, 255, 255)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    pic.Cls();
    const std::int32_t color = ColorWithChannel(c.color, c.channel);
    {
      // The painter lives in its own block so that it has ended before the pixels are read and
      // before the next case draws.
      QPainter p(&pic.Buffer());
      p.setPen(VbColor(color));
      p.drawLine(0, 0, 99, 37);  // x-major: exactly one pixel per column
    }
    EXPECT_EQ(drawing::CountColor(pic.Buffer(), pic.Buffer().rect(), VbColor(color)), 100);
    // The 100 line pixels and the 5900 left in the back colour make up all 6000, so no pixel holds
    // a blended colour. A blended one would give a wrong channel number.
    EXPECT_EQ(drawing::CountColor(pic.Buffer(), pic.Buffer().rect(), QColor(kBack)), 100 * 60 - 100);
    // Point answers in the R + 256 G + 65536 B order and Pixel in Qt's order. For channel 1 the
    // same pixel is 253 from Point and 0xFFFD0000 from Pixel.
    EXPECT_EQ(pic.Point(0, 0), color);
    EXPECT_EQ(pic.Point(99, 37), color);
    EXPECT_EQ(ChannelFromColor(pic.Point(99, 37)), c.channel);
    EXPECT_EQ(pic.Pixel(99, 37), c.pixel);
  }
}

// ---- Background ------------------------------------------------------------------------

TEST(PictureBox, ClsRestoresTheBackground) {
  PictureBox pic;
  pic.resize(80, 40);
  pic.SetBackColor(QColor(kBack));
  pic.Cls();
  EXPECT_EQ(drawing::CountColor(pic.Buffer(), pic.Buffer().rect(), kBack), 80 * 40);
  // Smaller than the 80 x 40 widget on purpose, so the checks can tell a background placed
  // unscaled at the top left from one that is stretched or tiled.
  QImage gradient(50, 20, QImage::Format_ARGB32);
  {
    QPainter p(&gradient);
    // A colour of its own for each row shows a shifted or flipped copy: row 0 is (0, 0, 255) and
    // row 19 is (190, 0, 65). Green stays 0, so no row can be mistaken for kBack.
    for (int y = 0; y < 20; ++y) p.fillRect(0, y, 50, 1, QColor(10 * y, 0, 255 - 10 * y));
  }
  pic.SetBackground(gradient);
  EXPECT_EQ(drawing::CountColor(pic.Buffer(), pic.Buffer().rect(), kBack), 80 * 40);  // waits for Cls

  pic.Cls();
  const QImage cleared = pic.Buffer().copy();
  EXPECT_TRUE(drawing::RowRun(cleared, 0, 0, 49, QColor(0, 0, 255)));
  EXPECT_TRUE(drawing::RowRun(cleared, 19, 0, 49, QColor(190, 0, 65)));
  EXPECT_TRUE(drawing::RowRun(cleared, 19, 50, 79, kBack));
  EXPECT_TRUE(drawing::ColumnRun(cleared, 10, 20, 39, kBack));
  // The picture covers 50 x 20 = 1000 of the 3200 pixels, which leaves 2200 in the back colour.
  EXPECT_EQ(drawing::CountColor(cleared, cleared.rect(), kBack), 80 * 40 - 50 * 20);

  // Yellow stands for any drawing; Cls must cover all of it, both under the background picture and
  // beside it.
  pic.Buffer().fill(Qt::yellow);
  pic.Cls();
  EXPECT_TRUE(drawing::ImagesEqual(pic.Buffer(), cleared));

  pic.ClearBackground();
  EXPECT_TRUE(pic.Background().isNull());
  pic.Cls();
  EXPECT_EQ(drawing::CountColor(pic.Buffer(), pic.Buffer().rect(), kBack), 80 * 40);
}

// ---- Overlays --------------------------------------------------------------------------

TEST(PictureBox, OverlaysAreShownButNotDrawnIntoTheBuffer) {
  PictureBox pic;
  pic.resize(64, 48);
  PaintBands(pic);
  // A separate copy of the pixels, so the reference stays as it is even if showing the overlays
  // were to change the live buffer.
  const QImage buffer = pic.Buffer().copy();
  EXPECT_TRUE(drawing::ImagesEqual(Shown(pic), buffer));

  const int box = pic.AddOverlay([](QPainter& p) { p.fillRect(10, 10, 5, 4, Qt::red); });
  const int line = pic.AddOverlay([](QPainter& p) {
    p.setPen(Qt::blue);
    p.drawLine(0, 12, 63, 12);  // over the box: added later, painted later
  });
  const QImage shown = Shown(pic);
  // The box covers columns 10 to 14 and rows 10 to 13, which is 20 pixels. The blue line on row 12
  // takes 5 of them, so 15 stay red. Painting in the other order would leave all 20.
  EXPECT_EQ(drawing::CountColor(shown, shown.rect(), Qt::red), 5 * 4 - 5);
  EXPECT_TRUE(drawing::RowRun(shown, 12, 0, 63, Qt::blue));
  EXPECT_TRUE(drawing::ImagesEqual(pic.Buffer(), buffer));

  pic.RemoveOverlay(box);
  pic.RemoveOverlay(box);  // unknown id: nothing
  EXPECT_EQ(drawing::CountColor(Shown(pic), pic.rect(), Qt::red), 0);
  pic.RemoveOverlay(line);
  EXPECT_TRUE(drawing::ImagesEqual(Shown(pic), buffer));
}

TEST(PictureBox, XorOverlayInvertsAndTwiceRestores) {
  PictureBox pic;
  pic.resize(64, 48);
  PaintBands(pic);
  const QImage buffer = pic.Buffer().copy();
  // The lines run from edge to edge, because the loop below expects the whole of column 20 and row
  // 30 to be inverted.
  const auto crossHair = [](QPainter& p) {
    p.setPen(Qt::white);
    p.drawLine(20, 0, 20, 47);
    p.drawLine(0, 30, 63, 30);
  };
  const auto band = [](QPainter& p) { p.fillRect(40, 0, 16, 48, Qt::white); };

  const int cross = pic.AddOverlay(crossHair, PictureBox::OverlayMode::Xor);
  pic.AddOverlay(band, PictureBox::OverlayMode::Xor);
  QImage shown = Shown(pic);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Inverted once on a line or in the band, twice where two of them cross.
      const int times = (x == 20) + (y == 30) + (x >= 40 && x < 56);
      const QRgb want = times % 2 ? buffer.pixel(x, y) ^ 0xFFFFFFu : buffer.pixel(x, y);
      // ASSERT stops at the first wrong pixel instead of reporting up to 3072 of them.
      ASSERT_TRUE(drawing::ColorAt(shown, x, y, want)) << "x-ored " << times << " times";
    }
  }
  EXPECT_TRUE(drawing::ImagesEqual(pic.Buffer(), buffer));

  // The same figures again: the picture is back as it was.
  pic.AddOverlay(crossHair, PictureBox::OverlayMode::Xor);
  pic.AddOverlay(band, PictureBox::OverlayMode::Xor);
  EXPECT_TRUE(drawing::ImagesEqual(Shown(pic), buffer));
  pic.RemoveOverlay(cross);
  // With one of the two cross-hairs gone, the other is no longer cancelled and its lines show
  // again, while the two bands still cancel.
  EXPECT_FALSE(drawing::ImagesEqual(Shown(pic), buffer));
  pic.ClearOverlays();
  EXPECT_TRUE(drawing::ImagesEqual(Shown(pic), buffer));
}

// An overlay that names its area is painted there only; where no overlay
// paints, the picture is shown as drawn, without a copy to paint on.
TEST(PictureBox, AnOverlayWithAnAreaIsComposedOnlyThere) {
  PictureBox pic;
  pic.resize(64, 48);
  PaintBands(pic);
  const QImage buffer = pic.Buffer().copy();
  // Shared by reference between the overlay's painter and its area function, so changing it moves
  // or hides the line without adding the overlay again; -1 means hidden.
  int column = -1;
  // The area function has to cover what the painter draws at that moment: one column, 48 rows
  // high. An empty region means there is nothing to paint.
  pic.AddOverlay(
      [&column](QPainter& p) {
        if (column < 0) return;
        p.setPen(Qt::white);
        p.drawLine(column, 0, column, 47);
      },
      PictureBox::OverlayMode::Xor, [&column] { return column < 0 ? QRegion() : QRegion(column, 0, 1, 48); });
  // Taken as a baseline, since the checks below are about how many composed paints each grab adds.
  const int composed = pic.ComposedPaints();
  EXPECT_TRUE(drawing::ImagesEqual(Shown(pic), buffer));
  EXPECT_EQ(pic.ComposedPaints(), composed);  // nothing to paint over: no copy

  column = 20;
  const QImage shown = Shown(pic);
  EXPECT_EQ(pic.ComposedPaints(), composed + 1);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      ASSERT_TRUE(
          drawing::ColorAt(shown, x, y, x == 20 ? buffer.pixel(x, y) ^ 0xFFFFFFu : buffer.pixel(x, y)))
          << x << ", " << y;
  EXPECT_TRUE(drawing::ImagesEqual(pic.Buffer(), buffer));

  // An overlay without an area beside it may paint anywhere: all composed.
  pic.AddOverlay([](QPainter& p) { p.fillRect(40, 10, 4, 4, Qt::red); });
  // The line's area is empty again, so the composed paint counted below comes from the red box
  // alone, whose 4 x 4 pixels give the 16.
  column = -1;
  const QImage both = Shown(pic);
  EXPECT_EQ(drawing::CountColor(both, both.rect(), Qt::red), 16);
  EXPECT_EQ(pic.ComposedPaints(), composed + 2);
}

// ---- Repainting ------------------------------------------------------------------------

TEST(PictureBox, RefreshRequestsAreCoalesced) {
  PictureBox pic;
  ShowAt(pic, QSize(50, 30));
  // The twelve calls that follow, ten full refreshes, a partial one and a Cls, all fall in one
  // turn of the event loop and together may cost a single paint.
  const int before = pic.PaintCount();
  for (int i = 0; i < 10; ++i) pic.Refresh();
  pic.Refresh(QRect(1, 1, 3, 3));
  pic.Cls();
  EXPECT_EQ(pic.PaintCount(), before);  // nothing painted inside the turn
  QCoreApplication::processEvents();
  EXPECT_EQ(pic.PaintCount(), before + 1);
  QCoreApplication::processEvents();
  // A second turn adds nothing, so the first left no request behind.
  EXPECT_EQ(pic.PaintCount(), before + 1);

  pic.RepaintNow();
  // Counted without running the event loop: RepaintNow paints before it returns, unlike Refresh.
  EXPECT_EQ(pic.PaintCount(), before + 2);
  pic.hide();
  pic.RepaintNow();  // nothing to show
  EXPECT_EQ(pic.PaintCount(), before + 2);
}

// ---- Input -----------------------------------------------------------------------------

namespace {

// One record serves every signal, so a single list can hold them in order. For keys, button holds
// the key code, and for the wheel the vertical delta; fields a signal does not carry stay 0.
struct Input {
  QString what;
  int button = 0;
  int buttons = 0;
  int modifiers = 0;
  QPoint pos;
  // Compares every field, so a stray modifier or position fails the test as much as a missing
  // event does.
  bool operator==(const Input&) const = default;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Input; a failed
// list comparison then prints readable events instead of raw bytes.
void PrintTo(const Input& i, std::ostream* os) {
  *os << i.what.toStdString() << " button " << i.button << " buttons " << i.buttons << " modifiers "
      << i.modifiers << " at (" << i.pos.x() << ", " << i.pos.y() << ")";
}

class PictureBoxInput : public ::testing::Test {
 protected:
  void SetUp() override {
    pic.resize(100, 80);
    // Copied into each of the handlers below; the copy holds only the fixture's pointer, so they
    // all append to the same list.
    const auto add = [this](const char* what, int button, int buttons, int modifiers, QPoint pos) {
      got.push_back(Input{QString::fromLatin1(what), button, buttons, modifiers, pos});
    };
    QObject::connect(&pic, &PictureBox::MouseDown,
                     [=](auto b, auto bs, auto m, QPoint p) { add("down", b, bs.toInt(), m.toInt(), p); });
    QObject::connect(&pic, &PictureBox::MouseMove,
                     [=](auto bs, auto m, QPoint p) { add("move", 0, bs.toInt(), m.toInt(), p); });
    QObject::connect(&pic, &PictureBox::MouseUp,
                     [=](auto b, auto bs, auto m, QPoint p) { add("up", b, bs.toInt(), m.toInt(), p); });
    QObject::connect(&pic, &PictureBox::DoubleClick,
                     [=](auto b, auto m, QPoint p) { add("double", b, 0, m.toInt(), p); });
    QObject::connect(&pic, &PictureBox::Wheel,
                     [=](QPoint delta, auto m, QPoint p) { add("wheel", delta.y(), 0, m.toInt(), p); });
    QObject::connect(&pic, &PictureBox::KeyDown,
                     [=](int key, auto m) { add("keydown", key, 0, m.toInt(), {}); });
    QObject::connect(&pic, &PictureBox::KeyUp, [=](int key, auto m) { add("keyup", key, 0, m.toInt(), {}); });
    QObject::connect(&pic, &PictureBox::MouseLeave, [=] { add("leave", 0, 0, 0, {}); });
  }

  void Send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers) {
    // The event is delivered inside sendEvent without passing through the queue, so got already
    // holds the result when Send returns.
    QMouseEvent event(type, QPointF(pos), pic.mapToGlobal(QPointF(pos)), button, buttons, modifiers);
    QApplication::sendEvent(&pic, &event);
  }

  PictureBox pic;
  std::vector<Input> got;
};

}  // namespace

TEST_F(PictureBoxInput, MouseIsForwardedWithButtonsAndModifiers) {
  QTest::mousePress(&pic, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
  // A drag with the left button held, then the right one pressed as well.
  Send(QEvent::MouseMove, {30, 25}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  Send(QEvent::MouseButtonPress, {31, 25}, Qt::RightButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
  Send(QEvent::MouseMove, {40, 26}, Qt::NoButton, Qt::LeftButton | Qt::RightButton, Qt::ControlModifier);
  // Qt's held buttons describe the state after the event: releasing the left button leaves only
  // the right one in the set, and the next release leaves none.
  Send(QEvent::MouseButtonRelease, {41, 26}, Qt::LeftButton, Qt::RightButton, Qt::NoModifier);
  Send(QEvent::MouseButtonRelease, {42, 27}, Qt::RightButton, Qt::NoButton, Qt::AltModifier);
  Send(QEvent::MouseMove, {99, 79}, Qt::NoButton, Qt::NoButton,
       Qt::NoModifier);  // no button: still forwarded
  Send(QEvent::MouseButtonDblClick, {5, 6}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&pic, &leave);

  const int L = Qt::LeftButton, R = Qt::RightButton;
  const std::vector<Input> want = {
      {"down", L, L, Qt::ShiftModifier, {10, 20}},
      {"move", 0, L, Qt::ShiftModifier, {30, 25}},
      {"down", R, L | R, 0, {31, 25}},
      {"move", 0, L | R, Qt::ControlModifier, {40, 26}},
      {"up", L, R, 0, {41, 26}},
      {"up", R, 0, Qt::AltModifier, {42, 27}},
      {"move", 0, 0, 0, {99, 79}},
      {"double", L, 0, 0, {5, 6}},
      {"leave", 0, 0, 0, {}},
  };
  EXPECT_EQ(got, want);
}

TEST_F(PictureBoxInput, WheelAndKeysAreForwarded) {
  // The pixel delta is empty and the angle delta is -120, one usual wheel notch towards the user.
  // The expected record therefore shows that the angle delta is what gets forwarded.
  QWheelEvent wheel(QPointF(12, 34), pic.mapToGlobal(QPointF(12, 34)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&pic, &wheel);
  const auto key = [this](QEvent::Type type, bool autoRepeat) {
    QKeyEvent event(type, Qt::Key_Right, Qt::ShiftModifier, QString(), autoRepeat);
    QApplication::sendEvent(&pic, &event);
  };
  key(QEvent::KeyPress, false);
  key(QEvent::KeyRelease, true);  // a held key repeats: key down again, no key up
  key(QEvent::KeyPress, true);
  key(QEvent::KeyRelease, false);
  // Four key events give three records: the release marked as auto-repeat is dropped, so a handler
  // sees one key up when the key is really let go.
  const std::vector<Input> want = {
      {"wheel", -120, 0, Qt::ControlModifier, {12, 34}},
      {"keydown", Qt::Key_Right, 0, Qt::ShiftModifier, {}},
      {"keydown", Qt::Key_Right, 0, Qt::ShiftModifier, {}},
      {"keyup", Qt::Key_Right, 0, Qt::ShiftModifier, {}},
  };
  EXPECT_EQ(got, want);
}

TEST_F(PictureBoxInput, DroppedFilesAreForwarded) {
  QStringList dropped;
  QPoint at;
  QObject::connect(&pic, &PictureBox::FilesDropped, [&](const QStringList& paths, QPoint pos, auto) {
    dropped = paths;
    at = pos;
  });
  // Qt gives drag and drop events only to a widget that accepts drops.
  pic.setAcceptDrops(true);

  QMimeData files;
  // A mixed list: one local file is enough for the drag to be accepted, and the web address is
  // left out of the paths. The space in the name must come back as a space, not in its encoded
  // form.
  files.setUrls(
      {QUrl::fromLocalFile(QStringLiteral("/data/unit 3.klv")), QUrl(QStringLiteral("https://x/y"))});
  QDragEnterEvent enter(QPoint(7, 8), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&pic, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(7, 8), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&pic, &drop);
  EXPECT_EQ(dropped, QStringList{QStringLiteral("/data/unit 3.klv")});  // local files only
  EXPECT_EQ(at, QPoint(7, 8));

  // Emptied first, or the path from the drop above would still be there for the last check.
  dropped.clear();
  QMimeData text;
  // Text that merely looks like a path is refused: only URLs count as files.
  text.setText(QStringLiteral("/data/unit 3.klv"));
  QDragEnterEvent enterText(QPoint(7, 8), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&pic, &enterText);
  EXPECT_FALSE(enterText.isAccepted());
  QDropEvent dropText(QPointF(7, 8), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&pic, &dropText);
  EXPECT_TRUE(dropped.isEmpty());
}

// ---- Drawing kit -----------------------------------------------------------------------

TEST(DrawingKit, MessagesNameTheFirstDifference) {
  QImage a(8, 6, QImage::Format_RGB32);
  a.fill(Qt::black);
  QImage b = a.copy();
  b.setPixel(5, 4, qRgb(255, 0, 0));
  // Set second but expected first in the message: the comparison goes row by row, so row 2 comes
  // before row 4.
  b.setPixel(3, 2, qRgb(0, 0, 255));
  const auto diff = drawing::ImagesEqual(b, a);
  ASSERT_FALSE(diff);
  EXPECT_STREQ(diff.message(), "2 pixel(s) differ; the first is (3, 2): #0000ff, expected #000000");
  // Images of different size are unequal, whatever their pixels; the second one here is never
  // filled.
  EXPECT_FALSE(drawing::ImagesEqual(a, QImage(8, 5, QImage::Format_RGB32)));
  // An ARGB copy of the same picture is equal: alpha is not compared.
  EXPECT_TRUE(drawing::ImagesEqual(a.convertToFormat(QImage::Format_ARGB32), a));

  const auto run = drawing::RowRun(b, 4, 0, 7, Qt::black);
  ASSERT_FALSE(run);
  EXPECT_STREQ(run.message(), "run (0, 4)..(7, 4) should be #000000; pixel (5, 4) is #ff0000");
  EXPECT_TRUE(drawing::RowRun(b, 4, 4, 0, Qt::black));      // either direction
  // The image has rows 0 to 5, so a run to row 6 must fail rather than be cut at the edge.
  EXPECT_FALSE(drawing::ColumnRun(b, 0, 0, 6, Qt::black));  // leaves the image
  EXPECT_FALSE(drawing::ColorAt(b, 8, 0, Qt::black));
  EXPECT_TRUE(drawing::ColorAt(b, 5, 4, Qt::red));
  // The rectangle is cut to the image here: 48 pixels less the two coloured ones.
  EXPECT_EQ(drawing::CountColor(b, QRect(-5, -5, 100, 100), Qt::black), 8 * 6 - 2);
  EXPECT_EQ(drawing::FirstInRow(b, 2, Qt::blue), 3);
  EXPECT_EQ(drawing::FirstInColumn(b, 5, Qt::red), 4);
  EXPECT_EQ(drawing::FirstInColumn(b, 6, Qt::red), -1);
}

TEST(DrawingKit, PinnedFontDrawsInThePenColourOnly) {
  const QFont font = drawing::PinnedFont(14);
  EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(font.pixelSize(), 14);
  QImage img(120, 24, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.setFont(font);
    p.setPen(QColor(0, 0, 200));
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Канал 12"));
  }
  const int ink = drawing::CountColor(img, img.rect(), QColor(0, 0, 200));
  // Needed beside the next check, which an image with no text at all would also pass.
  EXPECT_GT(ink, 40);
  // Smoothed glyph edges would be neither blue nor white and make the sum fall short of 2880.
  // Exact colours let other tests find drawn text by counting pixels.
  EXPECT_EQ(ink + drawing::CountColor(img, img.rect(), Qt::white), 120 * 24);  // no blended pixels
}

// A test pattern to look at: background gradient, grid, traces in channel
// colours, a label, a marker overlay, an inverted cross-hair and band.
TEST(PictureBox, Screenshot) {
  InitTables();
  PictureBox pic;
  pic.resize(320, 200);
  QImage gradient(pic.size(), QImage::Format_RGB32);
  {
    QPainter p(&gradient);
    QLinearGradient g(0, 0, 0, 200);
    g.setColorAt(0, QColor(0, 0, 96));
    g.setColorAt(1, QColor(0, 0, 16));
    p.fillRect(gradient.rect(), g);
  }
  pic.SetBackground(gradient);
  pic.Cls();
  {
    QPainter p(&pic.Buffer());
    p.setPen(QColor(70, 70, 110));
    for (int x = 0; x < 320; x += 40) p.drawLine(x, 0, x, 199);
    for (int y = 0; y < 200; y += 40) p.drawLine(0, y, 319, y);
    for (int n = 1; n <= 3; ++n) {
      // The table of default colours counts from 0 and channel numbers from 1, hence n - 1 for the
      // colour and n for the number put into it.
      p.setPen(VbColor(ColorWithChannel(ChannelColorDefault(n - 1), n)));
      QPolygon trace;
      for (int x = 0; x < 320; ++x) {
        // The traces swing 18 rows around rows 50, 100 and 150, so they keep to rows 32 to 68, 82
        // to 118 and 132 to 168 and never cross. The divisors 14, 20 and 26 give each its own
        // period.
        trace << QPoint(x,
                        50 * n + static_cast<int>(std::lround(18 * std::sin((x + 30 * n) / (8.0 + 6 * n)))));
      }
      p.drawPolyline(trace);
    }
    p.setFont(drawing::PinnedFont());
    p.setPen(Qt::white);
    p.drawText(6, 14, QStringLiteral("Канал 1, мкм"));
  }
  pic.AddOverlay([](QPainter& p) {
    p.setPen(QPen(Qt::yellow, 1, Qt::DashLine));
    p.drawLine(250, 0, 250, 199);
  });
  pic.AddOverlay(
      [](QPainter& p) {
        // Where the line on row 100 runs through this band, columns 120 to 179, the two inversions
        // cancel and the picture shows as drawn.
        p.fillRect(120, 0, 60, 200, Qt::white);
        p.setPen(Qt::white);
        p.drawLine(0, 100, 319, 100);
        p.drawLine(200, 0, 200, 199);
      },
      PictureBox::OverlayMode::Xor);
  // The first channel's trace is found by its colour.
  const int traceRow =
      drawing::FirstInColumn(pic.Buffer(), 0, VbColor(ColorWithChannel(ChannelColorDefault(0), 1)));
  // The search gives -1 when the colour is absent, so this must hold before the row is used. In
  // column 0 the trace lies at 50 + round(18 sin(30 / 14)) = 65, drawn over the grid line there.
  ASSERT_GE(traceRow, 0);
  // Read from the buffer, where the overlays have no effect, so the channel number survives
  // whatever is shown on top.
  EXPECT_EQ(ChannelFromColor(pic.Point(0, traceRow)), 1);
  EXPECT_FALSE(drawing::SaveScreenshot(&pic, QStringLiteral("picture_box")).isEmpty());
}
