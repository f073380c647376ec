// Cell comments of a new workbook: the comments part and its drawing, each
// box placed from the columns' left edges, added to the written archive.
#include "reports/WorkbookNotes.h"

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <iterator>

#include "reports/ParallelDeflate.h"
#include "reports/WorkbookCells.h"
#include "reports/WorkbookLibraries.h"
#include "reports/WorkbookZip.h"

namespace workbook {

namespace {

// Builds the XML of a new workbook's cell comments and puts it into an archive already on disk.
// WriteCommentParts sums the column widths into left edges, then writes for each note a comment
// element and a hidden drawing shape whose place comes from PlaceNote. AddCommentParts takes the
// two texts, edits the content types and the sheet in memory, deflates five parts and replaces or
// adds them. libzip holds such changes until the archive is closed, so a failure before CloseZip
// discards them.
constexpr int kRowPixels = 20;   // height 15 pt
constexpr int kNoteWidth = 128;  // a comment box, pixels
constexpr int kNoteHeight = 74;

// Where a comment's box lies: one column right of its cell and one row up
// (the sheet's edges excepted), as spreadsheet programs show it.
struct NoteBox {
  int fromCol, fromX, fromRow, fromY;
  int toCol, toX, toRow, toY;
  std::int64_t left, top;  // pixels from the sheet's top-left corner
};

// `lefts[c]` is the left edge of the 0-based column c, pixels; `pixels[c]`
// its width.
NoteBox PlaceNote(int row, int col, const std::vector<std::int64_t>& lefts, const std::vector<int>& pixels) {
  // A column past the sheet's last counts as default width, so the loops below do not index beyond
  // `pixels`.
  const auto width = [&](int c) {
    return c < kMaxCol ? pixels[static_cast<size_t>(c)] : kDefaultColumnPixels;
  };
  NoteBox b{};
  // Rows are 0-based here. The last three move the box four rows up to leave it room: row 1048575
  // starts it at 1048571, while row 6 starts it at 5.
  b.fromRow = row == 0 ? 0 : row >= kMaxRow - 3 ? row - 4 : row - 1;
  b.fromY = row == 0 ? 2 : row == kMaxRow - 1 ? 14 : row >= kMaxRow - 3 ? 16 : 10;
  // In the last three columns the box goes to the left of the cell instead: column 16383 starts it
  // at 16380.
  b.fromCol = col >= kMaxCol - 3 ? col - 3 : col + 1;
  b.fromX = col >= kMaxCol - 3 ? 49 : 15;
  // Taken before the loop below, which only restates the same point as an offset in a later
  // column, so `left` stays right.
  b.left = lefts[static_cast<size_t>(b.fromCol)] + b.fromX;
  b.top = static_cast<std::int64_t>(b.fromRow) * kRowPixels + b.fromY;
  // An offset must lie inside its column. With 15 px and a first column 10 px wide, the box starts
  // 5 px into the next one; hidden columns of width 0 are passed over the same way.
  while (b.fromX >= width(b.fromCol)) {
    b.fromX -= width(b.fromCol);
    ++b.fromCol;
  }
  // Both sizes are counted from the starting cell's edge, so the offset is added first. For cell
  // (1, 0) with default columns w is 143, which passes two columns of 64 and ends 15 px into
  // column 3; h is 84, which passes four rows and ends 4 px into row 4.
  int w = kNoteWidth + b.fromX;
  int h = kNoteHeight + b.fromY;
  b.toCol = b.fromCol;
  b.toRow = b.fromRow;
  while (w >= width(b.toCol) && b.toCol < kMaxCol) {
    w -= width(b.toCol);
    ++b.toCol;
  }
  while (h >= kRowPixels && b.toRow < kMaxRow) {
    h -= kRowPixels;
    ++b.toRow;
  }
  b.toX = w;
  b.toY = h;
  return b;
}

// Text as XML character data; control characters, which XML cannot hold,
// in the workbook's own _xHHHH_ form.
void AppendEscaped(std::string& out, const QString& text) {
  // The loop runs over UTF-8 bytes. Those of a multi-byte character are 0x80 or above, match no
  // case and are copied unchanged.
  for (const char c : text.toStdString()) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        // Without the cast, a platform with signed char would see UTF-8 bytes as negative and
        // escape them as control characters. Byte 1 becomes _x0001_; tab and line breaks are
        // allowed in XML and stay.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          char buf[16];
          std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
}

// 96 pixels and 72 points make an inch: 128 px gives "96", 74 px gives "55.5".
std::string Points(std::int64_t pixels) { return NumberText(static_cast<double>(pixels) * 0.75); }

}  // namespace

// The digit is 7 px wide, with 5 px of padding.
int ColumnPixels(double width) {
  // Below 1 the padding shrinks with the width; both formulas give 12 px at 1.0, so there is no
  // jump. 8.43 gives 59 + 5 = 64.
  return width < 1.0 ? static_cast<int>(width * 12.0 + 0.5) : static_cast<int>(width * 7.0 + 0.5) + 5;
}

CommentParts WriteCommentParts(const std::vector<std::pair<std::pair<int, int>, QString>>& notes,
                               const std::vector<int>& pixels) {
  // One entry more than there are columns, so the running sum can also store the right edge of the
  // last one.
  std::vector<std::int64_t> lefts(static_cast<size_t>(kMaxCol) + 1, 0);
  for (size_t c = 0; c < static_cast<size_t>(kMaxCol); ++c) lefts[c + 1] = lefts[c] + pixels[c];

  CommentParts p;
  p.comments =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>"
      "</author></authors><commentList>";
  // Shape numbers come in blocks of 1,024 (the drawing's id map names the
  // blocks); the first sheet's begin at 1,025.
  std::string blocks;
  // The bound is inclusive because numbering starts one past the block's start: 1,023 notes end at
  // 2,047 and need "1", while the 1,024th is shape 2,048 and needs "1,2".
  for (size_t i = 0; i <= notes.size() / 1024; ++i) blocks += (i ? "," : "") + std::to_string(i + 1);
  p.drawing =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap "
      "v:ext=\"edit\" data=\"" +
      blocks +
      "\"/></o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
      "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" "
      "o:connecttype=\"rect\"/></v:shapetype>";
  size_t n = 0;
  for (const auto& [at, text] : notes) {
    const auto [row, col] = at;
    // Notes count from 0 but addresses from 1: (6, 1) becomes B7. The drawing's x:Row and x:Column
    // below count from 0 and take the numbers as they are.
    p.comments += "<comment ref=\"" + (ColumnLetters(col + 1) + QString::number(row + 1)).toStdString() +
                  "\" authorId=\"0\"><text><r><rPr><sz val=\"8\"/><color indexed=\"81\"/><rFont "
                  "val=\"Tahoma\"/><family val=\"2\"/></rPr><t>";
    AppendEscaped(p.comments, text);
    p.comments += "</t></r></text></comment>";

    const NoteBox b = PlaceNote(row, col, lefts, pixels);
    ++n;
    p.drawing += "<v:shape id=\"_x0000_s" + std::to_string(1024 + n) +
                 "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:" + Points(b.left) +
                 "pt;margin-top:" + Points(b.top) + "pt;width:" + Points(kNoteWidth) +
                 "pt;height:" + Points(kNoteHeight) + "pt;z-index:" + std::to_string(n) +
                 ";visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\"><v:fill "
                 "color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/><v:path "
                 "o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\"><div "
                 "style=\"text-align:left\"></div></v:textbox><x:ClientData "
                 "ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>";
    // The anchor's order is fixed by the format: start column, offset, start row, offset, then the
    // same for the end.
    const int anchor[] = {b.fromCol, b.fromX, b.fromRow, b.fromY, b.toCol, b.toX, b.toRow, b.toY};
    for (size_t i = 0; i < std::size(anchor); ++i) p.drawing += (i ? ", " : "") + std::to_string(anchor[i]);
    p.drawing += "</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>" + std::to_string(row) +
                 "</x:Row><x:Column>" + std::to_string(col) + "</x:Column></x:ClientData></v:shape>";
  }
  p.comments += "</commentList></comments>";
  p.drawing += "</xml>";
  return p;
}

bool AddCommentParts(const QString& path, CommentParts parts, QString& error) {
  if (!LoadLibraries(error)) return false;
  int zerr = 0;
  // Without ZIP_CREATE among the flags, a missing file is an error, not a new archive.
  zip_t* za = lib.zip_open(QFile::encodeName(path).constData(), 0, &zerr);
  if (za == nullptr) {
    error = QStringLiteral("Не удалось дописать примечания в книгу %1.").arg(path);
    return false;
  }
  const char* kTypes = "[Content_Types].xml";
  const char* kSheet = "xl/worksheets/sheet1.xml";
  const char* kSheetRels = "xl/worksheets/_rels/sheet1.xml.rels";
  std::string types, sheet;
  size_t typesEnd = std::string::npos, sheetEnd = std::string::npos;
  // The sheet must have no relationships part yet, since the one written below would replace its
  // links. If any of these conditions fails, both positions stay npos and the book is refused.
  if (ReadZipPart(za, kTypes, types) && ReadZipPart(za, kSheet, sheet) &&
      lib.zip_name_locate(za, kSheetRels, 0) < 0) {
    typesEnd = types.rfind("</Types>");
    sheetEnd = sheet.rfind("</worksheet>");
  }
  // The r: prefix used by legacyDrawing must be declared ahead of the data. When the declaration
  // is missing, find gives npos, which is greater than the position of sheetData, and the book is
  // refused.
  if (typesEnd == std::string::npos || sheetEnd == std::string::npos ||
      sheet.find("xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"") >
          sheet.find("<sheetData")) {
    lib.zip_discard(za);
    error = QStringLiteral("Книга %1 записана не так, как ожидалось: примечания не добавлены.").arg(path);
    return false;
  }
  // The drawing gets its type by extension; the comments part, being plain .xml, needs an entry
  // under its own name.
  types.insert(typesEnd,
               "<Default Extension=\"vml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/><Override "
               "PartName=\"/xl/comments1.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>");
  // rId1 must match the drawing's Id in the relationships below.
  sheet.insert(sheetEnd, "<legacyDrawing r:id=\"rId1\"/>");
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing\" "
      "Target=\"../drawings/vmlDrawing1.vml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
      "Target=\"../comments1.xml\"/></Relationships>";
  // The order must match the list given to DeflateParts: index i pairs a name with its data.
  const char* names[] = {kTypes, kSheet, kSheetRels, "xl/drawings/vmlDrawing1.vml", "xl/comments1.xml"};
  // The deflated parts stay alive until the archive is closed.
  std::vector<Deflated> deflated;
  if (!DeflateParts({&types, &sheet, &rels, &parts.drawing, &parts.comments}, deflated)) {
    lib.zip_discard(za);
    error = QStringLiteral("Недостаточно памяти для записи книги.");
    return false;
  }
  for (std::size_t i = 0; i < deflated.size(); ++i) {
    const char* name = names[i];
    zip_source_t* src = DeflatedSource(za, deflated[i]);
    zip_int64_t index = lib.zip_name_locate(za, name, 0);
    // The types and the sheet exist and are replaced; the other three names are not expected in
    // the archive and are added, though a name found there is replaced too.
    const bool ok = src != nullptr &&
                    (index >= 0 ? lib.zip_file_replace(za, static_cast<zip_uint64_t>(index), src, 0) == 0
                                : (index = lib.zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8)) >= 0);
    if (!ok) {
      // libzip takes over a source only when the replace or add succeeds, so after a failure it
      // must be freed here.
      if (src != nullptr) lib.zip_source_free(src);
      lib.zip_discard(za);
      error = QStringLiteral("Недостаточно памяти для записи книги.");
      return false;
    }
  }
  return CloseZip(za, path, error);
}

}  // namespace workbook
