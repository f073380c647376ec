/*
 * Builds the printed listing in two passes over the switched-on channels: the first finds the
 * widest text of each column, the second pads to those widths so that the labels stand under each
 * other. Both passes take their texts from ChannelColumns, so the widths fit what is printed.
 * WrapListingLine works apart from this, on one finished line.
 */
#include "acquisition/ChannelTableListing.h"

#include <algorithm>
#include <array>

#include "acquisition/SetupChannelsRules.h"
#include "model/modGlobalCore.h"
#include "model/modTables.h"

namespace {

// The padded columns of a channel line: type, place, direction, coefficient,
// zero, formula, range.
constexpr int kColumns = 7;

// Names are looked up only for types 0..16 and ranges 0..3. A type of 17 or a range of -1 gives an
// empty cell, which is still padded like the others.
std::array<QString, kColumns> ChannelColumns(int n) {
  const std::int32_t type = ChannelType(n);
  const std::int32_t range = ChannelVolume(n);
  return {type >= 0 && type <= 16 ? ChannelTypeNames(type) : QString(),
          ChannelPlace(n),
          ChannelDirect(n),
          setupchannels::SingleText(ChannelKu(n)),
          setupchannels::SingleText(ChannelZero(n)),
          ChannelF(n),
          range >= 0 && range <= 3 ? VolumeNames(range) : QString()};
}

// The max with 0 keeps the count of blanks from going negative: a 3-character value in a column of
// 5 gets two blanks, one of 5 or more gets none.
QString Filled(const QString& value, qsizetype width) {
  return value + QString(std::max<qsizetype>(0, width - value.size()), QLatin1Char(' '));
}

}  // namespace

std::vector<ListingLine> ChannelTableListing(const ListingDialogTexts& dialog) {
  std::vector<ListingLine> lines;
  lines.push_back({QStringLiteral("Настройка каналов"), true});
  lines.push_back({QString(), true});
  if (dialog.differential) {
    lines.push_back({QStringLiteral("Дифференциальный режим"), true});
    lines.push_back({QString(), true});
  }

  // Widths start at 0 and switched-off channels are skipped, so a long formula on an unused
  // channel does not widen the listing.
  std::array<qsizetype, kColumns> width{};
  for (int n = 1; n <= kChannelCount; ++n) {
    if (ChannelOn(n) == 0) continue;
    const auto columns = ChannelColumns(n);
    for (int c = 0; c < kColumns; ++c) width[c] = std::max(width[c], columns[c].size());
  }
  static const std::array<QString, kColumns> labels = {
      QStringLiteral(" Тип:"),     QStringLiteral(" Место:"), QStringLiteral(" Направление: "),
      QStringLiteral(" Кпр:"),     QStringLiteral(" К0:"),    QStringLiteral(" Формула:"),
      QStringLiteral(" Диапазон:")};
  for (int n = 1; n <= kChannelCount; ++n) {
    if (ChannelOn(n) == 0) continue;
    const auto columns = ChannelColumns(n);
    QString line = QStringLiteral("Канал №") + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    for (int c = 0; c < kColumns; ++c) line += labels[c] + Filled(columns[c], width[c]);
    // The sensor name closes the line, so it needs no padding and no share in the widths.
    line += QStringLiteral(" Датчик:") + ChannelSensorName(n);
    lines.push_back({line, false});
  }
  lines.push_back({QString(), false});

  // The mode is recognised by its text, which must match the first entry of InputModeNames letter
  // for letter; with any other text, an empty one included, the block is printed.
  if (dialog.inputMode != QStringLiteral("Отключена")) {
    lines.push_back({QStringLiteral("Синхронизация:") + dialog.inputMode, false});
    lines.push_back({QLatin1Char('(') + dialog.help + QLatin1Char(')'), false});
    lines.push_back({QStringLiteral("Тип:") + dialog.adType, false});
    lines.push_back({QStringLiteral("Подрежим:") + dialog.adMode, false});
    lines.push_back({QStringLiteral("Номер канала:") + dialog.adChannel, false});
    lines.push_back({QStringLiteral("Порог:") + dialog.threshold, false});
    lines.push_back({QString(), false});
  }
  return lines;
}

std::vector<QString> WrapListingLine(const QString& text, int width) {
  if (width < 1 || text.size() <= width) return {text};
  std::vector<QString> pieces;
  QString rest = text;
  while (rest.size() > width) {
    // The search starts at index `width`, one past a full piece: "abcde fgh" at width 5 is cut at
    // 5 and gives "abcde" and "fgh".
    qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), width);
    // With no blank (-1) or one only at the start (0) the line is cut hard at the width. As the
    // width is at least 1 here, each turn shortens `rest` and the loop ends.
    if (cut <= 0) cut = width;
    pieces.push_back(rest.left(cut));
    rest = rest.mid(cut);
    if (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
  }
  pieces.push_back(rest);
  return pieces;
}
