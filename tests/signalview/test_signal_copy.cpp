// The signal view's picture for the clipboard and the printer: the header
// blocks, the canvas they and the oscillogram are composed on, File > Copy
// with the view active, and a print to a PDF file.
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include "core/CopyHeader.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "core/modHost.h"
#include "datafiles/modFileCommands.h"
#include "model/modFormat.h"
#include "signal_fixture.h"
#include "signalview/SignalPainter.h"
#include "signalview/SignalPicture.h"

using namespace signaltest;

namespace {

// Separates the lines inside a block's text; HeaderHeight counts these to get a block's line
// count.
const QString kCrLf = QStringLiteral("\r\n");

// Fixture that puts the globals behind the header into a known state, so that each test adds only
// the header parts it checks and line positions can be worked out by hand.
class SignalCopy : public SignalViewTest {
 protected:
  void SetUp() override {
    SignalViewTest::SetUp();
    // With station, unit and mode empty the object block shrinks to the date line, which the line
    // arithmetic of the canvas test counts on.
    Station.clear();
    Agregat = 0;
    Mode.clear();
    RecordDateTime = 45000.5;  // 15.03.2023 12:00:00
    for (int n = 1; n <= 32; ++n) {
      ChannelPlace(n).clear();
      ChannelDirect(n).clear();
    }
    // With the parameter bar off each channel takes exactly one header line; a test that wants the
    // longer blocks checks the item itself.
    SetChecked(mnuSignalStatusBarParameter, false);
  }
  void TearDown() override {
    // The canvas form is one shared instance, so it is unloaded here to keep a picture from
    // reaching the next test.
    frmCopy::Unload();
    SignalViewTest::TearDown();
  }
  // The oscillogram as the painter draws it on white, without background.
  static QImage Reference(frmViewSignal* v) {
    QImage image(v->pctSignal->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintSignal(p, v->Scene(), PaintOptions{});
    return image;
  }
  // The header's height on the canvas: every line of every block.
  static int HeaderHeight(frmViewSignal* v) {
    // Load leaves the form loaded as a side effect, which matters to a test that checks whether a
    // command unloads it.
    const QFontMetrics fm(frmCopy::Load()->pctCopy->font());
    int lines = 0;
    // A text with n separators has n + 1 lines, so a block ending in a separator also counts its
    // empty last line: the date alone gives 2, and with three one-line channels and the view line
    // the header has 2 + 3 + 1 = 6 lines.
    for (const CopyHeaderLine& b : v->CopyHeaderBlocks()) lines += static_cast<int>(b.text.count(kCrLf)) + 1;
    return lines * fm.lineSpacing();
  }
};

TEST_F(SignalCopy, ObjectBlockHoldsOnlyTheLinesThatApply) {
  frmViewSignal* v = Open();
  const QString date = QStringLiteral("Дата и время: ") + GeneralDateText(RecordDateTime) + kCrLf;
  // Station and unit share one line, and the unit keeps its five leading spaces even without a
  // station. A unit of 0 and empty texts leave nothing behind, not even an empty line.
  const struct {
    const char16_t* station;
    std::int32_t unit;
    const char16_t* mode;
    bool phaseMarker;
    QString expected;
  } cases[] = {
      {u"", 0, u"", false, date},
      {u"Саяно-Шушенская", 0, u"", false, QStringLiteral("Станция: Саяно-Шушенская") + kCrLf + date},
      {u"", 5, u"", false, QStringLiteral("     Гидроагрегат №5") + kCrLf + date},
      {u"ГЭС", 3, u"Холостой ход", false,
       QStringLiteral("Станция: ГЭС     Гидроагрегат №3") + kCrLf + QStringLiteral("Режим: Холостой ход") +
           kCrLf + date},
      {u"", 0, u"", true, QStringLiteral("Частота вращения: 125 об/мин") + kCrLf + date},
  };
  for (const auto& c : cases) {
    Station = QString::fromUtf16(c.station);
    Agregat = c.unit;
    Mode = QString::fromUtf16(c.mode);
    // RotationText is set in every case, so only channel 3's type decides whether the rotation
    // line appears.
    ChannelType(3) = c.phaseMarker ? 3 : 5;
    RotationText = QStringLiteral("125 об/мин");
    const std::vector<CopyHeaderLine> blocks = v->CopyHeaderBlocks();
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.front().text, c.expected);
    EXPECT_EQ(blocks.front().color, QColor(Qt::black));
    EXPECT_EQ(blocks.back().text, QStringLiteral("Представление: Сигнал"));
  }
}

TEST_F(SignalCopy, ChannelBlocksListTheShownChannelsInTheirColours) {
  frmViewSignal* v = Open();
  // Hiding the middle channel separates position from number: blocks[2] must be channel 3.
  ChannelActive(2) = 0;
  ChannelPlace(1) = QStringLiteral("ВГП");
  ChannelDirect(3) = QStringLiteral("ЛБ");
  // Set while the parameter bar is off, so the first round of checks also proves that this text
  // stays out of the block.
  v->State().ChannelParameterText(1) = QStringLiteral("Размах: 12 мкм");
  v->State().ChannelParameterText(3) = QString();
  std::vector<CopyHeaderLine> blocks = v->CopyHeaderBlocks();
  ASSERT_EQ(blocks.size(), 4u);  // object, channels 1 and 3, view
  EXPECT_EQ(blocks[1].text, QStringLiteral("Канал №01     Тип измерения: Напряжение     Место: ВГП"));
  EXPECT_EQ(blocks[1].color, VbColor(ChannelColor(1)));
  EXPECT_EQ(blocks[2].text, QStringLiteral("Канал №03     Тип измерения: Напряжение     Направление: ЛБ"));
  EXPECT_EQ(blocks[2].color, VbColor(ChannelColor(3)));
  // With the parameter bar shown, a channel's parameters follow on a line
  // of their own and an empty line closes the block.
  SetChecked(mnuSignalStatusBarParameter, true);
  blocks = v->CopyHeaderBlocks();
  EXPECT_EQ(blocks[1].text, QStringLiteral("Канал №01     Тип измерения: Напряжение     Место: ВГП") + kCrLf +
                                QStringLiteral("Размах: 12 мкм") + kCrLf);
  // Channel 3 has an empty parameter text, so even with the bar shown it gets neither a second
  // line nor the closing empty one.
  EXPECT_EQ(blocks[2].text, QStringLiteral("Канал №03     Тип измерения: Напряжение     Направление: ЛБ"));
}

TEST_F(SignalCopy, CanvasHoldsTheHeaderAndTheOscillogramBelowIt) {
  SelectBegin = 1500;
  SelectEnd = 2300;
  frmViewSignal* v = Open();
  // A deep copy, so the later comparison has pixels of its own whatever happens to the view's
  // buffer.
  const QImage before = v->pctSignal->Buffer().copy();
  const int passes = v->PassCount();
  v->CopyPicture();
  const QImage canvas = frmCopy::Instance()->Picture();
  const int y = HeaderHeight(v);
  const QSize picture = v->pctSignal->size();
  EXPECT_EQ(canvas.width(), picture.width());
  EXPECT_EQ(canvas.height(), y + picture.height());
  // The oscillogram: exactly the painter's picture on a plain background,
  // the selection band inverted in it.
  EXPECT_TRUE(drawing::ImagesEqual(canvas.copy(QRect(QPoint(0, y), picture)), Reference(v)));
  // Each channel's line in its colour: object block 2 lines, then one line
  // per channel.
  const int line = QFontMetrics(frmCopy::Instance()->pctCopy->font()).lineSpacing();
  for (int ch = 1; ch <= 3; ++ch) {
    const QRect band(0, (1 + ch) * line, canvas.width(), line);
    // A lower bound, because the exact number of coloured pixels depends on the font.
    EXPECT_GT(drawing::CountColor(canvas, band, VbColor(ChannelColor(ch))), 40) << "channel " << ch;
  }
  EXPECT_GT(drawing::CountColor(canvas, QRect(0, 0, canvas.width(), line), Qt::black), 40);
  EXPECT_GT(drawing::CountColor(canvas, QRect(0, 5 * line, canvas.width(), line), Qt::black), 40);
  // The view shows what it showed, and painted nothing for the copy.
  v->FlushPicture();
  EXPECT_TRUE(drawing::ImagesEqual(v->pctSignal->Buffer(), before));
  EXPECT_EQ(v->PassCount(), passes);
  EXPECT_FALSE(CopyPictureActive);
}

TEST_F(SignalCopy, AWideHeaderWidensTheCanvas) {
  // Long enough to exceed the 600-pixel view; the canvas must then take the width of this line,
  // without a margin.
  Station = QString(160, QChar(u'Ш'));
  frmViewSignal* v = Open(600, 400);
  v->CopyPicture();
  const QImage canvas = frmCopy::Instance()->Picture();
  const QFontMetrics fm(frmCopy::Instance()->pctCopy->font());
  const QSize picture = v->pctSignal->size();
  EXPECT_EQ(canvas.width(), fm.horizontalAdvance(QStringLiteral("Станция: ") + Station));
  // Stops here if the header is not wider, since the strip checked below would have no width.
  ASSERT_GT(canvas.width(), picture.width());
  const int y = HeaderHeight(v);
  EXPECT_TRUE(drawing::ImagesEqual(canvas.copy(QRect(QPoint(0, y), picture)), Reference(v)));
  // Right of the oscillogram the canvas stays white.
  const QRect right(picture.width(), y, canvas.width() - picture.width(), picture.height());
  EXPECT_EQ(drawing::CountColor(canvas, right, Qt::white), right.width() * right.height());
}

// Names the signal view as the active one, so that File > Copy takes its picture.
class CopyHost : public MainHost {
 public:
  QString ActiveViewTag() override { return QStringLiteral("ViewSignal"); }
};

TEST_F(SignalCopy, FileCopyPutsHeaderOscillogramAndStampOnTheClipboard) {
  frmViewSignal* v = Open();
  CopyHost host;
  ScopedMainHost scoped(&host);
  const int y = HeaderHeight(v);
  const QFontMetrics fm(frmCopy::Load()->pctCopy->font());
  // HeaderHeight and the font lookup loaded the form. Unloading it first means the check after the
  // command tests the command's own clean-up.
  frmCopy::Unload();
  mnuFileCopy_Click();
  EXPECT_FALSE(frmCopy::IsLoaded());
  // The clipboard may hand back another pixel format; this brings it to the one Reference uses.
  const QImage clip = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(clip.isNull());
  EXPECT_EQ(clip.size(), QSize(v->pctSignal->width(), y + v->pctSignal->height()));
  EXPECT_TRUE(drawing::ImagesEqual(clip.copy(QRect(QPoint(0, y), v->pctSignal->size())), Reference(v)));
  // The stamp at the top right, over the first header line.
  const int stamp = fm.horizontalAdvance(frmCopy::ProductStamp());
  EXPECT_GT(drawing::CountColor(clip, QRect(clip.width() - stamp, 0, stamp, fm.height()), Qt::black), 30);
  drawing::SaveScreenshot(clip, QStringLiteral("frmViewSignal_copy"));
}

TEST_F(SignalCopy, PrintsTheSameCompositionToAPdf) {
  frmViewSignal* v = Open();
  // Removes the directory and the PDF when the test ends; the QFile is declared later and so is
  // closed before that.
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString path = dir.filePath(QStringLiteral("signal.pdf"));
  printer.setOutputFileName(path);
  EXPECT_TRUE(v->PrintPicture(printer));
  QFile pdf(path);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
  // The signature alone would also be found in a PDF with an empty page, so the size has to show
  // some content.
  EXPECT_GT(pdf.size(), 2000);
}

}  // namespace
