// "Отметчик": how the phase marks are found on the phase-marker channel (automatic: the library
// finds level and direction; manual: typed level and chosen direction); modeless, one at a time.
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

// Apply stores nothing unless every field of the mode reads (refused silently), then stores under
// Otmetchick and refreshes; an automatic level and direction found stay in the globals only.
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
