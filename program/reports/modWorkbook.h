#pragma once
// Workbooks of the reports, written by the program itself (no spreadsheet
// application): a new workbook with one sheet of text-formatted cells, and
// a user's template whose tagged cells are filled and saved as a new file.
// No widgets here; a workbook object is used on one thread at a time (a
// save may run on a thread of its own).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "reports/WorkbookCells.h"

namespace workbook {

class TemplateSheet;  // WorkbookSheetXml.h

// A new workbook: the first sheet only. Every cell that is set carries the
// number format "@" (text); numbers stay numbers, texts are never formulas.
class NewWorkbook {
 public:
  // Rows and columns count from 1.
  void Set(int row, int col, const CellValue& value);
  void SetComment(int row, int col, const QString& text);
  int CellCount() const { return static_cast<int>(cells_.size()); }

  // Writes the workbook at `path`, replacing a file there, through a
  // temporary in the same folder, and reads it back to see that it is whole.
  // On failure nothing is left behind and `error` says why.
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
// memory once; the file itself is never written. Open and OpenBytes read a
// workbook anew (false, the object empty, with the reason in `error`).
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
  std::unique_ptr<TemplateSheet> d;
};

}  // namespace workbook
