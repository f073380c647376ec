// The recording status window: its three texts, the bar's columns and
// colours (past 4 GiB too), the updates that are skipped, closing when the
// acquisition has stopped, and the place it keeps between openings.
#include <QLabel>
#include <QLocale>

#include "acq_fixture.h"
#include "core/PictureBox.h"
#include "model/base/modClock.h"
#include "model/modFormat.h"
#include "support/DrawingKit.h"

using namespace acqfixture;

namespace {

// Drives the recording status window and reads the outcome back from its labels, its settings and
// the pixels of its bar. The text helpers are called as plain static functions, while the bar and
// the update go through ShowFigures and Timer1_Timer on a window that Show has opened. The update
// test supplies the clock and the free space itself and calls the timer handler by hand. The
// default locale and the saved position outlive a test, so SetUp deletes the position and TearDown
// puts the locale back.
class StatusWindow : public AcquisitionTest {
 protected:
  void SetUp() override {
    AcquisitionTest::SetUp();
    drawing::UsePinnedFont();
    DeleteSetting(QStringLiteral("Config"), QStringLiteral("ViewStatusFileRecordX"));
    DeleteSetting(QStringLiteral("Config"), QStringLiteral("ViewStatusFileRecordY"));
  }
  void TearDown() override {
    // The default locale belongs to the whole process, so the Russian one set in a test would
    // otherwise carry over into later tests.
    QLocale::setDefault(QLocale::c());
    AcquisitionTest::TearDown();
  }
  // Reads the bar's own buffer instead of a screen grab, so x and row are plain pixel positions
  // inside the picture box.
  static QRgb BarPixel(frmStatusFileRecord* w, int x, int row) {
    return w->pctProgress->Buffer().pixel(x, row);
  }
};

constexpr double kMiB = 1048576.0;
constexpr double kGiB = 1073741824.0;

TEST_F(StatusWindow, Texts) {
  struct Case {
    double bytes;
    const char* text;
  };
  // The larger unit is rounded to the nearest whole number: 23100 + 196608 = 219708 bytes is
  // 214.56 KiB and shows as 215, while 1500 bytes is 1.46 KiB and shows as 1. The brackets keep
  // the exact count.
  for (const Case& c : {Case{512, "Длина файла данных: 512 байт (512 байт)"},
                        Case{1500, "Длина файла данных: 1 Кб (1 500 байт)"},
                        Case{23100 + 3 * 65536.0, "Длина файла данных: 215 Кб (219 708 байт)"},
                        Case{5 * kGiB + 123, "Длина файла данных: 5 Гб (5 368 709 243 байт)"}})
    EXPECT_EQ(frmStatusFileRecord::InfoText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
  // 3725 s = 1 * 3600 + 2 * 60 + 5.
  EXPECT_EQ(frmStatusFileRecord::TimeText(3725), QStringLiteral("Продолжительность: 01:02:05"));
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  EXPECT_EQ(frmStatusFileRecord::FreeSpaceText(10), QStringLiteral("Занимаемое место на диске: 10,00%"));
}

TEST_F(StatusWindow, BarShowsTheShareOfTheFreeSpace) {
  frmStatusFileRecord* w = frmStatusFileRecord::Show();
  const int width = w->pctProgress->width();
  // The column sums below divide the width by 10 and 100, so a very narrow bar would make
  // neighbouring cases fall on the same columns.
  ASSERT_GT(width, 100);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  struct Case {
    double bytes, free;
    int columns;
    frmStatusFileRecord::BarKind kind;
    const char* share;
  };
  using K = frmStatusFileRecord::BarKind;
  // 89 and 90 percent sit on either side of the colour change: 90 itself already counts as Full.
  // The columns use whole-number division, so a width of 205 at 10 percent gives 20 columns.
  const Case cases[] = {
      {10 * kMiB, 100 * kMiB, width / 10, K::Normal, "10,00%"},
      {89 * kMiB, 100 * kMiB, width * 89 / 100, K::Normal, "89,00%"},
      {90 * kMiB, 100 * kMiB, width * 90 / 100, K::Full, "90,00%"},
      // Past 4 GiB: 4.5 GiB of 5 GiB free.
      {4.5 * kGiB, 5 * kGiB, width * 9 / 10, K::Full, "90,00%"},
      // A file as large as the space left fills the bar, and no more.
      {6 * kGiB, 5 * kGiB, width, K::Full, "120,00%"},
  };
  for (const Case& c : cases) {
    w->ShowFigures(c.bytes, c.free, 0);
    EXPECT_EQ(w->lblFreeSpase->text(),
              QStringLiteral("Занимаемое место на диске: ") + QString::fromUtf8(c.share));
    // The colour depends on the row as well as the kind, so six rows are compared one by one.
    for (int row = 0; row < 6; ++row) {
      const QRgb on = frmStatusFileRecord::BarColor(c.kind, row).rgb();
      const QRgb off = frmStatusFileRecord::BarColor(K::Empty, row).rgb();
      EXPECT_EQ(BarPixel(w, 0, row), on) << c.bytes << " row " << row;
      // The last filled column and the first empty one pin the edge exactly: with 20 columns,
      // column 19 is lit and column 20 is not.
      EXPECT_EQ(BarPixel(w, c.columns - 1, row), on) << c.bytes << " row " << row;
      // A full bar has no empty column, and index width would lie beyond its last pixel.
      if (c.columns < width) {
        EXPECT_EQ(BarPixel(w, c.columns, row), off) << c.bytes << " row " << row;
      }
    }
  }
  // The table's colours, top row and bottom row.
  EXPECT_EQ(frmStatusFileRecord::BarColor(K::Empty, 0), QColor(43, 43, 43));
  EXPECT_EQ(frmStatusFileRecord::BarColor(K::Normal, 0), QColor(135, 202, 254));
  EXPECT_EQ(frmStatusFileRecord::BarColor(K::Full, 5), QColor(102, 51, 51));
  // Shorter again (more room freed): the bar follows.
  w->ShowFigures(10 * kMiB, 100 * kMiB, 0);
  // The 120 percent case lit this column, so it is dark again only if the redraw also clears what
  // the longer bar left.
  EXPECT_EQ(BarPixel(w, width / 10, 0), frmStatusFileRecord::BarColor(K::Empty, 0).rgb());

  w->ShowFigures(10 * kMiB, 100 * kMiB, 3725);
  drawing::SaveScreenshot(w, QStringLiteral("frmStatusFileRecord"));
}

TEST_F(StatusWindow, UpdateSkippedWithoutFreeSpaceAndClosedAfterTheStop) {
  const QDateTime now(QDate(2026, 2, 3), QTime(11, 2, 5));
  ScopedClock clock([&] { return now; });
  // From 10:00:00 to the fixed 11:02:05 is 3725 s, the 01:02:05 expected further down.
  RecordDateTime = DayCountOf(QDateTime(QDate(2026, 2, 3), QTime(10, 0, 0)));
  SetChecked(mnuFileRecord, true);
  frmStatusFileRecord* w = frmStatusFileRecord::Show();
  const QString before = w->txtTimeRecord->text();
  // Both a negative and a zero figure must leave the duration text as Show left it, even though
  // the clock gives a valid duration.
  for (const double free : {-1.0, 0.0}) {
    SetFreeSpaceProvider([free](const QString&) { return free; });
    w->Timer1_Timer();
    EXPECT_EQ(w->txtTimeRecord->text(), before) << free;
  }
  EXPECT_EQ(BarPixel(w, 0, 0), frmStatusFileRecord::BarColor(frmStatusFileRecord::BarKind::Empty, 0).rgb());
  QString asked;
  SetFreeSpaceProvider([&](const QString& path) {
    asked = path;
    return 100 * kMiB;
  });
  w->Timer1_Timer();
  EXPECT_EQ(asked, dir.path());
  EXPECT_EQ(FreeDiskBytes, 100 * kMiB);
  EXPECT_EQ(w->txtTimeRecord->text(), QStringLiteral("Продолжительность: 01:02:05"));
  EXPECT_TRUE(StatusFileRecordLoaded);
  // The window closes on the first tick that finds the menu item unchecked. The free space is
  // still positive here, so the stop alone accounts for it.
  SetChecked(mnuFileRecord, false);
  w->Timer1_Timer();
  EXPECT_FALSE(StatusFileRecordLoaded);
}

TEST_F(StatusWindow, KeepsItsPlaceInTwips) {
  frmStatusFileRecord* w = frmStatusFileRecord::Show();
  // At 15 twips to the pixel, 100 and 80 pixels are stored as 1500 and 1200.
  w->move(100, 80);
  frmStatusFileRecord::Unload();
  FlushDeletes();
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("ViewStatusFileRecordX")),
            QStringLiteral("1500"));
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("ViewStatusFileRecordY")),
            QStringLiteral("1200"));
  w = frmStatusFileRecord::Show();
  EXPECT_EQ(w->pos(), QPoint(100, 80));
  frmStatusFileRecord::Unload();
  FlushDeletes();
  // A place off the screen is not taken.
  SaveSetting(QStringLiteral("Config"), QStringLiteral("ViewStatusFileRecordX"), QStringLiteral("900000"));
  w = frmStatusFileRecord::Show();
  // 900000 twips / 15 = 60000 pixels, where the window would stand if the stored value were used
  // unchecked.
  EXPECT_NE(w->pos().x(), 60000);
}

TEST_F(StatusWindow, RoundedAndFrameless) {
  frmStatusFileRecord* w = frmStatusFileRecord::Show();
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  // A widget without a mask returns an empty region, which would also pass the corner check below,
  // so the mask must first be shown to exist.
  EXPECT_FALSE(w->mask().isEmpty());
  EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));  // the corner is cut off
  EXPECT_TRUE(w->mask().contains(QPoint(w->width() / 2, w->height() / 2)));
  // The close picture unloads it.
  w->imgClose_Click();
  EXPECT_FALSE(StatusFileRecordLoaded);
}

}  // namespace
