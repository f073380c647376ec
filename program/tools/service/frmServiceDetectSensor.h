// frmServiceDetectSensor, "Тарировка датчиков биения": a runout sensor's static characteristic over
// 31 gaps of 500 µm; modeless, owned by the main window, one instance.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "core/FormHost.h"

class KeyedStatusBar;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// Each "ОК" reads all inputs' mean level once (waiting for the module) and beeps; after the last
// step the report goes to the clipboard. Name, remark and deviation are kept in section Sensor.
class frmServiceDetectSensor : public QDialog, public SingleForm<frmServiceDetectSensor> {
  Q_OBJECT
  friend class SingleForm<frmServiceDetectSensor>;

 public:
  // ---- Controls ----
  QComboBox* cmbChannel = nullptr;  // "1".."32": the input number - 1
  QLineEdit* txtSensor = nullptr;
  QLineEdit* txtRemark = nullptr;
  QLineEdit* txtRazbros = nullptr;     // admissible deviation, %
  QTableWidget* MSFlexGrid = nullptr;  // 32 x 4: gap, level, coefficient, spread
  QPlainTextEdit* txtInfo = nullptr;
  KeyedStatusBar* StatusBar = nullptr;  // panel "Info"
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdReset = nullptr;
  QPushButton* cmdCopy = nullptr;
  QPushButton* cmdClose = nullptr;

  // ---- State ----
  std::int32_t StepNumber = 0;  // the step measured next, gap StepNumber x 500 µm
  std::array<std::int16_t, 31> StepLevel{};
  std::array<float, 30> StepKpr{};
  std::array<std::int32_t, 30> StepSpread{};
  float KprRecommended = 0;
  std::int32_t RangeRecommended = 0;

  // ---- Public procedures ----
  void Reset();
  void CopyData();

  // ---- Events ----
  void cmdOK_Click();
  void cmdReset_Click();
  void cmdCopy_Click();
  void cmdClose_Click();
  void txtRazbros_Change();

  // The status panel's text.
  QString StatusText() const;

 protected:
  void reject() override;

 private:
  explicit frmServiceDetectSensor(QWidget* owner);
  ~frmServiceDetectSensor() override;

  void SetStatus(const QString& text);
  // ReadDataChannels into column 1 of DataChannelsADC, with the busy
  // pointer and OK and Close off; -1 when the library is missing.
  std::int32_t ReadLevels();
  void RecommendRange(std::int32_t s);
};
