// What the general settings dialogs share: places in twips, typed numbers, trimmed and cut texts,
// the refresh step without its wait notice. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

#include "model/twips.h"  // TwipsRect

class QWidget;

// Gives a dialog whose controls stand at places given in twips the 8 pt
// text those places were measured for.
void UseFormFont(QWidget* dialog);

// How a typed text reads as a whole number.
enum class FieldNumber {
  Ok,         // a number that fits 32 bits
  NotNumber,  // empty, or no number at all
  TooLarge,   // a number whose nearest whole value does not fit 32 bits
};
// The text as a number in the user's locale (a decimal comma or point, a
// sign, an exponent), then the nearest whole number, a half going to the
// even neighbour. *value is set only for Ok.
FieldNumber ReadFieldLong(const QString& text, std::int32_t* value);

// The text without leading and trailing blanks (spaces only: the line
// breaks of a note stay inside).
QString TrimBlanks(const QString& text);
// The first n characters of the text; a character made of two UTF-16 units
// is never cut in half.
QString LeftChars(const QString& text, int n);

// The refresh step with its argument 1 while WarningLoaded reads True, so
// that the step opens no wait notice over a dialog; WarningLoaded gets its
// value back afterwards, also when the step raises an error.
void AccountAllAndRefreshWithoutNotice();
