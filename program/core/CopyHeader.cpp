// The header printed above a view on the copy canvas: the object, the shown
// channels and the view's name. User-interface thread only.
#include "core/CopyHeader.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "core/PictureBox.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modTables.h"

// Entries come in printing order: the object block, one description per active channel,
// channelText once per active channel in that channel's colour, then the view's name. Two active
// channels give 1 + 2 + 2 + 1 = 6 entries. An entry may span several rows, separated by CR LF.
std::vector<CopyHeaderLine> CopyHeaderLines(const QString& viewText, const QString& channelText) {
  const QString crlf = QStringLiteral("\r\n");
  std::vector<CopyHeaderLine> lines;
  QString object = QStringLiteral("Станция: ") + Station;
  if (Agregat != 0) object += QStringLiteral("     Гидроагрегат №") + QString::number(Agregat);
  object += crlf + QStringLiteral("Режим: ") + Mode;
  object += crlf + QStringLiteral("Частота вращения: ") + RotationText;
  object += crlf + QStringLiteral("Дата и время: ") + GeneralDateText(RecordDateTime);
  // The closing separator leaves an empty row between the object block and the channels.
  object += crlf;
  lines.push_back({object, Qt::black});
  for (int n = 1; n <= kChannelCount; ++n) {
    if (ChannelActive(n) != 1) continue;
    const std::int32_t t = ChannelType(n);
    // A type outside the name table prints as an empty name instead of indexing past it.
    const QString type = ChannelTypeNames.InBounds(t) ? ChannelTypeNames(t) : QString();
    lines.push_back({QStringLiteral("Канал №%1     Тип измерения: ").arg(n, 2, 10, QLatin1Char('0')) + type +
                         QStringLiteral("     Место: ") + ChannelPlace(n) +
                         QStringLiteral("     Направление: ") + ChannelDirect(n),
                     VbColor(ChannelColor(n))});
  }
  for (int n = 1; n <= kChannelCount; ++n)
    if (ChannelActive(n) == 1) lines.push_back({channelText, VbColor(ChannelColor(n))});
  lines.push_back({crlf + QStringLiteral("Представление: ") + viewText, Qt::black});
  return lines;
}

// Returns the height used, counted from the top of the canvas. drawText takes a baseline, hence
// the added ascent; split keeps empty parts, so blank rows advance y as well.
std::int32_t PaintCopyHeader(QPainter& painter, const QFont& font, const std::vector<CopyHeaderLine>& lines) {
  const QFontMetrics fm(font);
  painter.setFont(font);
  std::int32_t y = 0;
  for (const CopyHeaderLine& line : lines) {
    painter.setPen(line.color);
    const QStringList parts = line.text.split(QStringLiteral("\r\n"));
    for (const QString& part : parts) {
      painter.drawText(QPoint(0, y + fm.ascent()), part);
      y += fm.lineSpacing();
    }
  }
  return y;
}

int CopyHeaderWidth(const QFont& font, const std::vector<CopyHeaderLine>& lines) {
  const QFontMetrics fm(font);
  int width = 0;
  // Each row is measured alone, in a rectangle wide enough (1 << 20) not to constrain the text.
  for (const CopyHeaderLine& line : lines)
    for (const QString& part : line.text.split(QStringLiteral("\r\n")))
      width = std::max(width, fm.boundingRect(QRect(0, 0, 1 << 20, fm.height()),
                                              Qt::AlignLeft | Qt::TextExpandTabs | Qt::TextSingleLine, part)
                                  .width());
  return width;
}

void PrintCopyHeader(PictureBox* canvas, const QWidget* viewPicture, const QString& viewText,
                     const QString& channelText, std::int32_t& height) {
  // Set first, so that a missing canvas or a null buffer leaves the caller with 0.
  height = 0;
  if (!canvas) return;
  const std::vector<CopyHeaderLine> lines = CopyHeaderLines(viewText, channelText);
  // Must count rows as PaintCopyHeader does: n separators make n + 1 rows. The object block's 4
  // separators give 5 rows, the view's name with its leading one gives 2.
  std::int32_t needed = 0;
  const QFontMetrics fm(canvas->font());
  for (const CopyHeaderLine& line : lines)
    needed += fm.lineSpacing() * static_cast<std::int32_t>(line.text.count(QStringLiteral("\r\n")) + 1);
  const int width =
      std::max(viewPicture ? viewPicture->width() : canvas->width(), CopyHeaderWidth(canvas->font(), lines));
  // Resize before taking the buffer, so the header is painted at the new size. The width is
  // replaced and may shrink, though never below the widest row; the height only grows.
  canvas->resize(width, std::max(canvas->height(), needed));
  QImage& buffer = canvas->Buffer();
  if (buffer.isNull()) return;
  QPainter p(&buffer);
  height = PaintCopyHeader(p, canvas->font(), lines);
  canvas->Refresh();
}
