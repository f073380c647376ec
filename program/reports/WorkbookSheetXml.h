// A template workbook's XML: the active sheet found and read with its cell
// comments, a cell's value set in the sheet, and the parts a change makes
// stale (the calculation chain) mended.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reports/WorkbookCells.h"
#include "reports/WorkbookZip.h"

namespace workbook {

// A template read into memory (what a TemplateWorkbook holds); only its
// owner's thread uses it.
class TemplateSheet {
 public:
  std::vector<ZipPart> entries;
  QString sourcePath;
  QString sheetName;
  std::string sheetPart;
  std::string sheetId;
  pugi::xml_document sheet;
  bool sheetChanged = false;
  // Comment lines by cell, in row-major order.
  std::map<std::pair<int, int>, QStringList> comments;

  // The part named `name`, or null.
  ZipPart* Find(const std::string& name);

  // Reads the zip in `bytes`, finds the sheet active on opening and reads it
  // and its comments; false with the reason in `error` for a damaged or
  // hostile workbook (a DOCTYPE is refused).
  bool Load(const QByteArray& bytes, QString& error);
  // Sets the value of a cell of the active sheet, keeping its style, its
  // comment and its neighbours; a formula there is dropped (and its entry in
  // the calculation chain).
  bool SetCell(int row, int col, const CellValue& value, QString& error);
  // The active sheet's XML as it now stands.
  QByteArray SheetXml() const;

 private:
  bool DropFromCalcChain(const std::string& ref, QString& error);
  void RemovePart(const std::string& part);
};

}  // namespace workbook
