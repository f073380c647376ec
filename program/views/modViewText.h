// Number texts and text placement shared by the analysis views: numbers in the user's locale
// (QLocale()), without thousands separators except in the "Standard" form.
#pragma once

#include <QString>

class QPainter;

// The "Standard" form: thousands separators and two decimals ("1 234,50").
QString StandardText(double value);
// The shortest decimal text of a number, at most 15 significant digits, no
// exponent and no thousands separators ("2", "2,75", "-0,5", "1000000").
QString ShortText(double value);
// A fixed number of decimals without thousands separators ("12,4").
QString FixedText(double value, int decimals);

// Draws a text with the top left corner of its line at (x, y), in the
// painter's font and pen.
void DrawTextTopLeft(QPainter& painter, int x, int y, const QString& text);
