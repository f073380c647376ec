// The report's workbooks: a new one written through the workbook library,
// and a template filled and saved as a new file.
#include "reports/modWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <vector>

#include "reports/WorkbookLibraries.h"
#include "reports/WorkbookNotes.h"
#include "reports/WorkbookSheetXml.h"
#include "reports/WorkbookZip.h"

namespace workbook {

namespace {

// The characters a spreadsheet shows for a value in its widest line (the
// general number form gives a number ten significant digits).
int ShownLength(const CellValue& v) {
  QString shown;
  switch (v.kind) {
    case CellValue::Kind::Text:
      shown = v.text;
      break;
    case CellValue::Kind::Long:
      shown = QString::number(v.whole);
      break;
    case CellValue::Kind::Double:
      // NaN and infinity are measured by the same text that SaveAs writes for them.
      shown = std::isfinite(v.real) ? QString::number(v.real, 'g', 10)
                                    : QString::fromStdString(NumberText(v.real));
      break;
    case CellValue::Kind::Empty:
      break;
  }
  int widest = 0;
  // Counting in UCS-4 makes a character outside the basic plane count once, not as its two UTF-16
  // halves.
  for (const QStringView line : QStringView(shown).split(u'\n'))
    widest = std::max(widest, static_cast<int>(line.toUcs4().size()));
  return widest;
}

// A column width (in widths of the digit 0) that holds `chars` characters of
// text: letters, capitals above all, are wider than the digit, and a little
// room keeps the text off the grid lines.
double ColumnWidthFor(int chars) { return std::min(255.0, std::ceil(chars * 1.2) + 2.0); }

}  // namespace

// ---- new workbook ---------------------------------------------------------

void NewWorkbook::Set(int row, int col, const CellValue& value) {
  // Finds the cell or creates it, so a value and a comment set separately for one position end up
  // in the same cell, in either order.
  Cell& c = cells_[{row, col}];
  c.value = value;
  // Marks even an Empty value as set: SaveAs then writes a formatted blank, while a cell with only
  // a comment gets no value written.
  c.hasValue = true;
}

void NewWorkbook::SetComment(int row, int col, const QString& text) {
  Cell& c = cells_[{row, col}];
  c.comment = text;
  c.hasComment = true;
}

bool NewWorkbook::SaveAs(const QString& path, QString& error) const {
  // All positions are checked before a file is created. The zero-based indexes below, the one into
  // `pixels` included, rely on this.
  for (const auto& [at, cell] : cells_) {
    if (!InSheet(at.first, at.second)) {
      error = QStringLiteral("Ячейка (%1, %2) вне листа.").arg(at.first).arg(at.second);
      return false;
    }
  }
  if (!LoadLibraries(error)) return false;
  QString tmp;
  // The workbook is built in the temporary, and `path` is left to CommitWorkbook at the end, so a
  // failure before that keeps an existing file there. Each failing exit from here on removes the
  // temporary.
  if (!ReserveTemporary(path, tmp, error)) return false;

  lxw_workbook_options options{};
  lxw_workbook* wb = lib.workbook_new_opt(QFile::encodeName(tmp).constData(), &options);
  if (wb == nullptr) {
    QFile::remove(tmp);
    error = QStringLiteral("Недостаточно памяти для книги.");
    return false;
  }
  lxw_worksheet* ws = lib.workbook_add_worksheet(wb, "Лист1");
  // The format belongs to the workbook and is freed with it by workbook_close, so it needs no
  // release of its own.
  lxw_format* text = lib.workbook_add_format(wb);
  lib.format_set_num_format(text, "@");

  // Each column as wide as its longest text, so no text is cut by its
  // neighbour; columns of short texts keep the usual width.
  std::map<int, int> widest;
  for (const auto& [at, cell] : cells_) {
    if (cell.hasValue) widest[at.second] = std::max(widest[at.second], ShownLength(cell.value));
  }
  constexpr double kDefaultWidth = 8.43;

  lxw_error failed = LXW_NO_ERROR;
  // One pixel width for each column of the sheet, counted from 0. WriteCommentParts gets the list
  // with the notes, so it must follow every width set below.
  std::vector<int> pixels(static_cast<size_t>(kMaxCol), kDefaultColumnPixels);
  for (const auto& [col, chars] : widest) {
    const double width = ColumnWidthFor(chars);
    // Five characters need ceil(6.0) + 2 = 8 and keep the usual width; six need ceil(7.2) + 2 = 10
    // and widen the column.
    if (width <= kDefaultWidth) continue;
    const auto c = static_cast<lxw_col_t>(col - 1);
    const lxw_error e = lib.worksheet_set_column(ws, c, c, width, nullptr);
    // Only the first error is kept for the message. The work goes on, because the workbook must
    // reach workbook_close in any case.
    if (e != LXW_NO_ERROR && failed == LXW_NO_ERROR) failed = e;
    pixels[c] = ColumnPixels(width);
  }
  std::vector<std::pair<std::pair<int, int>, QString>> notes;
  for (const auto& [at, cell] : cells_) {
    const auto r = static_cast<lxw_row_t>(at.first - 1);
    const auto c = static_cast<lxw_col_t>(at.second - 1);
    lxw_error e = LXW_NO_ERROR;
    if (cell.hasValue) {
      const CellValue& v = cell.value;
      switch (v.kind) {
        case CellValue::Kind::Text:
          e = lib.worksheet_write_string(ws, r, c, v.text.toUtf8().constData(), text);
          break;
        case CellValue::Kind::Long:
          // The sheet holds numbers as doubles, so whole numbers beyond 2^53 can lose their last
          // digits.
          e = lib.worksheet_write_number(ws, r, c, static_cast<double>(v.whole), text);
          break;
        case CellValue::Kind::Double:
          // A sheet has no number form for NaN and infinity, so they are written as text.
          e = std::isfinite(v.real) ? lib.worksheet_write_number(ws, r, c, v.real, text)
                                    : lib.worksheet_write_string(ws, r, c, NumberText(v.real).c_str(), text);
          break;
        case CellValue::Kind::Empty:
          e = lib.worksheet_write_blank(ws, r, c, text);
          break;
      }
    }
    const QString& note = cell.hasValue ? cell.value.note : QString();
    // A cell has room for one comment, so its own comment and the note of its value are joined,
    // the comment first and the note on a new line.
    if (cell.hasComment || !note.isEmpty())
      notes.push_back({{at.first - 1, at.second - 1},
                       !cell.hasComment ? note
                       : note.isEmpty() ? cell.comment
                                        : cell.comment + QLatin1Char('\n') + note});
    if (e != LXW_NO_ERROR && failed == LXW_NO_ERROR) failed = e;
  }
  // Closing writes the file and frees the workbook, so it runs after an earlier error too, and
  // `ws` and `text` are invalid afterwards. An earlier error takes precedence over the one from
  // closing.
  const lxw_error closed = lib.workbook_close(wb);
  if (failed == LXW_NO_ERROR) failed = closed;
  if (failed != LXW_NO_ERROR) {
    QFile::remove(tmp);
    error = QStringLiteral("Не удалось записать книгу %1: %2")
                .arg(path, QString::fromUtf8(lib.lxw_strerror(failed)));
    return false;
  }
  // The comments are added to the finished zip, hence after closing, and before the commit, so
  // that the target does not appear without them.
  if (!notes.empty() && !AddCommentParts(tmp, WriteCommentParts(notes, pixels), error)) {
    QFile::remove(tmp);
    return false;
  }
  return CommitWorkbook(tmp, path, error);
}

// ---- template -------------------------------------------------------------

TemplateWorkbook::TemplateWorkbook() : d(std::make_unique<TemplateSheet>()) {}
TemplateWorkbook::~TemplateWorkbook() = default;

bool TemplateWorkbook::Open(const QString& path, QString& error) {
  QByteArray bytes;
  if (!ReadFile(path, bytes, error)) return false;
  if (!OpenBytes(bytes, error)) return false;
  // Set last because OpenBytes replaces the whole object. A template opened from bytes alone has
  // no source path, and SaveAs then skips the overwrite test.
  d->sourcePath = QFileInfo(path).absoluteFilePath();
  return true;
}

bool TemplateWorkbook::OpenBytes(const QByteArray& bytes, QString& error) {
  d = std::make_unique<TemplateSheet>();
  if (d->Load(bytes, error)) return true;
  // A failed load may leave the sheet partly filled, so it is replaced by an empty one.
  d = std::make_unique<TemplateSheet>();
  return false;
}

QString TemplateWorkbook::ActiveSheetName() const { return d->sheetName; }

std::optional<std::pair<int, int>> TemplateWorkbook::Find(const QString& tag) const {
  for (const auto& [at, lines] : d->comments) {
    for (const QString& line : lines) {
      // Only the comment line is trimmed; a `tag` with outer spaces finds nothing. When several
      // cells carry the tag, the first one is returned.
      if (line.trimmed() == tag) return at;
    }
  }
  return std::nullopt;
}

bool TemplateWorkbook::Set(int row, int col, const CellValue& value, QString& error) {
  return d->SetCell(row, col, value, error);
}

bool TemplateWorkbook::SaveBytes(QByteArray& out, QString& error) const {
  QString tmp;
  // The file is deleted when `t` goes out of scope, so its bytes are read into `out` before the
  // return.
  QTemporaryFile t(QDir::tempPath() + QStringLiteral("/kelvora-workbook-XXXXXX.xlsx"));
  if (!t.open()) {
    error = QStringLiteral("Нет доступа к временной папке.");
    return false;
  }
  tmp = t.fileName();
  t.close();
  if (!SaveAs(tmp, error)) return false;
  return ReadFile(tmp, out, error);
}

bool TemplateWorkbook::SaveAs(const QString& path, QString& error) const {
  if (d->sheetPart.empty()) {
    error = QStringLiteral("Шаблон не открыт.");
    return false;
  }
  const QFileInfo target(path);
  // The plain path comparison also works when the file is gone; the canonical one catches a link
  // or another spelling of the same file. A missing target has an empty canonical path, hence the
  // test that it exists.
  if (!d->sourcePath.isEmpty() &&
      (target.absoluteFilePath() == d->sourcePath ||
       (target.exists() && target.canonicalFilePath() == QFileInfo(d->sourcePath).canonicalFilePath()))) {
    error = QStringLiteral("Шаблон не может быть перезаписан отчетом.");
    return false;
  }
  // The copy takes the new sheet XML, so the entries read from the template stay as they were and
  // the workbook can be filled further and saved again.
  std::vector<ZipPart> entries = d->entries;
  if (d->sheetChanged) {
    for (ZipPart& e : entries) {
      if (e.name == d->sheetPart) e.data = d->SheetXml();
    }
  }
  QString tmp;
  if (!ReserveTemporary(path, tmp, error)) return false;
  if (!WriteZip(entries, tmp, error)) {
    QFile::remove(tmp);
    return false;
  }
  return CommitWorkbook(tmp, path, error);
}

}  // namespace workbook
