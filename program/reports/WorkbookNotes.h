// Cell comments of a new workbook: their comments part and drawing, laid
// out by the columns' widths and added to the archive the workbook library
// wrote.
#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace workbook {

// A column's width on screen, pixels, for the default font, as spreadsheet
// programs round a width given in widths of the digit 0.
int ColumnPixels(double width);
inline constexpr int kDefaultColumnPixels = 64;  // width 8.43

// The comments part and its drawing, as XML text.
struct CommentParts {
  std::string comments;
  std::string drawing;
};

// The parts of `notes` ((row, column) from 0, text) in row-major order;
// `pixels` holds each column's width in pixels, kMaxCol of them.
CommentParts WriteCommentParts(const std::vector<std::pair<std::pair<int, int>, QString>>& notes,
                               const std::vector<int>& pixels);

// Adds the comments and their drawing to the workbook the library wrote at
// `path` (a single sheet without links of its own): the two parts, the
// sheet's links to them, its reference to the drawing, their content types.
// False, the file left for the caller to remove, with the reason in `error`.
bool AddCommentParts(const QString& path, CommentParts parts, QString& error);

}  // namespace workbook
