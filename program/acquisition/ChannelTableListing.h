// The channel table as a plain text listing for the printer: a bold heading,
// one line per switched-on channel with its columns padded to the widest
// value, and the synchronisation block when synchronisation is on.
//
// The channel lines come from the channel table as stored (the last Apply or
// the last loaded file); the differential note and the synchronisation block
// come from the dialog's controls as they stand, so the caller hands in
// their texts.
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

// The lines in printing order; an empty text is an empty line.
std::vector<ListingLine> ChannelTableListing(const ListingDialogTexts& dialog);

// Splits a line that is longer than `width` characters at the last blank
// that keeps a piece within the width (anywhere when there is none); a width
// below 1 leaves the line whole.
std::vector<QString> WrapListingLine(const QString& text, int width);
