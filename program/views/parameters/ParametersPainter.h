// Printing the parameters page: a fixed-pitch font with Cyrillic letters
// at the largest size from 200 points down to 8 at which the text fits the
// picture, tab stops every 8 columns, and the text centred (a blank on each
// side) unless the overlay mode puts it at the top left.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QPaintDevice;
class QPainter;

// The page's font family at a point size: Liberation Mono (the metrics of
// Courier New), fixed pitch.
QFont PageFont(int pointSize);

// Tabs as blanks up to the next multiple of 8 columns of their line.
QString ExpandTabs(const QString& text);

// Width (longest line) and height (lines × line height) of a text, lines
// split at CR LF, in a font on a device.
QSize PageTextSize(const QString& text, const QFont& font, QPaintDevice* device);

// The first point size from 200 down to 8 at which the text is narrower and
// lower than `outer`; 8 when none is.
int PageFontSize(const QString& text, QSize outer, QPaintDevice* device);

// Prints the page on a painter whose device is `size` large and already
// cleared: the text (tabs expanded) at the fitting size; centred with a
// blank in front and behind unless `topLeft`; each further line from the
// left edge.
void PaintParametersPage(QPainter& painter, QSize size, const QString& text, bool topLeft);
