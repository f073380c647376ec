// "Вертушка" (Setup menu): the switch-on and switch-off levels, in mV, of
// the pulse detector of the current meters (channels of type 12).
// Modeless, owned by the main window, one at a time.
//
// Both fields accept digits, one decimal comma and a leading sign (the
// numeric key filter with the field). Apply and OK check them, round them
// to whole millivolts (a half to the even neighbour), store ImpulseOn and
// ImpulseOff with their keys Config|ImpulseOn and Config|ImpulseOff and
// run the refresh step; "Сброс" only puts the factory levels into the
// fields; "Закрыть", Esc and the close box drop the fields.
//
//   frmSetupVertuschka* d = frmSetupVertuschka::Show();
//   d->txtImpulseOn->setText("3600");
//   d->cmdApply->click();
#pragma once

#include <QDialog>

#include "core/FormHost.h"

class QLabel;
class QLineEdit;
class QPushButton;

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
