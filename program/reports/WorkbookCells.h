#pragma once
// A workbook's cells: a cell's value, its address, the sheet's bounds and a
// number's text in the sheet's XML.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace workbook {

// One cell's value.
struct CellValue {
  enum class Kind { Empty, Text, Long, Double };
  Kind kind = Kind::Empty;
  QString text;
  std::int64_t whole = 0;
  double real = 0;
  // What the cell's comment adds about its value (why it has none); a new
  // workbook writes it after the cell's own comment.
  QString note;

  static CellValue Text(const QString& t) {
    CellValue v;
    v.kind = Kind::Text;
    v.text = t;
    return v;
  }
  static CellValue Long(std::int64_t n) {
    CellValue v;
    v.kind = Kind::Long;
    v.whole = n;
    return v;
  }
  static CellValue Double(double x) {
    CellValue v;
    v.kind = Kind::Double;
    v.real = x;
    return v;
  }
};

// A sheet's rows 1..kMaxRow and columns 1..kMaxCol.
inline constexpr int kMaxRow = 1048576;
inline constexpr int kMaxCol = 16384;
inline bool InSheet(int row, int col) { return row >= 1 && row <= kMaxRow && col >= 1 && col <= kMaxCol; }

// A number as a cell's XML holds it: the shortest text that reads back as
// the same double ("inf", "-inf", "nan" for the others).
std::string NumberText(double x);

// "B", 7 -> "$B$7"; columns count from 1.
QString ColumnLetters(int col);
QString AbsoluteAddress(int row, int col);
// "B7" or "$B$7" -> (7, 2); nullopt for anything else.
std::optional<std::pair<int, int>> ParseAddress(const QString& ref);

}  // namespace workbook
