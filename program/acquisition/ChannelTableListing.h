// The channel table as a plain text listing for the printer: a heading, one padded line per
// switched-on channel, the synchronisation block when it is on.
#pragma once

#include <QString>
#include <vector>

struct ListingLine {
  QString text;
  bool bold = false;
};

// What the listing takes from the channel setup dialog.
struct ListingDialogTexts {
  bool differential = false;  // the differential switch is on
  QString inputMode;          // text of the selected input mode
  QString help;               // the mode's help text
  QString adType;             // analogue type list
  QString adMode;             // sub-mode list
  QString adChannel;          // channel list
  QString threshold;          // threshold field
};

// The lines in printing order (an empty text is an empty line): channel lines from the table as
// stored (last Apply or loaded file), the differential note and synchronisation from `dialog`.
std::vector<ListingLine> ChannelTableListing(const ListingDialogTexts& dialog);

// Splits a line that is longer than `width` characters at the last blank
// that keeps a piece within the width (anywhere when there is none); a width
// below 1 leaves the line whole.
std::vector<QString> WrapListingLine(const QString& text, int width);
