// "Отметчик" (Setup > "Отметчик"): how the phase marks are found on the
// phase-marker channel. Automatic mode: the library finds the trigger level
// and direction from the signal, with bounce and noise rejection; manual
// mode: the level is typed and the direction chosen. Modeless, owned by the
// main window, one at a time.
//
// Apply checks the fields of the mode first and stores nothing unless they
// all read (a refusal is silent); then it stores the mode and its values
// under Otmetchick and runs the refresh step. In the automatic mode the
// level and direction found are shown and kept in the globals only.
#pragma once

#include <QDialog>
#include <array>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmSetupOtmetchick : public QDialog, public SingleForm<frmSetupOtmetchick, &SetupOtmetchickLoaded> {
  Q_OBJECT
  friend class SingleForm<frmSetupOtmetchick, &SetupOtmetchickLoaded>;

 public:
  QCheckBox* chkOtmetchickAuto = nullptr;
  QGroupBox* Frame2 = nullptr;
  QLineEdit* txtOtmetchickDrebezg = nullptr;
  QLabel* lblOtmetchickDrebezg = nullptr;
  QLineEdit* txtOtmetchickNoise = nullptr;
  QLabel* lblOtmetchickNoise = nullptr;
  QGroupBox* Frame1 = nullptr;
  QLineEdit* txtOtmetchickLevel = nullptr;
  QLabel* lblOtmetchick = nullptr;
  std::array<QRadioButton*, 2> optOtmetchick{};  // 0 rising, 1 falling
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdClose = nullptr;

  void Form_Activate();
  void chkOtmetchickAuto_Click();
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdClose_Click();
  bool ApplyOtmetchick();

 protected:
  bool event(QEvent* e) override;
  void reject() override;

 private:
  explicit frmSetupOtmetchick(QWidget* owner);
};
