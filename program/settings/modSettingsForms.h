// Small helpers of the settings dialogs' layouts, which are given in twips.
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

#include "core/twips.h"

namespace settingsforms {

// A control's place (left, top, width, height) in twips, as pixels.
inline QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(TwipsToPixelsLng(left), TwipsToPixelsLng(top), TwipsToPixelsLng(width),
               TwipsToPixelsLng(height));
}

// The dialogs' text size: 11 pixels, the size the twips layouts were drawn
// for, in the application's font family.
inline void UseDialogFont(QWidget* window) {
  QFont font = window->font();
  font.setPixelSize(11);
  window->setFont(font);
}

}  // namespace settingsforms
