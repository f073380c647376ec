// Отчет > "По шаблону": the measured parameters of every data file (*.klv)
// of the current file's folder fill the cells of a user's template whose
// comments carry the cells' tags; the filled workbook is saved as a new
// file beside the data files (the template's name, the date and time) and
// opened by the desktop. The template itself is never written.
#pragma once

#include <QString>
#include <cstdint>

namespace workbook {
class TemplateWorkbook;
}

void mnuReportPattern_Click();

// The tags of channel ch of the record in memory, each followed by "/" and
// a code: by type, place and direction ("Kelvora/‹mode›/Биение/‹place›/
// ‹direction›") and by number ("Kelvora/‹mode›/5/Вертушка").
QString AttributeTag(std::int32_t ch);
QString NumberTag(std::int32_t ch);

// Computes channel ch of the record in memory and writes its values into
// the tagged cells (runout, vibration and current-meter channels; other
// types write nothing). False with `error` when a cell could not be set.
bool WriteTemplateChannel(workbook::TemplateWorkbook& book, std::int32_t ch, QString& error);
