// The copy canvas and its product stamp.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include "support/DrawingKit.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"

TEST(CopyCanvas, StampIsRightAlignedOnTheTopEdge) {
  EXPECT_EQ(frmCopy::ProductStamp(), QStringLiteral("Kelvora v1.20.674"));
  frmCopy* c = frmCopy::Load();
  c->pctCopy->setFont(drawing::PinnedFont());
  const int w = QFontMetrics(c->pctCopy->font()).horizontalAdvance(frmCopy::ProductStamp());

  // Wide: the text's right end touches the right edge; the rest stays white.
  c->SetCanvasSize(w + 100, 40);
  c->OutNameProductOfCopy();
  const QImage wide = c->Picture();
  int leftmost = wide.width(), rightmost = -1, lowest = -1;
  for (int y = 0; y < wide.height(); ++y)
    for (int x = 0; x < wide.width(); ++x)
      if (wide.pixel(x, y) != qRgb(255, 255, 255)) {
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
        lowest = std::max(lowest, y);
      }
  EXPECT_GE(leftmost, 100);
  EXPECT_GE(rightmost, wide.width() - 4);  // the last glyph ends at the edge (its side bearing aside)
  EXPECT_LT(lowest, QFontMetrics(c->pctCopy->font()).height());

  // Narrower than the stamp: it starts at x = 0 and is cut on the right.
  c->SetCanvasSize(w / 2, 40);
  c->OutNameProductOfCopy();
  const QImage narrow = c->Picture();
  int first = -1;
  for (int x = 0; x < narrow.width() && first < 0; ++x)
    for (int y = 0; y < narrow.height(); ++y)
      if (narrow.pixel(x, y) != qRgb(255, 255, 255)) {
        first = x;
        break;
      }
  EXPECT_GE(first, 0);
  EXPECT_LE(first, 2);  // "K" begins at the left edge
  frmCopy::Unload();
}
