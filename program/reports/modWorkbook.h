#pragma once
// Workbooks of the reports, written by the program itself (no spreadsheet
// application): a new workbook with one sheet of text-formatted cells, and
// a user's template whose tagged cells are filled and saved as a new file.
// No widgets here.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace workbook {

// One cell's value.
struct CellValue {
  enum class Kind { Empty, Text, Long, Double };
  Kind kind = Kind::Empty;
  QString text;
  std::int64_t whole = 0;
  double real = 0;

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

// "B", 7 -> "$B$7"; columns count from 1.
QString ColumnLetters(int col);
QString AbsoluteAddress(int row, int col);
// "B7" or "$B$7" -> (7, 2); nullopt for anything else.
std::optional<std::pair<int, int>> ParseAddress(const QString& ref);

// A new workbook: the first sheet only. Every cell that is set carries the
// number format "@" (text); numbers stay numbers, texts are never formulas.
class NewWorkbook {
 public:
  // Rows and columns count from 1.
  void Set(int row, int col, const CellValue& value);
  void SetComment(int row, int col, const QString& text);
  int CellCount() const { return static_cast<int>(cells_.size()); }

  // Writes the workbook under a temporary name in the target folder, renames
  // it to `path` (replacing a file there) and opens the result again to see
  // that it is whole. On failure nothing is left behind and `error` says why.
  bool SaveAs(const QString& path, QString& error) const;

 private:
  struct Cell {
    CellValue value;
    bool hasValue = false;
    bool hasComment = false;
    QString comment;
  };
  std::map<std::pair<int, int>, Cell> cells_;
};

// A user's workbook whose cells carry tags in their comments. It is read into
// memory once; the file itself is never written.
class TemplateWorkbook {
 public:
  TemplateWorkbook();
  ~TemplateWorkbook();
  TemplateWorkbook(const TemplateWorkbook&) = delete;
  TemplateWorkbook& operator=(const TemplateWorkbook&) = delete;

  bool Open(const QString& path, QString& error);
  bool OpenBytes(const QByteArray& bytes, QString& error);

  // The name of the sheet that is active when the workbook opens: the sheet
  // that is searched and filled.
  QString ActiveSheetName() const;

  // The first cell, in row-major order, of the active sheet one of whose
  // comment lines, trimmed, is exactly `tag` (case-sensitive, no wildcards).
  std::optional<std::pair<int, int>> Find(const QString& tag) const;

  // Sets the value of a cell of the active sheet, keeping its style, its
  // comment and its neighbours; a formula there is dropped.
  bool Set(int row, int col, const CellValue& value, QString& error);

  // The whole workbook as a zip; entries that were not changed are copied
  // byte for byte.
  bool SaveBytes(QByteArray& out, QString& error) const;
  // Saves as a new file (never over the template it was opened from).
  bool SaveAs(const QString& path, QString& error) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Limits that keep a hostile template from exhausting memory.
inline constexpr int kMaxZipEntries = 10000;
inline constexpr std::int64_t kMaxEntryBytes = 100LL * 1024 * 1024;
inline constexpr std::int64_t kMaxTotalBytes = 400LL * 1024 * 1024;

}  // namespace workbook
