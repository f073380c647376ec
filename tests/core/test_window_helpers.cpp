// The shared window helpers: the numeric key filter, the unloading of the
// views, the background gradient, the copy header, dropped files, imported
// channel names and the data-folder check.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/BackgroundGradient.h"
#include "core/CopyHeader.h"
#include "core/DataFolder.h"
#include "core/DroppedFiles.h"
#include "core/FormHost.h"
#include "core/ImportedChannelName.h"
#include "core/LineEditInput.h"
#include "core/PictureBox.h"
#include "core/UnloadViewForms.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modTables.h"
#include "support/DrawingKit.h"

namespace {

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The order in which windows went out of sight.
std::vector<QString>& HiddenOrder() {
  static std::vector<QString> v;
  return v;
}

template <bool* Flag>
class frmFakeView : public QWidget, public SingleForm<frmFakeView<Flag>, Flag> {
  friend class SingleForm<frmFakeView<Flag>, Flag>;

 protected:
  void hideEvent(QHideEvent*) override { HiddenOrder().push_back(objectName()); }

 private:
  explicit frmFakeView(QWidget* owner) : QWidget(owner) {}
};

// A host that records the files the open dispatch is asked to open.
// The opens asked of the main window; a drop opens as File > "Открыть ..."
// does, in turns of the event loop.
class OpenRecorder : public MainHost {
 public:
  bool OpenFile(const QString& path) override {
    opened.push_back(QStringLiteral("whole: ") + path);
    return true;
  }
  bool OpenFileInTurns(const QString& path) override {
    opened.push_back(path);
    return true;
  }
  std::vector<QString> opened;
};

}  // namespace

// ---- Numeric fields ------------------------------------------------------------

TEST(KeyAsciiNumeric, TheEdgeCases) {
  QLineEdit box;
  struct Case {
    const char* text;
    int selStart, selLength;  // caret when selLength is 0
    char key;
    bool passes;
  } cases[] = {
      {"12", 2, 0, '5', true},   {"12", 2, 0, ',', true},  {"1,2", 3, 0, ',', false},
      {"1,2", 0, 3, ',', true},  {"12", 0, 0, '-', true},  {"12", 1, 0, '-', false},
      {"-12", 0, 0, '-', false}, {"-12", 0, 3, '-', true}, {"+12", 0, 0, '+', false},
      {"12", 0, 0, '+', true},   {"", 0, 0, ',', true},    {"", 0, 0, '-', true},
      {"12", 2, 0, '.', false},  {"12", 2, 0, ' ', false}, {"12", 2, 0, 'a', false},
      {"-1", 0, 1, '+', false},
  };
  for (const Case& c : cases) {
    box.setText(QString::fromLatin1(c.text));
    if (c.selLength > 0)
      box.setSelection(c.selStart, c.selLength);
    else
      box.setCursorPosition(c.selStart);
    const std::int16_t r = KeyAsciiNumeric(c.key, &box);
    EXPECT_EQ(r, c.passes ? c.key : 0) << c.text << " + '" << c.key << "' at " << c.selStart;
  }
  // Control codes pass, Escape does not; without a field only digits pass.
  for (int code : {8, 13, 3, 22, 24, 26}) EXPECT_EQ(KeyAsciiNumeric(code, &box), code);
  EXPECT_EQ(KeyAsciiNumeric(27, &box), 0);
  EXPECT_EQ(KeyAsciiNumeric('7', nullptr), '7');
  EXPECT_EQ(KeyAsciiNumeric(',', nullptr), 0);
  EXPECT_EQ(KeyAsciiNumeric('-', nullptr), 0);
}

TEST(KeyAsciiNumeric, AnInstalledFieldTakesOnlyANumber) {
  QLineEdit box;
  InstallKeyAsciiNumeric(&box);
  InstallKeyAsciiNumeric(&box);  // harmless twice
  QTest::keyClicks(&box, QStringLiteral("-12a.,5,+ 3"));
  // A letter of another alphabet.
  QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("б"));
  QCoreApplication::sendEvent(&box, &cyrillic);
  EXPECT_EQ(box.text(), QStringLiteral("-12,53"));
  // Editing keys and the Ctrl combinations reach the field.
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(box.text(), QStringLiteral("-12,5"));
  QTest::keyClick(&box, Qt::Key_Home);
  QTest::keyClick(&box, Qt::Key_Delete);
  EXPECT_EQ(box.text(), QStringLiteral("12,5"));
  QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&box, QStringLiteral(","));  // the whole text selected: a comma may replace it
  EXPECT_EQ(box.text(), QStringLiteral(","));
}

// ---- View windows ------------------------------------------------------------------

TEST(UnloadViewForms, UnloadsTheOpenViewsInTheirOrder) {
  UnloadViewForms();  // none open: nothing happens
  HiddenOrder().clear();
  auto* signal = frmFakeView<&ViewSignalLoaded>::Show();
  signal->setObjectName(QStringLiteral("signal"));
  auto* af = frmFakeView<&PluginAFLoaded>::Show();
  af->setObjectName(QStringLiteral("af"));
  auto* adc = frmFakeView<&ViewInfoADCLoaded>::Show();
  adc->setObjectName(QStringLiteral("adc"));
  EXPECT_TRUE(ViewSignalLoaded && PluginAFLoaded && ViewInfoADCLoaded);
  UnloadViewForms();
  EXPECT_FALSE(ViewSignalLoaded || PluginAFLoaded || ViewInfoADCLoaded);
  EXPECT_EQ(HiddenOrder(), (std::vector<QString>{"af", "signal", "adc"}));
  FlushDeletes();
}

// ---- Background gradient -------------------------------------------------------------

namespace {

class Gradient : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTables();
    saved_ = ColorBackKitSel;
    ColorBackKitSel = 5;
  }
  void TearDown() override {
    ColorBackKitSel = saved_;
    InitTables();
  }
  // Gradient 5 from (r, g, b) growing by (dr, dg, db) over the picture.
  static void Kit(int r, int g, int b, int dr, int dg, int db) {
    const int v[6] = {r, g, b, dr, dg, db};
    for (int k = 1; k <= 6; ++k) ColorBackKit(5, k) = v[k - 1];
  }
  static QImage Painted(int w, int h, int mode) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    PaintBackgroundGradient(img, mode);
    return img;
  }
  std::int32_t saved_ = 0;
};

}  // namespace

TEST_F(Gradient, BandsFromTopToBottom) {
  // Mode 1 on 100 rows: each row grows by the increments / 100 / 2.
  Kit(0, 0, 0, 200, 100, 0);
  const QImage img = Painted(100, 100, 1);
  EXPECT_TRUE(drawing::RowRun(img, 0, 0, 99, QColor(0, 0, 0)));
  EXPECT_TRUE(drawing::RowRun(img, 50, 0, 99, QColor(50, 25, 0)));
  EXPECT_TRUE(drawing::RowRun(img, 99, 0, 99, QColor(99, 50, 0)));  // 49.5 rounds to the even 50
  // Components above 255 are drawn as 255.
  Kit(250, 0, 0, 100, 0, 0);
  EXPECT_TRUE(drawing::RowRun(Painted(100, 100, 1), 20, 0, 99, QColor(255, 0, 0)));
}

TEST_F(Gradient, BandsMirroredAboutTheMiddle) {
  Kit(0, 0, 0, 200, 100, 0);
  const QImage img = Painted(100, 100, 0);
  EXPECT_TRUE(drawing::RowRun(img, 0, 0, 99, QColor(0, 0, 0)));
  EXPECT_TRUE(drawing::RowRun(img, 10, 0, 99, QColor(20, 10, 0)));
  EXPECT_TRUE(drawing::RowRun(img, 90, 0, 99, QColor(20, 10, 0)));
  EXPECT_TRUE(drawing::RowRun(img, 50, 0, 99, QColor(100, 50, 0)));
}

TEST_F(Gradient, ConcentricRectangles) {
  // Wider than high: increments / width, rectangle i from (i, 0.6 i).
  Kit(0, 0, 0, 200, 100, 0);
  const QImage img = Painted(100, 60, 2);
  EXPECT_TRUE(drawing::ColumnRun(img, 0, 0, 59, QColor(0, 0, 0)));
  EXPECT_TRUE(drawing::ColumnRun(img, 10, 6, 54, QColor(20, 10, 0)));
  EXPECT_TRUE(drawing::RowRun(img, 6, 10, 90, QColor(20, 10, 0)));
  EXPECT_TRUE(drawing::ColorAt(img, 50, 30, QColor(100, 50, 0)));
  // Higher than wide: the same turned.
  const QImage tall = Painted(60, 100, 2);
  EXPECT_TRUE(drawing::RowRun(tall, 10, 6, 54, QColor(20, 10, 0)));
  // Another mode draws nothing.
  EXPECT_EQ(drawing::CountColor(Painted(100, 60, 3), QRect(0, 0, 100, 60), Qt::magenta), 6000);
}

TEST_F(Gradient, EveryPixelFollowsItsBandOrRing) {
  // Steps that are exact in binary, so each colour has a closed form: in
  // band (ring) d the components are 10 + 2d, 20 + d / 2 (half to even)
  // and 200 - d. Every pixel is painted, in a picture of any pixel format.
  Kit(10, 20, 200, 200, 50, -100);
  struct Case {
    int mode, w, h;
    QImage::Format format;
  };
  const Case cases[] = {{0, 137, 100, QImage::Format_RGB32},
                        {0, 64, 100, QImage::Format_RGB888},
                        {1, 90, 50, QImage::Format_ARGB32_Premultiplied},
                        {1, 75, 50, QImage::Format_RGB888},
                        {2, 100, 100, QImage::Format_RGB32},
                        {2, 100, 100, QImage::Format_RGB888}};
  for (const Case& c : cases) {
    QImage img(c.w, c.h, c.format);
    img.fill(Qt::magenta);
    PaintBackgroundGradient(img, c.mode);
    int wrong = 0;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const int d = c.mode == 0   ? std::min(y, c.h - y)
                      : c.mode == 1 ? y
                                    : std::min({x, y, c.w - x, c.h - y});
        const QColor want(10 + 2 * d, static_cast<int>(std::nearbyint(20 + d * 0.5)), 200 - d);
        if (!drawing::ColorAt(img, x, y, want)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "mode " << c.mode << " " << c.w << "x" << c.h << " format " << c.format;
  }
}

TEST_F(Gradient, ThePictureKeepsItsGradientAndSmallOnesSaySo) {
  Kit(0, 0, 0, 200, 100, 0);
  PictureBox box;
  box.SetBackColor(Qt::white);
  box.resize(100, 100);
  DrawBackgroundGradient(&box, 1);
  EXPECT_FALSE(box.Background().isNull());
  EXPECT_TRUE(drawing::ColorAt(box.Buffer(), 5, 50, QColor(50, 25, 0)));
  // Drawn over and cleared: the gradient is back.
  box.Buffer().fill(Qt::red);
  box.Cls();
  EXPECT_TRUE(drawing::ColorAt(box.Buffer(), 5, 50, QColor(50, 25, 0)));

  // 50 pixels wide: no gradient, the notice at the top left.
  box.resize(50, 300);
  DrawBackgroundGradient(&box, 1);
  EXPECT_TRUE(box.Background().isNull());
  const int white = drawing::CountColor(box.Buffer(), box.Buffer().rect(), Qt::white);
  EXPECT_LT(white, 50 * 300);
  EXPECT_EQ(drawing::CountColor(box.Buffer(), QRect(0, 30, 50, 270), Qt::white), 50 * 270);

  // Background 0: only the picture goes, also on a small box.
  box.resize(100, 100);
  DrawBackgroundGradient(&box, 1);
  ColorBackKitSel = 0;
  box.resize(40, 40);
  DrawBackgroundGradient(&box, 1);
  EXPECT_TRUE(box.Background().isNull());
  EXPECT_EQ(drawing::CountColor(box.Buffer(), box.Buffer().rect(), Qt::white), 40 * 40);
}

TEST_F(Gradient, ABoxKeepsItsBandsUntilWhatTheyAreDrawnFromChanges) {
  // Each step: what changes before the view draws its background again,
  // and the bands it must show then (whatever the picture showed before).
  struct Step {
    const char* change;
    int w, h, mode;
    int kit[6];
    bool drawnAgain;
  };
  const Step steps[] = {
      {"first", 140, 101, 0, {0, 0, 0, 200, 100, 0}, true},
      {"nothing", 140, 101, 0, {0, 0, 0, 200, 100, 0}, false},
      {"height", 140, 100, 0, {0, 0, 0, 200, 100, 0}, true},
      {"width", 139, 100, 0, {0, 0, 0, 200, 100, 0}, true},
      {"start colour", 139, 100, 0, {10, 0, 0, 200, 100, 0}, true},
      {"increment", 139, 100, 0, {10, 0, 0, 200, 100, 2}, true},
      {"mode", 139, 100, 1, {10, 0, 0, 200, 100, 2}, true},
      {"nothing again", 139, 100, 1, {10, 0, 0, 200, 100, 2}, false},
  };
  PictureBox box;
  box.SetBackColor(Qt::white);
  qint64 shown = 0;
  for (const Step& st : steps) {
    Kit(st.kit[0], st.kit[1], st.kit[2], st.kit[3], st.kit[4], st.kit[5]);
    box.resize(st.w, st.h);
    box.Buffer().fill(Qt::red);  // what the picture showed
    DrawBackgroundGradient(&box, st.mode);
    EXPECT_EQ(box.Background().cacheKey() != shown, st.drawnAgain) << st.change;
    shown = box.Background().cacheKey();
    EXPECT_EQ(box.Buffer(), Painted(st.w, st.h, st.mode)) << st.change;
  }
  // A background taken away is drawn again.
  box.ClearBackground();
  DrawBackgroundGradient(&box, 1);
  EXPECT_EQ(box.Buffer(), Painted(139, 100, 1));
  // The rings still lie over what the picture shows.
  box.resize(120, 120);
  box.Buffer().fill(Qt::red);
  DrawBackgroundGradient(&box, 2);
  EXPECT_EQ(box.Buffer(), Painted(120, 120, 2));
}

TEST_F(Gradient, AViewOpenedAgainTakesTheBandsPaintedForItsSizeAndColours) {
  // Every open of a record lays its views out afresh: a new box at a size
  // and in colours a box had before shows the bands painted then; another
  // size, mode or colour gets bands of its own.
  Kit(0, 0, 0, 200, 100, 0);
  PictureBox first;
  first.resize(150, 90);
  DrawBackgroundGradient(&first, 0);
  struct Case {
    const char* what;
    int w, h, mode, start;
    bool shared;
  };
  const Case cases[] = {{"the same", 150, 90, 0, 0, true},
                        {"another height", 150, 91, 0, 0, false},
                        {"another mode", 150, 90, 1, 0, false},
                        {"another colour", 150, 90, 0, 30, false}};
  for (const Case& c : cases) {
    Kit(c.start, 0, 0, 200, 100, 0);
    PictureBox again;
    again.resize(c.w, c.h);
    again.Buffer().fill(Qt::red);
    DrawBackgroundGradient(&again, c.mode);
    EXPECT_EQ(again.Background().cacheKey() == first.Background().cacheKey(), c.shared) << c.what;
    EXPECT_EQ(again.Buffer(), Painted(c.w, c.h, c.mode)) << c.what;
  }
}

// ---- Copy header ------------------------------------------------------------------------

TEST(CopyHeader, TextsColoursAndHeight) {
  InitTables();
  Station = QStringLiteral("Северная ГЭС");
  Agregat = 2;
  Mode = QStringLiteral("Холостой ход");
  RotationText = QStringLiteral("125 об/мин");
  RecordDateTime = 45000.5;  // 15.03.2023 12:00:00
  ChannelActive.fill(0);
  const std::vector<CopyHeaderLine> none = CopyHeaderLines(QStringLiteral("Спектр"), QString());
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(none[0].text,
            QStringLiteral("Станция: Северная ГЭС     Гидроагрегат №2\r\nРежим: Холостой ход\r\n"
                           "Частота вращения: 125 об/мин\r\nДата и время: 15.03.2023 12:00:00\r\n"));
  EXPECT_EQ(none[0].color, QColor(Qt::black));
  EXPECT_EQ(none[1].text, QStringLiteral("\r\nПредставление: Спектр"));
  Agregat = 0;
  EXPECT_TRUE(
      CopyHeaderLines(QString(), QString())[0].text.startsWith(QStringLiteral("Станция: Северная ГЭС\r\n")));

  ChannelActive(3) = 1;
  ChannelActive(32) = 1;
  ChannelType(3) = 0;
  ChannelType(32) = 3;
  ChannelPlace(3) = QStringLiteral("ВГП");
  ChannelDirect(3) = QStringLiteral("ВБ");
  ChannelColor(3) = RGBColor(255, 0, 0);
  ChannelColor(32) = RGBColor(0, 0, 255);
  const std::vector<CopyHeaderLine> lines = CopyHeaderLines(QStringLiteral("Спектр"), QStringLiteral("x"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1].text, QStringLiteral("Канал №03     Тип измерения: ") + ChannelTypeNames(0) +
                               QStringLiteral("     Место: ВГП     Направление: ВБ"));
  EXPECT_EQ(lines[1].color, QColor(255, 0, 0));
  EXPECT_TRUE(
      lines[2].text.startsWith(QStringLiteral("Канал №32     Тип измерения: ") + ChannelTypeNames(3)));
  EXPECT_EQ(lines[2].color, QColor(0, 0, 255));
  EXPECT_EQ(lines[3].text, QStringLiteral("x"));
  EXPECT_EQ(lines[3].color, QColor(255, 0, 0));
  EXPECT_EQ(lines[4].color, QColor(0, 0, 255));

  // Printed: 5 + 1 + 1 + 1 + 1 + 2 lines, the channel lines in their colours.
  const QFont font = drawing::PinnedFont();
  const int step = QFontMetrics(font).lineSpacing();
  QImage img(600, 12 * step, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  EXPECT_EQ(PaintCopyHeader(p, font, lines), 11 * step);
  p.end();
  EXPECT_GT(drawing::CountColor(img, QRect(0, 5 * step, 600, step), QColor(255, 0, 0)), 20);
  EXPECT_GT(drawing::CountColor(img, QRect(0, 6 * step, 600, step), QColor(0, 0, 255)), 20);
  EXPECT_EQ(drawing::CountColor(img, QRect(0, 0, 600, 5 * step), QColor(255, 0, 0)), 0);

  // On the copy canvas: the view's width, at least the header's height.
  PictureBox canvas;
  canvas.setFont(font);
  canvas.resize(10, 10);
  QWidget view;
  view.resize(640, 400);
  std::int32_t height = -1;
  PrintCopyHeader(&canvas, &view, QStringLiteral("Спектр"), QStringLiteral("x"), height);
  EXPECT_EQ(height, 11 * step);
  EXPECT_EQ(canvas.width(), 640);
  EXPECT_GE(canvas.height(), height);
  // A view narrower than the header's widest line (the first channel's):
  // the canvas takes the line's width, and the line is printed whole.
  const QFontMetrics fm(font);
  const int widest = fm.horizontalAdvance(lines[1].text);
  ASSERT_GT(widest, 200);
  view.resize(200, 400);
  PrintCopyHeader(&canvas, &view, QStringLiteral("Спектр"), QStringLiteral("x"), height);
  EXPECT_GE(canvas.width(), widest);
  EXPECT_LE(canvas.width(), widest + fm.averageCharWidth());
  EXPECT_GT(drawing::CountColor(canvas.Buffer(), QRect(200, 5 * step, canvas.width() - 200, step),
                                QColor(255, 0, 0)),
            20);
  ChannelActive.fill(0);
}

// ---- Dropped files ------------------------------------------------------------------------

namespace {

class Drop : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    QFile f(dir.filePath(QStringLiteral("a.klv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    DataSave = true;
    ReminderFileSave = true;
    ModeRec = 1;
    PathFileData.clear();
  }
  QTemporaryDir dir;
  OpenRecorder host;
  ScopedMainHost scoped{&host};
};

}  // namespace

TEST_F(Drop, TwoFilesAreRefused) {
  OpenDroppedFile(QStringList{dir.filePath("a.klv"), dir.filePath("b.klv")});
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  const dialogs::Shown& box = dialogs::Script::ShownDialogs()[0];
  EXPECT_EQ(box.text, QStringLiteral("Невозможно загрузить больше одного файла!"));
  EXPECT_EQ(box.title, QStringLiteral("DragDrop"));
  EXPECT_EQ(box.icon(), vbExclamation);
  EXPECT_TRUE(host.opened.empty());
}

// While a measurement holds the record a drop is refused as File >
// "Открыть" is: one box under that command's caption, nothing opened.
TEST_F(Drop, ADropDuringAMeasurementIsRefusedUnderTheOpenCommandsCaption) {
  RecordingActive = 1;
  OpenDroppedFile(QStringList{dir.filePath("a.klv")});
  RecordingActive = 0;
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  const dialogs::Shown& box = dialogs::Script::ShownDialogs()[0];
  EXPECT_EQ(box.title, QStringLiteral("Открыть"));
  EXPECT_TRUE(box.text.startsWith(QStringLiteral("Идет измерение"))) << box.text.toStdString();
  EXPECT_TRUE(host.opened.empty());
}

TEST_F(Drop, OneExistingFileOpensByItsAbsolutePath) {
  const QString saved = QDir::currentPath();
  QDir::setCurrent(dir.path());
  OpenDroppedFile(QStringList{QStringLiteral("a.klv")});
  QDir::setCurrent(saved);
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], QFileInfo(dir.filePath("a.klv")).absoluteFilePath());
  EXPECT_EQ(PathFileData, host.opened[0]);
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

TEST_F(Drop, WhatIsNoFileIsIgnored) {
  OpenDroppedFile(QStringList{});
  OpenDroppedFile(QStringList{dir.filePath("missing.klv")});
  OpenDroppedFile(QStringList{dir.path()});  // a folder
  QMimeData text;
  text.setText(QStringLiteral("/etc/passwd"));
  OpenDroppedFile(&text);
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.org/a.klv"))});
  OpenDroppedFile(&web);
  OpenDroppedFile(static_cast<const QMimeData*>(nullptr));
  EXPECT_TRUE(host.opened.empty());
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  EXPECT_TRUE(PathFileData.isEmpty());
  // A local file among the URLs of a drop opens.
  QMimeData local;
  local.setUrls({QUrl::fromLocalFile(dir.filePath("a.klv"))});
  OpenDroppedFile(&local);
  EXPECT_EQ(host.opened.size(), 1u);
}

TEST_F(Drop, UnsavedDataAsksFirstUnlessRecordingToAFile) {
  DataSave = false;
  dialogs::Script::Push(vbNo);
  OpenDroppedFile(QStringList{dir.filePath("a.klv")});
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].text, QStringLiteral("Данные не сохранены, продолжить?"));
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].title, QStringLiteral("Внимание"));
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].buttons(), vbYesNo);
  EXPECT_TRUE(host.opened.empty());
  dialogs::Script::Push(vbYes);
  OpenDroppedFile(QStringList{dir.filePath("a.klv")});
  EXPECT_EQ(host.opened.size(), 1u);
  // A continuous recording with unsaved work asks too; one that is what
  // its file holds does not.
  ModeRec = 0;
  dialogs::Script::ClearShown();
  dialogs::Script::Push(vbNo);
  OpenDroppedFile(QStringList{dir.filePath("a.klv")});
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(host.opened.size(), 1u);
  DataSave = true;
  dialogs::Script::ClearShown();
  OpenDroppedFile(QStringList{dir.filePath("a.klv")});
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  EXPECT_EQ(host.opened.size(), 2u);
  DataSave = true;
}

// ---- Imported channel names ------------------------------------------------------------

TEST(SetChannelPlaceFromName, TableOrderDecides) {
  InitTables();
  SetChannelPlaceFromName(QStringLiteral("Биение ВГП ВБ"), 4);
  EXPECT_EQ(ChannelPlace(4), QStringLiteral("ВГП"));
  EXPECT_EQ(ChannelDirect(4), QStringLiteral("ВБ"));
  EXPECT_EQ(ChannelSensorName(4), QStringLiteral("Биение ВГП ВБ"));
  SetChannelPlaceFromName(QStringLiteral("abc"), 32);
  EXPECT_EQ(ChannelPlace(32), QStringLiteral("abc"));
  EXPECT_EQ(ChannelDirect(32), QStringLiteral("abc"));
  EXPECT_EQ(ChannelSensorName(32), QStringLiteral("abc"));
  // Letter case counts.
  SetChannelPlaceFromName(QStringLiteral("вгп вб"), 5);
  EXPECT_EQ(ChannelPlace(5), QStringLiteral("вгп вб"));
  SetChannelPlaceFromName(QStringLiteral("ВГП"), 33);  // no such channel: nothing
}

// ---- Data folder ---------------------------------------------------------------------------

TEST(ResetDirSearch, OnlyAFailingLookUpReplacesTheFolder) {
  QTemporaryDir dir;
  // Not the program's folder (read-only once installed): the user's own.
  const QString program = DefaultDataFolder();
  struct Case {
    QString path;
    QString after;
  } cases[] = {
      {QStringLiteral("C:\\"), program},
      {QStringLiteral("D:/data/x.klv"), program},
      {QStringLiteral("\\\\server\\share\\x.klv"), program},
      {dir.path(), dir.path()},
      {dir.filePath("missing.klv"), dir.filePath("missing.klv")},
      {dir.filePath("no/such/folder/x.klv"), dir.filePath("no/such/folder/x.klv")},
      {QString(), QString()},
      {QString(5000, QLatin1Char('a')), program},  // a name too long
  };
  for (const Case& c : cases) {
    InitDirOpen = c.path;
    ResetDirSearch();
    EXPECT_EQ(InitDirOpen, c.after) << c.path.left(60).toStdString();
  }
  EXPECT_TRUE(QFileInfo(program).isDir());  // made for the user
  if (geteuid() != 0) {
    // A folder the user may not look into.
    QDir(dir.path()).mkdir(QStringLiteral("closed"));
    QFile::setPermissions(dir.filePath("closed"), QFileDevice::Permissions());
    InitDirOpen = dir.filePath("closed/x.klv");
    ResetDirSearch();
    EXPECT_EQ(InitDirOpen, program);
    QFile::setPermissions(dir.filePath("closed"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}
