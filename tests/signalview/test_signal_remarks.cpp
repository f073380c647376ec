// Remarks on the signal view: their texts, where they are anchored and drawn,
// adding them at the bound cursor (point, level and time remarks, the
// chooser and its cancelling), removing them, the stored look; and the look
// dialog "Настройка вида выносок".
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <cmath>

#include "core/PictureBox.h"
#include "core/modDialogs.h"
#include "signal_fixture.h"
#include "signalview/SignalPicture.h"
#include "signalview/SignalRemarks.h"
#include "signalview/frmSetupRemarks.h"
#include "signalview/frmViewSignalRemarkPaste.h"
#include "signalview/modSignalViewExtrasCommands.h"

using namespace signaltest;
using signalgeo::Nearest;

namespace {

// The section of the settings store that holds the remark look. Saving under another name would
// leave ReadRemarkSettings at its defaults.
const QString kConfig = QStringLiteral("Config");
const QColor kYellow(255, 255, 0);  // palette 14, the point box
const QColor kCyan(0, 255, 255);    // palette 11, the time box

// Some pixel within `radius` of (x, y) has the colour.
bool Near(const QImage& image, int x, int y, const QColor& color, int radius = 1) {
  // The square has 2 x radius + 1 pixels a side: radius 1 looks at nine pixels, radius 0 at the
  // one pixel itself. Pixels outside the image are skipped, so a point well off the picture gives
  // false instead of reading out of range.
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (image.valid(x + dx, y + dy) && image.pixelColor(x + dx, y + dy).rgb() == color.rgb()) return true;
  return false;
}

class Remarks : public SignalViewTest {
 protected:
  void SetUp() override {
    SignalViewTest::SetUp();
    // Remarks live in global tables, not in the view, so without this one test's counts would
    // carry over into the next.
    frmViewSignal::RemarkClearAll();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    InstallSignalViewExtrasCommands();
    // As the menu starts: "Удалить" waits for the first remark.
    SetEnabled(mnuSignalRemarkClear, false);
  }
  // The view with the bound cursor, the pointer at (x, y) of the picture.
  frmViewSignal* OpenAt(int x, int y) {
    // AddRemark takes no position: it works from the last mouse move, so each test must move the
    // pointer before adding. The cursor mode is set first, so that the move is already handled as
    // a bound-cursor move.
    frmViewSignal* v = Open();
    SetRadio(mnuSignalCursor, 1);
    v->pctSignal_MouseMove(0, 0, static_cast<float>(x), static_cast<float>(y));
    return v;
  }
  QImage Picture(frmViewSignal* v) {
    // Redraws are deferred, so the pending one has to run before the buffer is read. The deep copy
    // keeps the pixels as they are now, for comparison with a later picture.
    v->FlushPicture();
    return v->pctSignal->Buffer().copy();
  }
  RemarkView ViewOf(frmViewSignal* v) {
    // A snapshot of the height, zoom and first visible frame. Take a new one after the view is
    // resized, zoomed or scrolled, or the anchors computed from it will be off.
    return RemarkView{v->State().PictureHeight, v->State().PixelsPerSample, ViewBegin};
  }
};

// ---- Texts ------------------------------------------------------------------------------

TEST_F(Remarks, ValueTextCutsToWholeNumbersWithDividerOneElseShowsDecimals) {
  // The expected texts depend on the decimal comma and digit grouping of this locale. It is shared
  // state, so the test resets it at the end.
  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  NameValScaleY = QStringLiteral("мВ");
  DimensionDivider = 1;
  EXPECT_EQ(RemarkValueText(1234.7), QStringLiteral("1 234 мВ"));
  // With divider 1 the value is floored. 1234.7 giving 1 234 rules out rounding, and -2.5 giving
  // -3 rules out cutting towards zero.
  EXPECT_EQ(RemarkValueText(-2.5), QStringLiteral("-3 мВ"));
  EXPECT_EQ(RemarkValueText(1234567.9), QStringLiteral("1 234 567 мВ"));
  NameValScaleY = QStringLiteral("В");
  DimensionDivider = 1000;
  // 1234.7 / 1000 = 1.2347, rounded to three decimals. A whole result still shows one decimal, as
  // 2000 / 1000 does below, and with an empty unit name no space is left at the end.
  EXPECT_EQ(RemarkValueText(1234.7), QStringLiteral("1,235 В"));
  EXPECT_EQ(RemarkValueText(2000.0), QStringLiteral("2,0 В"));
  NameValScaleY.clear();
  EXPECT_EQ(RemarkValueText(2500.0), QStringLiteral("2,5"));
  ResetSettingsLocale();
}

TEST_F(Remarks, DurationsKeepTheirHoursPastOneDay) {
  // At 1000 frames a second a frame is a millisecond: 61500 frames are 61.5 s, or 0:01:01.500, and
  // 90000000 are 90000 s, which is 25 hours and does not wrap at a day. A zero fraction is left
  // out.
  FreqDesc = 1000;
  EXPECT_EQ(RemarkDurationText(200), QStringLiteral("0:00:00.200"));
  EXPECT_EQ(RemarkDurationText(61500), QStringLiteral("0:01:01.500"));
  EXPECT_EQ(RemarkDurationText(90000000), QStringLiteral("25:00:00"));
  EXPECT_EQ(RemarkDurationText(90000250), QStringLiteral("25:00:00.250"));
}

TEST_F(Remarks, StoredLookIsClampedIntoTheControlsRanges) {
  EXPECT_EQ(ReadRemarkSettings(), RemarkSettings{});
  // Numbers out of range go to the nearest limit, while text that is no number falls back to the
  // default: "abc" gives 11, not the lower limit 1. The third background colour may be 0, the
  // first may not. The member pointer lets one loop check different fields.
  const struct {
    const QString& key;
    const char* stored;
    std::int32_t RemarkSettings::*field;
    std::int32_t expected;
  } cases[] = {
      {kRemarkBackColor1, "20", &RemarkSettings::BackColor1, 15},
      {kRemarkBackColor1, "0", &RemarkSettings::BackColor1, 1},
      {kRemarkBackColor2, "abc", &RemarkSettings::BackColor2, 11},
      {kRemarkBackColor3, "-4", &RemarkSettings::BackColor3, 0},
      {kRemarkLineColor, "16", &RemarkSettings::LineColor, 15},
      {kRemarkLineWidth, "9", &RemarkSettings::LineWidth, 5},
      {kRemarkFontSize, "-3", &RemarkSettings::FontSize, 8},
      {kRemarkFontSize, "13", &RemarkSettings::FontSize, 12},
  };
  for (const auto& c : cases) {
    SaveSetting(kConfig, c.key, QString::fromLatin1(c.stored));
    EXPECT_EQ(ReadRemarkSettings().*c.field, c.expected) << c.key.toStdString() << " = " << c.stored;
    // Removing the key puts this field back to its default, so each case runs with a single stored
    // value.
    DeleteSetting(kConfig, c.key);
  }
  EXPECT_EQ(RemarkPaletteColor(14), kYellow);
  EXPECT_EQ(RemarkPaletteColor(7), QColor(192, 192, 192));
  // The palette ends at 15; an index past it gives black.
  EXPECT_EQ(RemarkPaletteColor(16), QColor(Qt::black));
}

// ---- Anchors ------------------------------------------------------------------------------

TEST_F(Remarks, AnchorFollowsTheTraceMapping) {
  frmViewSignal* v = Open();
  const RemarkView view = ViewOf(v);
  const double h = view.height;
  // Channel 2 (a constant 800) with an offset zero code, range 1 (gain 4),
  // sensitivity 2 and a zero of 10 mV.
  ChannelZeroCode(2) = 100;
  ChannelKu(2) = 2.0f;
  ChannelZero(2) = 10.0f;
  ChannelVolume(2) = 1;
  ChannelYm(2) = 500;
  ChannelY(2) = 200;
  // Pixels per millivolt after the gain: half the picture height over gain 4 times the 500 of
  // ChannelYm. For a height of 400 this is 0.1.
  const double s = h * 0.5 / (4.0 * 500);
  // The first term moves the zero line by the offset code, the second lifts the trace above it. In
  // numbers, 125 / 2 - (1000 - 40) / 2 = -417.5, so y = 200 - 417.5 x s, or 158.25 with s = 0.1.
  // The 40 is the 10 mV zero times the gain of 4.
  const double expectedY = 200 + 100 * 1.25 * s / 2 - (800 * 1.25 - 40) * s / 2;
  const QPointF a = RemarkAnchor(2, 1234, view);
  EXPECT_DOUBLE_EQ(a.x(), (1234 - ViewBegin) * view.pixelsPerSample);
  EXPECT_NEAR(a.y(), expectedY, 1e-9);
  // The physical value: ((800 - 100) x 1.25 / 4 - 10) / 2.
  EXPECT_DOUBLE_EQ(RemarkValue(2, 1234), ((800 - 100) * 1.25 / 4 - 10) / 2);
  // A current meter: its raw code around the zero line.
  ChannelType(2) = 12;
  EXPECT_NEAR(RemarkAnchor(2, 1234, view).y(), 200 - 800 * 1.25 * s, 1e-9);
  // For this type the value leaves out gain, zero and sensitivity but still subtracts the zero
  // code: 700 x 1.25 = 875. The anchor above is not shifted by the zero code, and its scale s
  // still contains the gain.
  EXPECT_DOUBLE_EQ(RemarkValue(2, 1234), (800 - 100) * 1.25);
}

TEST_F(Remarks, AnchorLiesOnTheDrawnTrace) {
  frmViewSignal* v = Open();
  const QImage image = Picture(v);
  const QPointF a = RemarkAnchor(2, 2000, ViewOf(v));
  // Radius 0 allows no slack: the rounded anchor must hit a pixel of the trace's own colour. This
  // ties the anchor formula to what the painter really draws, so a change to one mapping without
  // the other fails here.
  EXPECT_TRUE(Near(image, Nearest(a.x()), Nearest(a.y()), VbColor(ChannelColor(2)), 0));
}

// ---- Adding ----------------------------------------------------------------------------------

TEST_F(Remarks, PointRemarkAtThePointerWithItsBoxAndLeader) {
  frmViewSignal* v = OpenAt(300, 100);
  // No selection has been made here, so a point remark is added without the chooser coming up.
  v->AddRemark();
  ASSERT_EQ(RemarkCount(1), 1);
  const std::int32_t f =
      signalgeo::CursorSampleAt(300, ViewBegin, v->State().PixelsPerSample, ValidFrameCount());
  EXPECT_EQ(RemarkSample(1, 1, 1), f);
  // A point remark stores the same frame as both its ends; interval remarks use the two slots for
  // different frames.
  EXPECT_EQ(RemarkSample(2, 1, 1), f);
  const QPointF a = RemarkAnchor(1, f, ViewOf(v));
  // Offsets are whole pixels from the rounded anchor to the pointer. An anchor at x = 290.4 rounds
  // to 290 and gives an offset of 10, which is later added to the unrounded anchor when the box is
  // placed.
  EXPECT_EQ(RemarkOffset(1, 1, 1), 300 - Nearest(a.x()));
  EXPECT_EQ(RemarkOffset(2, 1, 1), 100 - Nearest(a.y()));
  EXPECT_TRUE(Enabled(mnuSignalRemarkClear));

  RemarkShape shape;
  ASSERT_TRUE(RemarkShapeOf(1, 1, ViewOf(v), ReadRemarkSettings(), v->pctSignal->font(), shape));
  EXPECT_EQ(shape.text, RemarkValueText(RemarkValue(1, f)));
  QFont font = v->pctSignal->font();
  // 8 is the default remark font size. The text has to be measured in the font the shape uses, or
  // the expected box edges would not match.
  font.setPointSize(8);
  const QFontMetrics fm(font);
  const double x1 = a.x(), y1 = a.y(), dx = RemarkOffset(1, 1, 1), dy = RemarkOffset(2, 1, 1);
  const int tw = fm.horizontalAdvance(shape.text), th = fm.height();
  // The box's top-left corner at the click; right x1 + dx + tw + 3 + 1,
  // bottom y1 + dy + th, both outside it.
  EXPECT_EQ(shape.box.topLeft(), QPoint(300, 100));
  // QRect::right() is the last column inside the box, hence the - 1. With the left edge at 300 and
  // a text 40 wide, the outer edge is 344 and right() is 343.
  EXPECT_EQ(shape.box.right(), Nearest(x1 + dx + tw + 4) - 1);
  EXPECT_EQ(shape.box.bottom(), Nearest(y1 + dy + th) - 1);
  EXPECT_EQ(shape.textAt, QPoint(Nearest(x1 + dx + 2), Nearest(y1 + dy)));

  const QImage image = Picture(v);
  EXPECT_TRUE(drawing::RowRun(image, 100, 300, shape.box.right(), Qt::black));
  EXPECT_TRUE(drawing::ColumnRun(image, 300, 100, shape.box.bottom(), Qt::black));
  // The text covers part of the fill, so just a third of the box area is required to be yellow.
  EXPECT_GT(drawing::CountColor(image, shape.box, kYellow), shape.box.width() * shape.box.height() / 3);
  // The leader from the trace towards the box's centre.
  EXPECT_TRUE(Near(image, Nearest(x1), Nearest(y1), Qt::black, 0));
  const double cx = x1 + dx + tw / 2.0, cy = y1 + dy + th / 2.0;
  // A quarter of the way along, the leader is normally still clear of the box. One pixel of slack
  // allows for how the sloping line is rasterised.
  EXPECT_TRUE(Near(image, Nearest(x1 + (cx - x1) / 4), Nearest(y1 + (cy - y1) / 4), Qt::black));
}

TEST_F(Remarks, LevelRemarkBracketsTheSelectionAtTheClickX) {
  frmViewSignal* v = OpenAt(400, 60);
  SelectBegin = 1000;
  SelectEnd = 1200;
  // The answer is queued before AddRemark, because with a selection set AddRemark opens the modal
  // chooser and does not return until it is closed.
  dialogs::Script::PushModal(
      [](QDialog* d) { static_cast<frmViewSignalRemarkPaste*>(d)->cmdVolume->click(); });
  // The slot is filled with the other kind first, so the check below proves that AddRemark writes
  // the kind and does not rely on what was there.
  RemarkKind(1, 1) = kRemarkTime;
  v->AddRemark();
  ASSERT_EQ(RemarkCount(1), 1);
  EXPECT_EQ(RemarkKind(1, 1), kRemarkLevel);
  EXPECT_EQ(RemarkSample(1, 1, 1), 1000);
  EXPECT_EQ(RemarkSample(2, 1, 1), 1200);
  const RemarkView view = ViewOf(v);
  const QPointF a1 = RemarkAnchor(1, 1000, view), a2 = RemarkAnchor(1, 1200, view);
  RemarkShape shape;
  ASSERT_TRUE(RemarkShapeOf(1, 1, view, ReadRemarkSettings(), v->pctSignal->font(), shape));
  // The text is the absolute difference of the two levels, so it has no sign whichever end is
  // higher.
  EXPECT_EQ(shape.text, RemarkValueText(std::fabs(RemarkValue(1, 1000) - RemarkValue(1, 1200))));
  // The bar hangs on the first anchor plus the x offset. The two middle points of the four-point
  // line share this x and take their heights from the two anchors.
  const double xm = a1.x() + RemarkOffset(1, 1, 1);
  ASSERT_EQ(shape.line.size(), 4u);
  EXPECT_EQ(shape.line[1], QPoint(Nearest(xm), Nearest(a1.y())));
  EXPECT_EQ(shape.line[2], QPoint(Nearest(xm), Nearest(a2.y())));
  EXPECT_EQ(Nearest(xm), 400);
  EXPECT_EQ(shape.fill, 15);
  // The box centred on the bar's middle.
  EXPECT_NEAR((shape.box.top() + shape.box.bottom() + 1) / 2.0, (a1.y() + a2.y()) / 2, 1.0);
  const QImage image = Picture(v);
  // The vertical bar at the click's x, above the box.
  const int top = std::min(Nearest(a1.y()), Nearest(a2.y()));
  // The box must leave part of the bar free above it, otherwise the run checked next would be
  // empty and prove nothing.
  ASSERT_LT(top + 2, shape.box.top());
  EXPECT_TRUE(drawing::ColumnRun(image, 400, top + 1, shape.box.top() - 1, Qt::black));
}

TEST_F(Remarks, TimeRemarkBracketsTheSelectionAtTheClickHeight) {
  frmViewSignal* v = OpenAt(200, 40);
  SelectBegin = 1000;
  SelectEnd = 2500;
  dialogs::Script::PushModal([](QDialog* d) { static_cast<frmViewSignalRemarkPaste*>(d)->cmdTime->click(); });
  v->AddRemark();
  ASSERT_EQ(RemarkCount(1), 1);
  EXPECT_EQ(RemarkKind(1, 1), kRemarkTime);
  const RemarkView view = ViewOf(v);
  const QPointF a1 = RemarkAnchor(1, 1000, view), a2 = RemarkAnchor(1, 2500, view);
  RemarkShape shape;
  ASSERT_TRUE(RemarkShapeOf(1, 1, view, ReadRemarkSettings(), v->pctSignal->font(), shape));
  // 2500 - 1000 = 1500 frames, which is 1.5 s at 1000 frames a second.
  EXPECT_EQ(shape.text, QStringLiteral("0:00:01.500"));
  // Here the y offset counts, and from the first anchor alone: both ends of the bar lie at this
  // height, however far the second anchor is above or below it.
  const double ym = a1.y() + RemarkOffset(2, 1, 1);
  EXPECT_EQ(Nearest(ym), 40);
  EXPECT_EQ(shape.line[1], QPoint(Nearest(a1.x()), Nearest(ym)));
  EXPECT_EQ(shape.line[2], QPoint(Nearest(a2.x()), Nearest(ym)));
  EXPECT_EQ(shape.fill, 11);
  const QImage image = Picture(v);
  EXPECT_GT(drawing::CountColor(image, shape.box, kCyan), 20);
  // The horizontal bar at the click's height, left of the box.
  ASSERT_LT(Nearest(a1.x()) + 2, shape.box.left());
  EXPECT_TRUE(drawing::RowRun(image, 40, Nearest(a1.x()) + 1, shape.box.left() - 1, Qt::black));
}

TEST_F(Remarks, ClosingTheChooserAddsNothing) {
  frmViewSignal* v = OpenAt(200, 40);
  SelectBegin = 1000;
  SelectEnd = 1200;
  // Recognisable values in the next free slot. Cancelling must leave the slot itself untouched,
  // not just the count.
  RemarkKind(1, 1) = kRemarkTime;
  RemarkSample(1, 1, 1) = 4242;
  dialogs::Script::PushModal([](QDialog* d) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &esc);
  });
  v->AddRemark();
  // The second way out: closing the window must act like Escape.
  dialogs::Script::PushModal([](QDialog* d) { d->close(); });
  v->AddRemark();
  EXPECT_EQ(RemarkCount(1), 0);
  EXPECT_EQ(RemarkKind(1, 1), kRemarkTime);
  EXPECT_EQ(RemarkSample(1, 1, 1), 4242);
  EXPECT_FALSE(Enabled(mnuSignalRemarkClear));
  EXPECT_FALSE(frmViewSignalRemarkPaste::IsLoaded());
  // The chooser's own look: "Время" is the default button.
  dialogs::Script::PushModal([](QDialog* d) {
    auto* c = static_cast<frmViewSignalRemarkPaste*>(d);
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Выноска"));
    EXPECT_TRUE(c->cmdTime->isDefault());
    EXPECT_EQ(c->cmdVolume->text(), QStringLiteral("Уровень"));
    EXPECT_EQ(c->cmdTime->text(), QStringLiteral("Время"));
    EXPECT_LT(c->cmdVolume->y(), c->cmdTime->y());
    d->reject();
  });
  v->AddRemark();
}

TEST_F(Remarks, TheHundredAndFirstIsIgnored) {
  frmViewSignal* v = OpenAt(300, 100);
  for (int i = 0; i < 100; ++i) v->AddRemark();
  EXPECT_EQ(RemarkCount(1), 100);
  // A marker in the last slot shows that a further remark is dropped and does not overwrite the
  // hundredth.
  RemarkSample(1, 1, 100) = 77;
  v->AddRemark();
  EXPECT_EQ(RemarkCount(1), 100);
  EXPECT_EQ(RemarkSample(1, 1, 100), 77);
}

TEST_F(Remarks, TheMenuItemsReachTheOpenView) {
  frmViewSignal* v = OpenAt(300, 100);
  // This call also refreshes the state of the "add" item, so it is needed before each check of
  // Enabled, and again after the cursor mode changes.
  v->OutInfoToStatusBar();
  EXPECT_TRUE(Enabled(mnuSignalRemarkAdd));
  Trigger(mnuSignalRemarkAdd);
  EXPECT_EQ(RemarkCount(1), 1);
  Trigger(mnuSignalRemarkClear);
  EXPECT_EQ(RemarkCount(1), 0);
  // The free cursor has no "Вставить".
  SetRadio(mnuSignalCursor, 0);
  v->OutInfoToStatusBar();
  EXPECT_FALSE(Enabled(mnuSignalRemarkAdd));
}

// ---- Drawing and removing -----------------------------------------------------------------------

TEST_F(Remarks, OnTheScreenARemarkStandsOverTheSelectionBand) {
  frmViewSignal* v = OpenAt(300, 100);
  v->AddRemark();
  RemarkShape shape;
  ASSERT_TRUE(RemarkShapeOf(1, 1, ViewOf(v), ReadRemarkSettings(), v->pctSignal->font(), shape));
  const QImage buffer = Picture(v);
  // The band reaches 20 columns past the box on both sides, so the point sampled 10 columns to its
  // left lies inside the band but outside the box. The band is drawn on the widget, which is why
  // the grab is compared with the buffer taken earlier.
  v->pctSignal->SetBand(true, signalgeo::BandColumns{shape.box.left() - 20, shape.box.right() + 20});
  const QImage shown = v->pctSignal->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The box keeps its fill; beside it the band inverts the picture.
  const QRect inner = shape.box.adjusted(2, 2, -2, -2);
  EXPECT_EQ(drawing::CountColor(shown, inner, kYellow), drawing::CountColor(buffer, inner, kYellow));
  const QPoint beside(shape.box.left() - 10, shape.box.bottom() + 30);
  // The XOR flips the red, green and blue bits and leaves the top byte alone, which is 0xFF in
  // both RGB32 images.
  EXPECT_EQ(shown.pixel(beside), buffer.pixel(beside) ^ 0x00FFFFFFu);
}

TEST_F(Remarks, HiddenChannelsRemarksComeBackWhenShown) {
  // Set before adding, because a remark belongs to the channel that is active at that moment.
  ActiveChannel = 3;
  frmViewSignal* v = OpenAt(500, 300);
  v->AddRemark();
  ASSERT_EQ(RemarkCount(3), 1);
  EXPECT_GT(drawing::CountColor(Picture(v), v->pctSignal->rect(), kYellow), 30);
  ChannelActive(3) = 0;
  // The active channel is moved off the hidden one before the rebuild. The remark stays stored for
  // channel 3 and is merely not drawn until the channel is shown again.
  ActiveChannel = 1;
  v->BuildSignal();
  EXPECT_EQ(drawing::CountColor(Picture(v), v->pctSignal->rect(), kYellow), 0);
  ChannelActive(3) = 1;
  v->BuildSignal();
  EXPECT_GT(drawing::CountColor(Picture(v), v->pctSignal->rect(), kYellow), 30);
}

TEST_F(Remarks, RemoveTakesTheActiveChannelsOnly) {
  frmViewSignal* v = OpenAt(300, 100);
  RemarkCount(2) = 3;
  v->AddRemark();
  v->AddRemark();
  v->RemarkClear();
  EXPECT_EQ(RemarkCount(1), 0);
  EXPECT_EQ(RemarkCount(2), 3);
  // The item follows the active channel: it is disabled although channel 2 still has three
  // remarks.
  EXPECT_FALSE(Enabled(mnuSignalRemarkClear));
  frmViewSignal::RemarkClearAll();
  EXPECT_EQ(RemarkCount(2), 0);
}

TEST_F(Remarks, RemarkPastTheRecordInMemoryIsNeitherDrawnNorRead) {
  frmViewSignal* v = OpenAt(300, 100);
  const QImage plain = Picture(v);
  RemarkCount(1) = 2;
  RemarkSample(1, 1, 1) = RemarkSample(2, 1, 1) = 4097;  // a point past the 4096 frames
  RemarkSample(1, 1, 2) = 4000;                          // an interval ending past them
  RemarkSample(2, 1, 2) = 5000;
  RemarkShape shape;
  EXPECT_FALSE(RemarkShapeOf(1, 1, ViewOf(v), ReadRemarkSettings(), v->pctSignal->font(), shape));
  // One end past the record is enough to reject the whole interval, even though frame 4000 exists.
  EXPECT_FALSE(RemarkShapeOf(1, 2, ViewOf(v), ReadRemarkSettings(), v->pctSignal->font(), shape));
  v->BuildSignal();
  EXPECT_TRUE(drawing::ImagesEqual(Picture(v), plain));
}

TEST_F(Remarks, DrawnInTheStoredLook) {
  SaveSettingLong(kConfig, kRemarkBackColor1, 12);
  SaveSettingLong(kConfig, kRemarkLineColor, 9);
  frmViewSignal* v = OpenAt(300, 100);
  v->AddRemark();
  const QImage image = Picture(v);
  EXPECT_EQ(drawing::CountColor(image, image.rect(), kYellow), 0);
  EXPECT_GT(drawing::CountColor(image, image.rect(), QColor(255, 0, 0)), 30);
  // The box's top-left corner is at the pointer, so this pixel is border and shows the stored line
  // colour 9, blue.
  EXPECT_TRUE(drawing::ColorAt(image, 300, 100, QColor(0, 0, 255)));
}

// ---- The look dialog ------------------------------------------------------------------------------

class RemarkLook : public Remarks {
 protected:
  void TearDown() override {
    // Tests here may leave the dialog loaded. It is unloaded while the fixture's settings and
    // model are still up, so that the next test loads a fresh one.
    frmSetupRemarks::Unload();
    Remarks::TearDown();
  }
  static QString Stored(const QString& key) { return GetSetting(kConfig, key); }
  static QStringList AllStored() {
    // The order here must match the lists the tests compare with. A key that was never stored
    // reads as an empty string.
    return {Stored(kRemarkBackColor1), Stored(kRemarkBackColor2), Stored(kRemarkLineColor),
            Stored(kRemarkLineWidth), Stored(kRemarkFontSize)};
  }
};

TEST_F(RemarkLook, LoadsTheStoredLookClampedIntoTheSliders) {
  SaveSetting(kConfig, kRemarkLineWidth, QStringLiteral("9"));
  SaveSetting(kConfig, kRemarkBackColor2, QStringLiteral("0"));
  frmSetupRemarks* d = frmSetupRemarks::Load();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Настройка вида выносок"));
  EXPECT_EQ(d->SliderLineWidth->value(), 5);
  EXPECT_EQ(d->SliderBackColor2->value(), 1);
  // Nothing is stored under this key, so the slider shows the default.
  EXPECT_EQ(d->SliderBackColor1->value(), 14);
  EXPECT_EQ(d->SliderBackColor1->minimum(), 1);
  EXPECT_EQ(d->SliderLineColor->minimum(), 0);
  EXPECT_EQ(d->SliderFontSize->maximum(), 12);
  EXPECT_TRUE(d->cmdOK->isDefault());
}

TEST_F(RemarkLook, PreviewFollowsTheSliders) {
  frmSetupRemarks* d = frmSetupRemarks::Load();
  const QImage& preview = d->pctViewRemarks->Buffer();
  EXPECT_GT(drawing::CountColor(preview, preview.rect(), kYellow), 100);
  EXPECT_GT(drawing::CountColor(preview, preview.rect(), kCyan), 100);
  // Moving the slider alone repaints the preview; neither Apply nor OK is needed.
  d->SliderBackColor1->setValue(12);
  EXPECT_EQ(drawing::CountColor(d->pctViewRemarks->Buffer(), preview.rect(), kYellow), 0);
  EXPECT_GT(drawing::CountColor(d->pctViewRemarks->Buffer(), preview.rect(), QColor(255, 0, 0)), 100);
  // The bracket's left leg at W / 7 in the line colour.
  const int W = preview.width(), H = preview.height();
  // The leg runs from 3/4 to 9/10 of the height, with the end pixels left out. For H = 200 that is
  // rows 151 to 179.
  EXPECT_TRUE(drawing::ColumnRun(preview, Nearest(W / 7.0), Nearest(H - H / 4.0) + 1,
                                 Nearest(H - H / 10.0) - 1, Qt::black));
}

TEST_F(RemarkLook, CancelStoresNothing) {
  frmSetupRemarks* d = frmSetupRemarks::Load();
  d->SliderBackColor1->setValue(3);
  d->cmdReset_Click();
  d->cmdCancel_Click();
  EXPECT_EQ(d->result(), QDialog::Rejected);
  // Five empty strings mean that no key was written, neither by the slider nor by the reset.
  EXPECT_EQ(AllStored(), QStringList(5, QString()));
}

TEST_F(RemarkLook, ResetThenOkStoresTheFactoryLook) {
  // Each stored value differs from its default, so a field that the reset missed would show in the
  // last check.
  SaveSettingLong(kConfig, kRemarkBackColor1, 3);
  SaveSettingLong(kConfig, kRemarkBackColor2, 4);
  SaveSettingLong(kConfig, kRemarkLineColor, 5);
  SaveSettingLong(kConfig, kRemarkLineWidth, 2);
  SaveSettingLong(kConfig, kRemarkFontSize, 10);
  frmSetupRemarks* d = frmSetupRemarks::Load();
  EXPECT_EQ(d->SliderFontSize->value(), 10);
  d->cmdReset_Click();
  // The reset changes the controls alone; the store keeps the old look until OK.
  EXPECT_EQ(AllStored(), (QStringList{"3", "4", "5", "2", "10"}));
  d->cmdOK_Click();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(AllStored(), (QStringList{"14", "11", "0", "1", "8"}));
}

TEST_F(RemarkLook, ApplyStoresWithTheViewClosedAndRedrawsItWhenOpen) {
  ASSERT_FALSE(ViewSignalLoaded);
  frmSetupRemarks* d = frmSetupRemarks::Load();
  d->SliderLineWidth->setValue(3);
  d->cmdApply_Click();
  EXPECT_EQ(Stored(kRemarkLineWidth), QStringLiteral("3"));
  EXPECT_TRUE(frmSetupRemarks::IsLoaded());
  frmViewSignal* v = Open();
  const int passes = v->PassCount();
  d->SliderFontSize->setValue(11);
  d->cmdApply_Click();
  v->FlushPicture();
  // Apply asks for exactly one new pass, which runs at the flush. The count is taken after the
  // view is opened, so its first drawing is not included.
  EXPECT_EQ(v->PassCount(), passes + 1);
  EXPECT_EQ(Stored(kRemarkFontSize), QStringLiteral("11"));
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 0u);
}

TEST_F(RemarkLook, AStoreThatCannotBeWrittenShowsTheErrorAndKeepsTheDialog) {
  // The settings file's folder is a plain file: nothing can be written.
  QTemporaryDir dir;
  // A path that goes through a plain file cannot be created as a folder, so the write fails
  // whatever rights the user has.
  QFile blocker(dir.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QByteArray previous = qgetenv("KELVORA_SETTINGS");
  qputenv("KELVORA_SETTINGS", dir.filePath(QStringLiteral("blocker/Kelvora.ini")).toLocal8Bit());
  frmSetupRemarks* d = frmSetupRemarks::Load();
  d->cmdOK_Click();
  // Restored before the checks, because a failing ASSERT leaves the test at once and would let
  // later tests use the unwritable path.
  qputenv("KELVORA_SETTINGS", previous);
  EXPECT_NE(d->result(), QDialog::Accepted);
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  const dialogs::Shown& box = dialogs::Script::ShownDialogs().front();
  EXPECT_EQ(box.icon(), vbCritical);
  EXPECT_EQ(box.title, QStringLiteral("Настройка выносок"));
  EXPECT_TRUE(box.text.startsWith(QStringLiteral("Ошибка настройки выносок: "))) << box.text.toStdString();
}

TEST_F(RemarkLook, TheMenuItemShowsItModally) {
  dialogs::Script::PushModal([](QDialog* d) {
    auto* dialog = static_cast<frmSetupRemarks*>(d);
    dialog->SliderLineColor->setValue(12);
    dialog->cmdOK->click();
  });
  // Returns once the queued step has clicked OK, so the store can be checked straight away.
  Trigger(mnuSignalRemarkSetup);
  EXPECT_EQ(Stored(kRemarkLineColor), QStringLiteral("12"));
  EXPECT_FALSE(frmSetupRemarks::IsLoaded());
  EXPECT_EQ(dialogs::Script::Unanswered(), 0);
}

TEST_F(RemarkLook, Screenshot) {
  frmSetupRemarks* d = frmSetupRemarks::Load();
  d->show();
  EXPECT_FALSE(drawing::SaveScreenshot(d, QStringLiteral("frmSetupRemarks")).isEmpty());
}

TEST_F(Remarks, ScreenshotOfAllThreeKinds) {
  frmViewSignal* v = OpenAt(140, 60);
  // Added before the selection is set, so this one is a point remark; the two after it go through
  // the chooser.
  v->AddRemark();
  SelectBegin = 1000;
  SelectEnd = 1300;
  v->pctSignal_MouseMove(0, 0, 330, 80);
  dialogs::Script::PushModal(
      [](QDialog* d) { static_cast<frmViewSignalRemarkPaste*>(d)->cmdVolume->click(); });
  v->AddRemark();
  v->pctSignal_MouseMove(0, 0, 260, 400);
  dialogs::Script::PushModal([](QDialog* d) { static_cast<frmViewSignalRemarkPaste*>(d)->cmdTime->click(); });
  v->AddRemark();
  v->FlushPicture();
  EXPECT_FALSE(drawing::SaveScreenshot(v, QStringLiteral("frmViewSignal_remarks")).isEmpty());
  frmViewSignalRemarkPaste* chooser = frmViewSignalRemarkPaste::Load();
  chooser->show();
  EXPECT_FALSE(drawing::SaveScreenshot(chooser, QStringLiteral("frmViewSignalRemarkPaste")).isEmpty());
  // Loaded directly and not run modally, so nothing else closes it, and this fixture has no
  // TearDown of its own to do so.
  frmViewSignalRemarkPaste::Unload();
}

}  // namespace
