// frmServiceOtmetchick, "Искусственный отметчик": a synthetic once-per-revolution pulse train in one
// channel of the record, which becomes a phase-marker channel; modeless, owned, one instance.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "core/FormHost.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class UpDownControl;

// PeriodN periods, one pulse sample (code 8190) each, the first shifted by ShiftF degrees; other
// samples 0. "Применить" builds; "ОК" builds and, on success, saves to Otmetchick and closes.
class frmServiceOtmetchick : public QDialog, public SingleForm<frmServiceOtmetchick> {
  Q_OBJECT
  friend class SingleForm<frmServiceOtmetchick>;

 public:
  // ---- Controls ----
  QLineEdit* txtPeriodN = nullptr;
  UpDownControl* udPeriodN = nullptr;  // 1..1024
  QLabel* lblChannelA = nullptr;
  QLineEdit* txtChannelA = nullptr;
  UpDownControl* udChannelA = nullptr;  // 1..32
  QLineEdit* txtChannelO = nullptr;
  UpDownControl* udChannelO = nullptr;  // 1..32
  QLabel* lblShiftF = nullptr;
  QLineEdit* txtShiftF = nullptr;
  UpDownControl* udShiftF = nullptr;  // 0..359
  QGroupBox* fraFront = nullptr;
  std::array<QRadioButton*, 2> optFront{};  // 0 rising edge, 1 falling edge
  QCheckBox* chkOnZero = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdApply = nullptr;

  // ---- Values (section Otmetchick) ----
  std::int32_t PeriodN = 16;
  std::int32_t ChannelA = 1;
  std::int32_t ChannelO = 32;
  std::int32_t ShiftF = 0;
  bool Front = true;
  std::int32_t OnZero = 1;

  // ---- Public procedure ----
  // Enables the controls of the chosen trigger mode.
  void ConfigElements();

  // ---- Events ----
  void optFront_Click(int Index);
  void chkOnZero_Click();
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

  // True when the marker channel was built.
  bool BuildOtmetchick();

 protected:
  void reject() override;

 private:
  explicit frmServiceOtmetchick(QWidget* owner);
  ~frmServiceOtmetchick() override;

  // A numeric field with its spin control: typing sets the value when the
  // text is a whole number, a spin step writes its own position into the
  // field.
  void BindField(QLineEdit* field, UpDownControl* spin, std::int32_t* value);
};
