// "Вертушка": the switch-on and switch-off levels (mV) of the current meters' pulse detector
// (type 12 channels); modeless, one at a time.
#pragma once

#include <QDialog>

#include "core/FormHost.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Apply/OK round the levels to whole mV (half to even), store Config|ImpulseOn and ImpulseOff and
// refresh; "Сброс" only fills in the factory levels; "Закрыть" and Esc drop the fields.
class frmSetupVertuschka : public QDialog, public SingleForm<frmSetupVertuschka> {
  Q_OBJECT
  friend class SingleForm<frmSetupVertuschka>;

 public:
  QLineEdit* txtImpulseOn = nullptr;
  QLineEdit* txtImpulseOff = nullptr;
  QLabel* lblOtmetchickDrebezg = nullptr;  // "Уровень включения вертушки, мВ"
  QLabel* lblOtmetchickNoise = nullptr;    // "Уровень отключения вертушки, мВ"
  QPushButton* cmdReset = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdClose = nullptr;

  void cmdReset_Click();
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdClose_Click();

 protected:
  void reject() override;

 private:
  explicit frmSetupVertuschka(QWidget* owner);
  // Checks both fields; on success stores the levels and refreshes.
  bool ApplyVertuschka();
};
