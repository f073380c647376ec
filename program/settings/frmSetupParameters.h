// "Параметры" (Setup menu): the general options on four tabs (section Parameters, the thirteen
// colours of section Color, the record's sampling rate and pole count); modeless, one at a time.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// Edits live in the controls until Apply/OK, which check every field and change nothing unless
// all pass. "Сброс" deletes every stored setting and, when agreed, ends the program.
class frmSetupParameters : public QDialog, public SingleForm<frmSetupParameters, &SetupParametersLoaded> {
  Q_OBJECT
  friend class SingleForm<frmSetupParameters, &SetupParametersLoaded>;

 public:
  static constexpr int kColorCount = 13;

  QTabWidget* SSTab1 = nullptr;

  // "Общие"
  QCheckBox* chkVisibleChannels = nullptr;
  QCheckBox* chkColorType = nullptr;
  QCheckBox* chkFileLastLoad = nullptr;
  QCheckBox* chkAutoY0 = nullptr;
  QCheckBox* chkViewRealTime = nullptr;
  QLineEdit* txtClearanceBegin = nullptr;
  QLineEdit* txtClearanceEnd = nullptr;
  QLineEdit* txtScanTime = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;

  // "Обработка"
  QCheckBox* chkAccountOffset = nullptr;
  QCheckBox* chkStatusFilterConst = nullptr;
  QCheckBox* chkStatusFilterBienie = nullptr;
  QLineEdit* txtFreqDesc = nullptr;
  QLineEdit* txtPolus = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QCheckBox* chkSignalParameterMax = nullptr;
  QCheckBox* chkClearData = nullptr;
  QCheckBox* chkRecordAuto = nullptr;

  // "Напоминание"
  QCheckBox* chkReminderConvertFile = nullptr;
  QCheckBox* chkReminderOverload = nullptr;
  QCheckBox* chkReminderClearenceMin = nullptr;
  QCheckBox* chkReminderClearenceMax = nullptr;
  QCheckBox* chkReminderFileSave = nullptr;
  QCheckBox* chkReminderDetectADC = nullptr;
  QCheckBox* chkReminderChannelConnect = nullptr;
  QGroupBox* Frame1 = nullptr;  // "Допустимая частота дискретизации"
  QLineEdit* txtFreqDescGoodBienie = nullptr;
  QLineEdit* txtFreqDescGoodVibro = nullptr;
  QLineEdit* txtFreqDescGoodVitok = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;

  // "Цвета": row i is swatch pctColor(i) with caption Label1(i).
  QLabel* Label1(int i) const { return label1_.at(static_cast<std::size_t>(i)); }
  QLabel* pctColor(int i) const { return pctColor_.at(static_cast<std::size_t>(i)); }
  QPushButton* cmdSelectColorType = nullptr;  // "Типы"

  QPushButton* cmdReset = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  // The colour that swatch i holds (R + 256 G + 65536 B).
  std::int32_t SwatchColor(int i) const { return swatch_.at(static_cast<std::size_t>(i)); }
  // The caption that carries the underline, -1 when none.
  int UnderlinedLabel() const;

  // ---- Public procedures ---------------------------------------------------
  // Lets the user choose the colour of swatch Index (the colour chooser
  // starts on the swatch's colour; Cancel keeps it).
  void SelectColor(int Index);
  // Underlines caption Index and no other.
  void UnderLineLabelColor(int Index);

  // ---- Handlers ------------------------------------------------------------
  void SSTab1_Click();
  void cmdSelectColorType_Click();
  void cmdReset_Click();
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmSetupParameters(QWidget* owner);
  void BuildControls();
  QWidget* BuildColorTab();
  void Form_Load();
  void PaintSwatch(int i);
  bool ApplyParameters();

  RecordOrigin origin_;  // the rate and pole count shown are this record's

  std::array<QLabel*, kColorCount> label1_{};
  std::array<QLabel*, kColorCount> pctColor_{};
  std::array<std::int32_t, kColorCount> swatch_{};
};
