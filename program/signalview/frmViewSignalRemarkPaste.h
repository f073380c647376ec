// The remark kind chooser "Выноска": asked by AddRemark when a remark is
// put on a selection. "Уровень" makes a level remark (the level difference
// of the selection's ends), "Время" (the default button) a time remark;
// either stores the kind into the new remark's slot and closes the
// chooser. Closing it otherwise (its close box, Esc) stores nothing.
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
