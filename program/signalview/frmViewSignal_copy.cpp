// frmViewSignal: the picture for the clipboard and the printer (a header of text blocks over the
// oscillogram), painted into an image of its own; heights in the canvas font's pixels.
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "core/CopyHeader.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "core/modCommands.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modTables.h"
#include "signalview/SignalPainter.h"
#include "signalview/SignalPicture.h"
#include "signalview/frmViewSignal.h"

namespace {

const QString kGap = QStringLiteral("     ");

// Counts separators plus one, so a text that ends in CR LF has an empty last line: "a", CR LF
// gives 2.
int LineCount(const QString& text) { return static_cast<int>(text.count(kCrLf)) + 1; }

// The width of a block: its widest line.
int TextWidth(const QFontMetrics& fm, const QString& text) {
  int w = 0;
  for (const QString& line : text.split(kCrLf)) w = std::max(w, fm.horizontalAdvance(line));
  return w;
}

int TextHeight(const QFontMetrics& fm, const QString& text) { return fm.lineSpacing() * LineCount(text); }

// The canvas at a new size with what it shows kept at its top left.
void ResizeCanvas(PictureBox* canvas, int width, int height) {
  // At least one pixel each way, so that the buffer can be painted on even for an empty size.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (canvas->size() == QSize(width, height)) return;
  // A deep copy taken before the resize, since the picture drawn so far is put back from it
  // afterwards.
  const QImage before = canvas->Buffer().copy();
  canvas->resize(width, height);
  QPainter p(&canvas->Buffer());
  if (!before.isNull()) p.drawImage(0, 0, before);
}

// The palette carries the colour from ComposeCopy to ResizeFormCopyAndPrint, which reads
// WindowText back for its block.
void SetTextColor(PictureBox* canvas, const QColor& color) {
  QPalette palette = canvas->palette();
  palette.setColor(QPalette::WindowText, color);
  canvas->setPalette(palette);
}

}  // namespace

std::vector<CopyHeaderLine> frmViewSignal::CopyHeaderBlocks() const {
  std::vector<CopyHeaderLine> blocks;
  QString first;
  if (!Station.isEmpty()) first = QStringLiteral("Станция: ") + Station;
  if (Agregat != 0) first += kGap + QStringLiteral("Гидроагрегат №") + QString::number(Agregat);
  QString object;
  // Each part of this block ends in CR LF, so the block closes with an empty line that sets it
  // apart from the channels.
  if (!first.isEmpty()) object += first + kCrLf;
  if (!Mode.isEmpty()) object += QStringLiteral("Режим: ") + Mode + kCrLf;
  if (FindOtmetchickChannel() != 0) object += QStringLiteral("Частота вращения: ") + RotationText + kCrLf;
  object += QStringLiteral("Дата и время: ") + GeneralDateText(RecordDateTime) + kCrLf;
  blocks.push_back({object, Qt::black});

  const bool parameters = Checked(mnuSignalStatusBarParameter);
  for (std::int32_t ch = 1; ch <= 32; ++ch) {
    if (ChannelActive(ch) != 1) continue;
    const std::int32_t t = ChannelType(ch);
    // A type outside the name table leaves the name empty instead of reading past the table.
    QString text = QStringLiteral("Канал №%1").arg(ch, 2, 10, QLatin1Char('0')) + kGap +
                   QStringLiteral("Тип измерения: ") +
                   (ChannelTypeNames.InBounds(t) ? ChannelTypeNames(t) : QString());
    if (!ChannelPlace(ch).isEmpty()) text += kGap + QStringLiteral("Место: ") + ChannelPlace(ch);
    if (!ChannelDirect(ch).isEmpty()) text += kGap + QStringLiteral("Направление: ") + ChannelDirect(ch);
    const QString& parameter = state_.ChannelParameterText(ch);
    if (parameters && !parameter.isEmpty()) text += kCrLf + parameter + kCrLf;
    blocks.push_back({text, VbColor(ChannelColor(ch))});
  }
  blocks.push_back({QStringLiteral("Представление: Сигнал"), Qt::black});
  return blocks;
}

void frmViewSignal::ResizeFormCopyAndPrint(const QString& text, std::int32_t y) {
  // Inside ComposeCopy the target is its canvas, otherwise that of the copy window if there is
  // one; with neither, nothing is printed and the print position stays.
  PictureBox* canvas = copyCanvas_;
  if (!canvas && frmCopy::Instance()) canvas = frmCopy::Instance()->pctCopy;
  if (!canvas) return;
  const QFontMetrics fm(canvas->font());
  // Both sizes only grow here, so blocks printed earlier are never cut off.
  ResizeCanvas(canvas, std::max(canvas->width(), TextWidth(fm, text)), std::max(canvas->height(), y));
  QPainter p(&canvas->Buffer());
  p.translate(0, copyPrintY_);
  copyPrintY_ += PaintCopyHeader(p, canvas->font(), {{text, canvas->palette().color(QPalette::WindowText)}});
}

// Composes in two stages: the header blocks one under another, then the oscillogram below them.
// copyCanvas_ and copyPrintY_ hold the target and the print position between the calls.
void frmViewSignal::ComposeCopy(PictureBox* canvas) {
  copyCanvas_ = canvas;
  copyPrintY_ = 0;
  const int width = std::max(pctSignal->width(), 1);
  const int height = std::max(pctSignal->height(), 1);
  // A fresh canvas as wide as the picture, printed from its top.
  canvas->resize(width, 1);
  canvas->Cls();
  const QFontMetrics fm(canvas->font());
  std::int32_t y = 0;
  for (const CopyHeaderLine& block : CopyHeaderBlocks()) {
    SetTextColor(canvas, block.color);
    // The running height includes the block about to be printed, so the canvas is tall enough
    // before its text is painted. With a line spacing of 13, a first block of 2 lines gives y =
    // 26, and a channel block of 1 line then gives 39; a picture 400 high ends in a canvas of 439.
    y += TextHeight(fm, block.text);
    ResizeFormCopyAndPrint(block.text, y);
  }
  SetTextColor(canvas, Qt::black);

  // The oscillogram straight into the canvas below the text, on a plain
  // background, the selection band inverted in it, remarks on top.
  ResizeCanvas(canvas, canvas->width(), height + y);
  // Set around both the building of the scene and its painting, and cleared again before the
  // canvas is refreshed. The inner braces end the painter before that too.
  CopyPictureActive = true;
  {
    QPainter p(&canvas->Buffer());
    p.fillRect(QRect(0, y, width, height), pctSignal->BackColor());
    PaintOptions options;
    options.origin = QPoint(0, y);
    PaintSignal(p, BuildSignalScene(state_, pctSignal->font()), options);
  }
  CopyPictureActive = false;
  canvas->Refresh();
  // PrintPicture passes a canvas that lives only as long as its call, so the pointer must not
  // outlast the composition.
  copyCanvas_ = nullptr;
}

void frmViewSignal::CopyPicture() {
  frmCopy* copy = frmCopy::Load();
  ComposeCopy(copy->pctCopy);
  // The window takes the canvas's final size, known only after the composition has widened and
  // heightened it.
  copy->resize(copy->pctCopy->size());
}

bool frmViewSignal::PrintPicture(QPrinter& printer) {
  PictureBox canvas;
  canvas.setAttribute(Qt::WA_DontShowOnScreen);
  ComposeCopy(&canvas);
  const QImage image = canvas.Buffer().copy();
  QPainter painter;
  if (image.isNull() || !painter.begin(&printer)) return false;
  const QRect page = painter.viewport();
  // The smaller ratio fits the whole image on the page with its proportions kept. An image of 800
  // x 600 on a page of 4000 x 2400 has the ratios 5 and 4, so it is printed at 3200 x 2400.
  const double scale = std::min(static_cast<double>(page.width()) / image.width(),
                                static_cast<double>(page.height()) / image.height());
  const QSize target(std::max(1, static_cast<int>(image.width() * scale)),
                     std::max(1, static_cast<int>(image.height() * scale)));
  painter.drawImage(QRect(page.topLeft(), target), image);
  // end() finishes the print job, so the printer's state is read after it; either failure makes
  // the result false.
  return painter.end() && printer.printerState() != QPrinter::Error;
}
