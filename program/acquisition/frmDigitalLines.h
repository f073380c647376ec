// "Цифровые линии" (Service menu): the E14-140's sixteen digital inputs and outputs: read, write,
// output drivers' high-impedance switch.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "core/FormHost.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

// Each press is one library call (open, request, release); nothing is kept or stored. A failed
// call is reported and the boxes keep their states.
class frmDigitalLines : public QDialog, public SingleForm<frmDigitalLines> {
  Q_OBJECT
  friend class SingleForm<frmDigitalLines>;

 public:
  QGroupBox* Frame1 = nullptr;                // "Вход"
  std::array<QCheckBox*, 16> chkCnannelIn{};  // input line i + 1; shows only
  QPushButton* cmdRead = nullptr;
  QGroupBox* Frame2 = nullptr;                 // "Выход"
  std::array<QCheckBox*, 16> chkCnannelOut{};  // output line i + 1
  QCheckBox* chkDigitalLinesEnable = nullptr;
  QPushButton* cmdRecord = nullptr;
  QPushButton* cmdClose = nullptr;

  void chkDigitalLinesEnable_Click();
  void cmdRead_Click();
  void cmdRecord_Click();
  void cmdClose_Click();

  // The line word of the output boxes: bit i for box i.
  std::int32_t OutputPattern() const;

 private:
  explicit frmDigitalLines(QWidget* owner);
  ~frmDigitalLines() override;
};
