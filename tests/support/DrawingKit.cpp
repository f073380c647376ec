/*
 * Gives drawing tests a fixed font, colour checks on the pixels of a QImage, and PNG files of what
 * was drawn. The colour checks all compare through SameColor, and those that return an
 * AssertionResult put the offending pixel or size in the failure message. RowRun and ColumnRun
 * share one walk, and the widget form of SaveScreenshot ends in the image form. The font family
 * and the temporary screenshot folder are made on first use and then kept for the process.
 */
#include "support/DrawingKit.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFontDatabase>
#include <QLayout>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <cstdio>

namespace drawing {

namespace {

constexpr char kFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The family of the pinned font, registered once; empty when the file is
// missing or unreadable.
QString PinnedFamily() {
  // Runs once, on the first call; a failed registration is remembered too, so later calls return
  // empty without trying again.
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
  }();
  return family;
}

bool SameColor(QRgb a, QRgb b) { return (a & 0xFFFFFFu) == (b & 0xFFFFFFu); }

QString Describe(const QImage& image) {
  return QStringLiteral("%1x%2 image").arg(image.width()).arg(image.height());
}

::testing::AssertionResult Outside(const QImage& image, int x, int y) {
  return ::testing::AssertionFailure()
         << "pixel (" << x << ", " << y << ") lies outside the " << Describe(image).toStdString();
}

// The pixels from `from` to `to` (inclusive) along one axis all have the colour.
::testing::AssertionResult Run(const QImage& image, QPoint from, QPoint to, const QColor& color) {
  // Each part of the step is the sign of the difference: (90, 20) to (10, 20) steps by (-1, 0).
  // Both ends must share a row or a column, else the walk could pass `to` without meeting it.
  const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
  const QRgb want = color.rgb();
  for (QPoint p = from;; p += step) {
    if (!image.valid(p)) return Outside(image, p.x(), p.y());
    const QRgb got = image.pixel(p);
    if (!SameColor(got, want)) {
      return ::testing::AssertionFailure()
             << "run (" << from.x() << ", " << from.y() << ")..(" << to.x() << ", " << to.y()
             << ") should be " << ColorName(want).toStdString() << "; pixel (" << p.x() << ", " << p.y()
             << ") is " << ColorName(got).toStdString();
    }
    // Tested after the colour check, so the end pixel is checked too, and a run of one pixel,
    // whose step is (0, 0), ends at once.
    if (p == to) break;
  }
  return ::testing::AssertionSuccess();
}

// Letters, digits, '-', '_' and '.' pass; anything else becomes '_', so a
// name cannot leave the screenshot folder.
QString SafeFileName(const QString& name) {
  QString safe;
  for (const QChar c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                    c == u'-' || c == u'_' || c == u'.';
    // "../a" becomes ".._a" here, and the loop below turns the leading dot into '_', giving
    // "_._a".
    safe += ok ? c : QChar(u'_');
  }
  while (safe.startsWith(u'.')) safe[0] = u'_';
  return safe.isEmpty() ? QStringLiteral("screenshot") : safe;
}

}  // namespace

QFont PinnedFont(int pixelSize) {
  const QString family = PinnedFamily();
  if (family.isEmpty()) {
    // Not fatal: the calling test is marked failed but goes on with the default font.
    ADD_FAILURE() << "the pinned test font " << kFontFile
                  << " is missing or unreadable; install the Debian package fonts-dejavu-core "
                     "(scripts/setup.sh)";
    return QFont();
  }
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
  return font;
}

void UsePinnedFont() { QApplication::setFont(PinnedFont()); }

QString ColorName(QRgb color) { return QColor(color).name(QColor::HexRgb); }

::testing::AssertionResult ColorAt(const QImage& image, int x, int y, const QColor& color) {
  if (!image.valid(x, y)) return Outside(image, x, y);
  const QRgb got = image.pixel(x, y);
  if (SameColor(got, color.rgb())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel (" << x << ", " << y << ") is " << ColorName(got).toStdString() << ", expected "
         << ColorName(color.rgb()).toStdString();
}

::testing::AssertionResult RowRun(const QImage& image, int y, int x0, int x1, const QColor& color) {
  return Run(image, QPoint(x0, y), QPoint(x1, y), color);
}

::testing::AssertionResult ColumnRun(const QImage& image, int x, int y0, int y1, const QColor& color) {
  return Run(image, QPoint(x, y0), QPoint(x, y1), color);
}

int CountColor(const QImage& image, const QRect& rect, const QColor& color) {
  // QRect's bottom and right are inclusive, hence the <= below. A rect wholly outside the image
  // gives an empty area whose bottom is top - 1, so the loops do not run and the count is 0.
  const QRect area = rect & image.rect();
  const QRgb want = color.rgb();
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += SameColor(image.pixel(x, y), want);
  }
  return count;
}

int FirstInRow(const QImage& image, int y, const QColor& color) {
  // A row outside the image answers -1, the same as a row without the colour.
  if (y < 0 || y >= image.height()) return -1;
  for (int x = 0; x < image.width(); ++x) {
    if (SameColor(image.pixel(x, y), color.rgb())) return x;
  }
  return -1;
}

int FirstInColumn(const QImage& image, int x, const QColor& color) {
  if (x < 0 || x >= image.width()) return -1;
  for (int y = 0; y < image.height(); ++y) {
    if (SameColor(image.pixel(x, y), color.rgb())) return y;
  }
  return -1;
}

::testing::AssertionResult ImagesEqual(const QImage& actual, const QImage& expected) {
  // Sizes are settled first because the loops read both images at the same coordinates. Two null
  // images count as equal.
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << "the images differ in size: " << Describe(actual).toStdString()
                                         << ", expected " << Describe(expected).toStdString();
  }
  QPoint first(-1, -1);
  QRgb firstGot = 0, firstWant = 0;
  long long differing = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb got = actual.pixel(x, y);
      const QRgb want = expected.pixel(x, y);
      if (SameColor(got, want)) continue;
      // The old count is tested, so only the first differing pixel is kept while the count goes
      // on.
      if (differing++ == 0) {
        first = QPoint(x, y);
        firstGot = got;
        firstWant = want;
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixel(s) differ; the first is (" << first.x() << ", " << first.y()
         << "): " << ColorName(firstGot).toStdString() << ", expected " << ColorName(firstWant).toStdString();
}

QString ScreenshotDir() {
  // Read on every call, so a change of the variable takes effect at the next screenshot; the
  // temporary folder, once made, stays the same.
  const QString named = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
  if (named.isEmpty()) {
    // The run's own, shared with no other run or user.
    static const QTemporaryDir own(QDir::temp().filePath(QStringLiteral("kelvora-screenshots-XXXXXX")));
    return own.path();
  }
  QDir().mkpath(named);
  return named;
}

QString SaveScreenshot(QWidget* widget, const QString& name) {
  if (!widget) {
    ADD_FAILURE() << "no widget to take a screenshot of";
    return QString();
  }
  // A widget never shown may still await its style and layout; both are applied before the grab.
  widget->ensurePolished();
  if (widget->layout()) widget->layout()->activate();
  return SaveScreenshot(widget->grab().toImage(), name);
}

QString SaveScreenshot(const QImage& image, const QString& name) {
  const QString path = QDir(ScreenshotDir()).filePath(SafeFileName(name) + QStringLiteral(".png"));
  if (image.isNull() || !image.save(path, "PNG")) {
    ADD_FAILURE() << "could not write the screenshot " << path.toStdString();
    return QString();
  }
  std::printf("[ screenshot ] %s\n", qPrintable(QDir::toNativeSeparators(path)));
  // Flushed so the path appears in place among the test output even when stdout is a pipe.
  std::fflush(stdout);
  return path;
}

}  // namespace drawing
