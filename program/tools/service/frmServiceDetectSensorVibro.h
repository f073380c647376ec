// frmServiceDetectSensorVibro, "Тарировка датчиков вибрации": a vibration sensor on a stand over 8
// frequencies × 6 double amplitudes; modeless, owned by the main window, one instance.
#pragma once

#include <QDialog>
#include <cstdint>

#include "core/FormHost.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// Each cell reads the input's mean peak-to-peak swing (waiting under the notice window). Name,
// remark, channel and nominal coefficient are kept in section Sensor when the window closes.
class frmServiceDetectSensorVibro : public QDialog, public SingleForm<frmServiceDetectSensorVibro> {
  Q_OBJECT
  friend class SingleForm<frmServiceDetectSensorVibro>;

 public:
  // ---- Controls ----
  QTableWidget* MSFlexGrid = nullptr;  // 9 x 7: titles, then the values
  QComboBox* cmbChannel = nullptr;     // "1".."32": the input number - 1
  QLineEdit* txtKu = nullptr;          // nominal coefficient, mV/µm
  QLineEdit* txtSensor = nullptr;
  QLineEdit* txtRemark = nullptr;
  QPlainTextEdit* txtInfo = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdReset = nullptr;
  QPushButton* cmdCopy = nullptr;
  QPushButton* cmdClose = nullptr;

  // ---- Public procedures ----
  void Reset();
  void CopyData();
  // One reading of the chosen input: the text for a cell, or empty when no
  // value could be made.
  QString DataRead();
  void AccountVibro();

  // ---- Events ----
  void cmdOK_Click();
  void MSFlexGrid_DblClick();
  void MSFlexGrid_KeyPress(int KeyAscii);
  void cmdReset_Click();
  void cmdCopy_Click();
  void cmdClose_Click();

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmServiceDetectSensorVibro(QWidget* owner);
  ~frmServiceDetectSensorVibro() override;

  // Prompts for the stand's setting of cell (r, c) and measures it.
  void MeasureCell(int r, int c);
};
