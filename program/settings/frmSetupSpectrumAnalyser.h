// "Спектральный анализ": the FFT block sizes for a loaded record and for a measurement, and the
// smoothing window Apply multiplies into the record in memory; modeless, one at a time.
#pragma once

#include <QDialog>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// Apply checks the fields in screen order (a box for the first bad one) before it stores anything.
// Samples take one window, once (SmoothingWindowInSamples). Alpha and overlap are only kept.
class frmSetupSpectrumAnalyser : public QDialog,
                                 public SingleForm<frmSetupSpectrumAnalyser, &SetupSpectrumAnalyserLoaded> {
  Q_OBJECT
  friend class SingleForm<frmSetupSpectrumAnalyser, &SetupSpectrumAnalyserLoaded>;

 public:
  QGroupBox* Frame1 = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* cmbBlockSizeFFTr = nullptr;
  QLabel* Label4 = nullptr;
  QComboBox* cmbBlockSizeFFTa = nullptr;
  QGroupBox* fraSpectrumAnalyser = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* cmbSmoothingWindow = nullptr;
  QLabel* lblAlphaParametr = nullptr;
  QLineEdit* txtAlphaParametr = nullptr;
  QScrollBar* vscAlphaParametr = nullptr;  // 0 .. 9, largest at the top
  QLabel* Label3 = nullptr;
  QLineEdit* txtOverlapping = nullptr;
  QScrollBar* vscOverlapping = nullptr;  // 0 .. 99
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  void vscAlphaParametr_Change();
  void vscOverlapping_Change();
  void txtOverlapping_Change();
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  bool ApplySpectrumAnalyser();

  // The block-size list items and the window names, in list order.
  static QStringList BlockSizeItems();
  static QStringList WindowNames();

 protected:
  void reject() override;

 private:
  explicit frmSetupSpectrumAnalyser(QWidget* owner);

  RecordOrigin origin_;  // the record whose transform blocks are shown
};

// Shows the dialog (loaded when needed, else brought to the front).
void ShowSetupSpectrumAnalyser();
