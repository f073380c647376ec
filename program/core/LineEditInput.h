// What a line edit lets in: the key filters of numeric fields and the
// selection of the whole text on focus. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QLineEdit;

// Whether a typed character may enter a numeric field: the key code to pass
// on, or 0 to swallow it. Codes up to 26 (backspace, Enter, the Ctrl
// combinations) pass; a digit passes; "," passes when the field's selection
// covers its whole text or the text holds no ","; "-" and "+" pass at
// position 0 when the selection covers the whole text or the text holds
// neither sign; everything else ("." and the blank included) is swallowed.
// Without a field (nullptr) "," and the signs are swallowed too.
std::int16_t KeyAsciiNumeric(std::int16_t keyAscii, const QLineEdit* box);

// Makes a line edit a numeric field: every typed character goes through
// KeyAsciiNumeric first. Keys without a character (arrows, Delete) and the
// Ctrl combinations reach the field unchanged. Installing twice is harmless.
// withBox false judges the keys without the field: only digits (and the
// control codes) enter, as for a field of whole positive numbers.
void InstallKeyAsciiNumeric(QLineEdit* box, bool withBox = true);
// The same with a filter of the field's own: it gets the key code (255 for
// any character outside ASCII) and the field, and returns the code to pass
// on or 0. Keys without a character, control characters and the Ctrl
// combinations never reach it. One filter per field (a second call does
// nothing).
void InstallKeyAsciiFilter(QLineEdit* box,
                           std::function<std::int16_t(std::int16_t, const QLineEdit*)> filter);
// Selects the whole text of the field each time it gets the focus (again
// after the click that gave the focus has placed the caret). Installing
// twice is harmless.
void SelectAllOnFocus(QLineEdit* box);
