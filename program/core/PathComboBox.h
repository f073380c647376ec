// A drop-down list of paths (folders, drives) that may be longer than the
// field: the field shows the chosen path shortened in its middle with "…"
// when it does not fit, and the list's tool tip, like each item's, holds
// the whole path. The items' texts stay the whole paths (itemText,
// currentText). Carries the property "freeText" for code that walks the
// widgets.
#pragma once

#include <QComboBox>

class PathComboBox : public QComboBox {
 public:
  explicit PathComboBox(QWidget* parent = nullptr);

  // The text the field shows now: the whole path or its shortened form.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
