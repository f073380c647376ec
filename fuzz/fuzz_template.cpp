// Fuzzes the report template reader and filler. The first byte chooses what
// the rest is: a whole workbook file, or the sheet and comment parts (split
// at the first zero byte) of an otherwise well-formed workbook, so that the
// XML handling is reached past the archive's checksums.
#include <zip.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "reports/modWorkbook.h"

namespace {

// Builds the archive wholly in memory and returns its bytes, or an empty array when it cannot be
// opened or written.
QByteArray MakeZip(const std::vector<std::pair<std::string, QByteArray>>& parts) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &ze);
  if (za == nullptr) {
    // A failed open leaves the source with the caller, so it is released here.
    zip_source_free(buffer);
    return {};
  }
  // zip_close and zip_discard drop the archive's own reference to the buffer; this extra one keeps
  // it alive for reading back until the zip_source_free at the end.
  zip_source_keep(buffer);
  for (const auto& [name, data] : parts) {
    // The source only points at the part's bytes, which libzip reads at zip_close, so `parts` must
    // stay unchanged until then.
    zip_source_t* s = zip_source_buffer(za, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
    const zip_int64_t i = zip_file_add(za, name.c_str(), s, 0);
    if (i >= 0) zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  QByteArray out;
  // Nothing reaches the buffer before zip_close writes the archive into it, so reading can only
  // start afterwards.
  if (zip_close(za) == 0 && zip_source_open(buffer) == 0) {
    char chunk[65536];
    zip_int64_t got;
    while ((got = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
      out.append(chunk, static_cast<qsizetype>(got));
    zip_source_close(buffer);
  } else {
    zip_discard(za);
  }
  zip_source_free(buffer);
  zip_error_fini(&ze);
  return out;
}

// The fixed parts form the chain of relationships from the workbook to sheet1 and on to comments1;
// only those last two carry the caller's bytes, inserted unescaped and unchecked.
QByteArray WorkbookAround(const QByteArray& sheet, const QByteArray& comments) {
  const QByteArray ns = "http://schemas.openxmlformats.org/";
  return MakeZip({
      {"[Content_Types].xml", "<Types xmlns=\"" + ns + "package/2006/content-types\"/>"},
      {"xl/workbook.xml",
       "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
           "officeDocument/2006/relationships\"><bookViews><workbookView activeTab=\"0\"/></bookViews>"
           "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + ns +
                                         "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
                                         ns +
                                         "officeDocument/2006/relationships/worksheet\" "
                                         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       "<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
           ns + "officeDocument/2006/relationships/comments\" Target=\"../comments1.xml\"/></Relationships>"},
      {"xl/comments1.xml", comments},
      {"xl/calcChain.xml", "<calcChain><c r=\"A1\" i=\"1\"/><c r=\"C5\"/></calcChain>"},
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no choosing byte, and size - 1 below would wrap around.
  if (size < 1) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  QByteArray file;
  if (data[0] % 2 == 0) {
    file = rest;
  } else {
    const qsizetype zero = rest.indexOf('\0');
    // After the first byte, "ab\0c" gives zero = 2: the sheet is "ab" and the comments "c". Later
    // zero bytes stay in the comments; without any, the whole rest is the sheet.
    file =
        zero < 0 ? WorkbookAround(rest, QByteArray()) : WorkbookAround(rest.left(zero), rest.mid(zero + 1));
  }
  workbook::TemplateWorkbook t;
  QString error;
  if (!t.OpenBytes(file, error)) return 0;
  for (const char* tag : {"Т1", "A", "*?~", ""}) {
    // Set runs only on a cell that Find returned, and its result is dropped because a refusal is
    // an acceptable outcome.
    if (const auto at = t.Find(QString::fromUtf8(tag))) {
      (void)t.Set(at->first, at->second, workbook::CellValue::Text(QStringLiteral("=1+1")), error);
    }
  }
  (void)t.Set(1, 1, workbook::CellValue::Long(-40000), error);
  (void)t.Set(5, 3, workbook::CellValue::Double(2.5), error);
  QByteArray out;
  // What was saved goes through the reader once more, so the writer's output is parsed too;
  // whether it opens is not checked.
  if (t.SaveBytes(out, error)) {
    workbook::TemplateWorkbook again;
    (void)again.OpenBytes(out, error);
  }
  return 0;
}
