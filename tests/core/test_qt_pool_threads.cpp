// Qt's pooled threads that the program's painting wakes.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPen>

#include "model/base/QtPoolThreads.h"

namespace {

// The threads of this process that Qt's global pool has made.
int PooledThreads() {
  int n = 0;
  for (const QString& tid :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)") ++n;
  }
  return n;
}

// Tall translucent lines, as the style draws its outlines and scroll bars:
// the raster engine hands each line's blending to Qt's pool in segments.
// With the pool kept to one thread, however many hand-overs a picture
// makes, one pooled thread takes them all; the picture is the same.
TEST(QtPoolThreads, TallTranslucentLinesWakeOnePooledThread) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer's set-up makes every pooled thread at the start";
#endif
  ASSERT_EQ(PooledThreads(), 0);
  KeepQtPoolToOneThread();
  QImage image(200, 600, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setPen(QPen(QColor(0, 0, 0, 128), 1));
    for (int i = 0; i < 20; ++i) p.drawLine(10 * i, 0, 10 * i, 599);
  }
  EXPECT_LE(PooledThreads(), 1);
  // Black at half opacity over white: 255 - 128 * 255 / 255 = 127, within
  // the raster engine's rounding; between the lines, white.
  for (int y : {0, 97, 300, 599}) {
    EXPECT_NEAR(qRed(image.pixel(50, y)), 127, 1) << y;
    EXPECT_EQ(image.pixel(55, y), qRgb(255, 255, 255)) << y;
  }
}

}  // namespace
