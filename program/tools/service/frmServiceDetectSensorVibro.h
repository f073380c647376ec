// frmServiceDetectSensorVibro, "Тарировка датчиков вибрации" (Service menu):
// a vibration sensor on one input of the module, checked on a vibration
// stand. For each cell of 8 frequencies x 6 double amplitudes the operator
// sets the stand as prompted; the window reads the input's mean
// peak-to-peak swing (waiting for the module under the notice window) and
// writes the swing in codes over the nominal coefficient into the cell.
// After every change of the table the conversion coefficient and the spread
// over the filled cells are shown. "Копировать" puts the report on the
// clipboard.
//
// Modeless, owned by the main window, one instance. The sensor name, the
// remark, the channel and the nominal coefficient are kept in section
// Sensor when the window closes.
#pragma once

#include <QDialog>
#include <cstdint>

#include "core/FormHost.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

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
