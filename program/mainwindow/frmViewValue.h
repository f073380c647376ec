// frmViewValue, "Переменные": the current value of one of a fixed list of the program's variables
// (name trimmed, any case); changes nothing. Modeless, no owner, opened from the about box.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/FormHost.h"

class QComboBox;
class QLineEdit;

class frmViewValue : public QWidget, public SingleForm<frmViewValue> {
  Q_OBJECT
  friend class SingleForm<frmViewValue>;

 public:
  QComboBox* cmbValue = nullptr;  // editable; reads "Combo1" until used
  QLineEdit* txtInfo = nullptr;

  // The names of the list, in order.
  static const QStringList& ValueNames();
  // What txtInfo shows for a typed name: "" for blanks only, the name's
  // line, or "Unknown value ...".
  static QString ValueText(const QString& typed);

  // Shows the value for the current text of cmbValue.
  void OutData();

 private:
  explicit frmViewValue(QWidget* owner);
};
