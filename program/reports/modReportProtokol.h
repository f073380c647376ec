// Отчет > "Протокол": one workbook for all data files (*.klv) of the folder
// of the current data file, a band of three rows per file, saved as
// Report.xlsx in that folder and offered for opening.
#pragma once

#include <cstdint>

namespace workbook {
class NewWorkbook;
}

void mnuReportProtokol_Click();

// The columns of one switched-on channel of the record in memory in the
// band whose first row is `row` (header column at `col`, then its
// parameter columns, the parameters computed here); returns the column
// after the last one taken.
int WriteProtocolChannel(workbook::NewWorkbook& book, int row, int col, std::int32_t ch);
