// The remark kind chooser "Выноска" asked by AddRemark: "Уровень" or "Время" (default) stores the
// kind into the new remark's slot; closing it otherwise stores nothing.
#pragma once

#include <QDialog>
#include <cstdint>

#include "core/FormHost.h"

class QPushButton;

class frmViewSignalRemarkPaste : public QDialog, public SingleForm<frmViewSignalRemarkPaste> {
  Q_OBJECT
  friend class SingleForm<frmViewSignalRemarkPaste>;

 public:
  QPushButton* cmdVolume = nullptr;  // "Уровень"
  QPushButton* cmdTime = nullptr;    // "Время"

  // The slot the kind goes to: remark Slot of channel Channel.
  std::int32_t Channel = 0;
  std::int32_t Slot = 0;

  void cmdVolume_Click();
  void cmdTime_Click();
  // The slot is one of the table: channel 1..32, remark 1..100.
  bool CheckRemarkIndex() const;

 private:
  explicit frmViewSignalRemarkPaste(QWidget* owner);
  void Choose(std::int32_t kind);
};
