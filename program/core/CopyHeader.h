// The header printed above a view on the copy canvas: the object, the shown
// channels and the view's name. User-interface thread only.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <vector>

class PictureBox;
class QFont;
class QPainter;
class QWidget;

// One printed piece of the header: its text (lines joined by CR LF) and colour.
struct CopyHeaderLine {
  QString text;
  QColor color;
};

// The header of a view's copy: the object (station, unit, mode, rotation
// speed, date and time), one line per shown channel in its colour, the
// caller's channel text per shown channel in that channel's colour, and the
// view's name.
std::vector<CopyHeaderLine> CopyHeaderLines(const QString& viewText, const QString& channelText);

// Prints the lines one below the other from the top of the painter's
// device, in the given font; returns the height used (each piece's lines
// times the font's line spacing).
std::int32_t PaintCopyHeader(QPainter& painter, const QFont& font, const std::vector<CopyHeaderLine>& lines);

// The width of the widest header line in the font (tabs expanded to the
// font's tab stops), so that a canvas can be made wide enough for it.
int CopyHeaderWidth(const QFont& font, const std::vector<CopyHeaderLine>& lines);

// The copy canvas takes the width of the view's picture, or of the header
// when that is wider, and at least the height of the header, the header is printed at its top in the canvas's
// font, and `height` receives the height used. The caller copies the
// view's picture below that height.
void PrintCopyHeader(PictureBox* canvas, const QWidget* viewPicture, const QString& viewText,
                     const QString& channelText, std::int32_t& height);
