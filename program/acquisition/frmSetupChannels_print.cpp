// The channel setup dialog: the printout of the channel table.
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>

#include "acquisition/frmSetupChannels.h"
#include "core/modDialogs.h"

// Prints the channel table with what the dialog's controls show at that moment. The click handler
// prepares the printer, lets the user confirm it, takes the texts of the controls through the
// listing, and paints the resulting lines page by page. A printer error at any stage aborts the
// job, and the painter's result is false.
std::vector<ListingLine> frmSetupChannels::Listing() const {
  ListingDialogTexts d;
  d.differential = chkChannelDifferential->isChecked();
  d.inputMode = cmbInputMode->currentText();
  d.help = txtInfo->text();
  d.adType = cmbSynchroAdType->currentText();
  d.adMode = cmbSynchroAdMode->currentText();
  d.adChannel = cmbSynchroAdChannel->currentText();
  d.threshold = txtSynchroAdPorog->text();
  return ChannelTableListing(d);
}

bool frmSetupChannels::PrintListing(QPrinter& printer, const std::vector<ListingLine>& lines) {
  QPainter painter;
  if (!painter.begin(&printer)) {
    printer.abort();
    return false;
  }
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(8);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  QFont bold = font;
  bold.setBold(true);
  painter.setFont(font);
  // Measured against the printer, so that the line step and the column count are in its dots and
  // not in the screen's.
  const QFontMetrics metrics(font, &printer);
  const QRect page = painter.viewport();
  const int step = metrics.lineSpacing();
  // A line wider than the page goes on in the next line rather than off
  // the paper.
  const int columns = std::max(1, page.width() / std::max(1, metrics.horizontalAdvance(QLatin1Char('0'))));
  int y = 0;
  for (const ListingLine& line : lines) {
    painter.setFont(line.bold ? bold : font);
    for (const QString& piece : WrapListingLine(line.text, columns)) {
      // Checked before drawing: with a step of 100 on a page 1050 high, y = 900 still fits and y =
      // 1000 starts a new page.
      if (y + step > page.height()) {
        if (!printer.newPage()) {
          printer.abort();
          return false;
        }
        y = 0;
      }
      // drawText takes the baseline, hence the ascent added to the line's top.
      painter.drawText(0, y + metrics.ascent(), piece);
      y += step;
    }
    if (printer.printerState() == QPrinter::Error) {
      printer.abort();
      return false;
    }
  }
  if (!painter.end() || printer.printerState() == QPrinter::Error) {
    printer.abort();
    return false;
  }
  return true;
}

void frmSetupChannels::cmdPrint_Click() {
  QPrinter printer(QPrinter::HighResolution);
  if (PrinterSetup) PrinterSetup(printer);
  // Cancel in the print dialog prints nothing.
  if (!ChoosePrinter(printer, QStringLiteral("Печать"))) return;
  PrintListing(printer, Listing());
}
