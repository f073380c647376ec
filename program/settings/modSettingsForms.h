// Small helpers of the settings dialogs' layouts, which are given in twips.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include "model/twips.h"

namespace settingsforms {

// The dialogs' text size: 11 pixels, the size the twips layouts were drawn
// for, in the application's font family.
inline void UseDialogFont(QWidget* window) {
  QFont font = window->font();
  font.setPixelSize(11);
  window->setFont(font);
}

// A label and a button of a dialog, named as their controls, in place.
inline QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, QRect where) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(where);
  return l;
}
inline QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect where) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(where);
  b->setAutoDefault(false);
  return b;
}

}  // namespace settingsforms
