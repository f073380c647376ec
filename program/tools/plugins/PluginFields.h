// Small pieces the plug-in windows share: numeric fields (digits and control keys, whole text
// selected on focus) and read-only result fields.
#pragma once

class QLineEdit;
class QWidget;

namespace plugins {

// A field of whole positive numbers: keys through KeyAsciiNumeric without
// the field (only digits and control keys enter), whole text selected on
// focus.
QLineEdit* NumericField(QWidget* parent, const char* name);

}  // namespace plugins
