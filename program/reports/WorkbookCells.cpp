// A workbook's cells: addresses and a number's text.
#include "reports/WorkbookCells.h"

#include <charconv>

namespace workbook {

// Turns 1-based column numbers and cell positions into addresses and back, and doubles into text;
// a column below 1 gives an empty string.
QString ColumnLetters(int col) {
  QString s;
  while (col > 0) {
    const int r = (col - 1) % 26;
    // Letters have no zero digit, hence the minus one: 28 gives 'B', then 1 gives 'A', so "AB".
    s.prepend(QChar('A' + r));
    col = (col - 1) / 26;
  }
  return s;
}

QString AbsoluteAddress(int row, int col) {
  return QStringLiteral("$") + ColumnLetters(col) + QStringLiteral("$") + QString::number(row);
}

std::optional<std::pair<int, int>> ParseAddress(const QString& ref) {
  int i = 0;
  const int n = static_cast<int>(ref.size());
  if (i < n && ref[i] == '$') ++i;
  int col = 0, letters = 0;
  // The limits of three letters and eight digits keep col and row far below int overflow;
  // characters left over fail the check at the end.
  while (i < n && ref[i] >= 'A' && ref[i] <= 'Z' && letters < 3) {
    col = col * 26 + (ref[i].unicode() - 'A' + 1);
    ++i;
    ++letters;
  }
  if (letters == 0) return std::nullopt;
  if (i < n && ref[i] == '$') ++i;
  int row = 0, digits = 0;
  while (i < n && ref[i].isDigit() && digits < 8) {
    row = row * 10 + ref[i].digitValue();
    ++i;
    ++digits;
  }
  if (digits == 0 || i != n || !InSheet(row, col)) return std::nullopt;
  return std::make_pair(row, col);
}

std::string NumberText(double x) {
  char buf[64];
  // to_chars writes no terminating zero, so r.ptr marks the end.
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

}  // namespace workbook
