// "Спектральный анализ" (Setup > "Спектральный анализ", the spectrum view's
// status-bar panel "BlockSizeFFT"): the FFT block sizes for the analysis of
// a loaded record and for the time of a measurement, and a smoothing
// window that Apply multiplies into the record in memory. The alpha
// parameter and the overlap are only kept: greyed fields, moved by their
// spin bars. Modeless, owned by the main window, one at a time.
//
// Apply checks the fields in screen order (a warning box for the first bad
// one), then stores everything, puts the block size of the measurement
// state in force, recomputes the line spacing, windows the record and runs
// the refresh step. A record's samples take one window, once: an Apply over
// samples the chosen window has multiplied already changes none of them, and
// one with another window chosen says that the samples are smoothed already
// (SmoothingWindowInSamples). A stored block size that is no list item shows
// as an item of its own.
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
