// The drawing test kit: a pinned font, pixel assertions on QImage and
// screenshots of windows for a person to look at.
//
//   QImage img = ...;                                   // rendered at a fixed size
//   EXPECT_TRUE(drawing::ColorAt(img, 10, 20, Qt::red));
//   EXPECT_TRUE(drawing::RowRun(img, 20, 10, 90, Qt::red));   // x 10..90 of row 20
//   EXPECT_EQ(drawing::CountColor(img, img.rect(), Qt::red), 81);
//   EXPECT_TRUE(drawing::ImagesEqual(after, before));
//   drawing::SaveScreenshot(window, "frmViewSignal");   // look at it
//
// Colours are compared by red, green and blue; alpha is not looked at, so
// RGB32 and ARGB32 images of the same picture compare equal. Expected
// colours may be given as QColor, Qt::GlobalColor or QRgb.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

namespace drawing {

// ---- Pinned font ----
// The pixel size of the pinned font unless another is asked for.
constexpr int kFontPixels = 12;
// DejaVu Sans (package fonts-dejavu-core) at a pixel size, without hinting
// or antialiasing, so text lays out the same on every machine and every text
// pixel has the exact pen colour. When the font file is missing the calling
// test fails with a message naming the file and the package.
QFont PinnedFont(int pixelSize = kFontPixels);
// Makes the pinned font the application's font (window screenshots).
void UsePinnedFont();

// ---- Pixel assertions ----
// "#rrggbb" of a colour (messages).
QString ColorName(QRgb color);
// The pixel at (x, y) has the colour.
::testing::AssertionResult ColorAt(const QImage& image, int x, int y, const QColor& color);
// Every pixel of row y from x0 to x1 (inclusive, either order) has the colour.
::testing::AssertionResult RowRun(const QImage& image, int y, int x0, int x1, const QColor& color);
// Every pixel of column x from y0 to y1 (inclusive, either order) has the colour.
::testing::AssertionResult ColumnRun(const QImage& image, int x, int y0, int y1, const QColor& color);
// The number of pixels of the colour inside rect (clipped to the image).
int CountColor(const QImage& image, const QRect& rect, const QColor& color);
// The first x of row y (first y of column x) with the colour; -1 when none.
int FirstInRow(const QImage& image, int y, const QColor& color);
int FirstInColumn(const QImage& image, int x, const QColor& color);
// Same size and every pixel of the same colour; otherwise the message gives
// the first differing pixel (row by row) and how many differ.
::testing::AssertionResult ImagesEqual(const QImage& actual, const QImage& expected);

// ---- Screenshots ----
// The folder screenshots go to: $KELVORA_SCREENSHOT_DIR (created when
// missing; set it to keep them), or a temporary folder of the test
// process's own, removed when it ends.
QString ScreenshotDir();
// Renders the widget (it need not be shown; offscreen is fine) to
// <ScreenshotDir>/<name>.png, prints the path and returns it. A failure to
// write fails the calling test and returns an empty string.
QString SaveScreenshot(QWidget* widget, const QString& name);
QString SaveScreenshot(const QImage& image, const QString& name);

}  // namespace drawing
