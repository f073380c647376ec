/*
 * Lets the user pick between two remark kinds and writes the pick straight into the remark table.
 * Both buttons lead to Choose, which stores the kind in RemarkKind at Channel and Slot and ends
 * the dialog as accepted, or as rejected when that slot is out of range. Channel and Slot start at
 * 0, which the range check refuses, so they have to be set before a button is pressed.
 */
#include "signalview/frmViewSignalRemarkPaste.h"

#include <QPushButton>

#include "model/modGlobal.h"
#include "model/twips.h"
#include "signalview/SignalRemarks.h"

frmViewSignalRemarkPaste::frmViewSignalRemarkPaste(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmViewSignalRemarkPaste"));
  setWindowTitle(QStringLiteral("Выноска"));
  const int margin = TwipsToPixelsLng(120);
  const int w = TwipsToPixelsLng(1575), h = TwipsToPixelsLng(375);
  cmdVolume = new QPushButton(QStringLiteral("Уровень"), this);
  cmdVolume->setObjectName(QStringLiteral("cmdVolume"));
  cmdVolume->setGeometry(margin, margin, w, h);
  // Without auto-default this button doesn't take over Enter when it gets the focus; Enter stays
  // with cmdTime.
  cmdVolume->setAutoDefault(false);
  cmdTime = new QPushButton(QStringLiteral("Время"), this);
  cmdTime->setObjectName(QStringLiteral("cmdTime"));
  cmdTime->setGeometry(margin, 2 * margin + h, w, h);
  cmdTime->setDefault(true);
  setFixedSize(w + 2 * margin, 2 * h + 3 * margin);
  connect(cmdVolume, &QPushButton::clicked, this, &frmViewSignalRemarkPaste::cmdVolume_Click);
  connect(cmdTime, &QPushButton::clicked, this, &frmViewSignalRemarkPaste::cmdTime_Click);
}

bool frmViewSignalRemarkPaste::CheckRemarkIndex() const {
  return Channel >= 1 && Channel <= 32 && Slot >= 1 && Slot <= kRemarksPerChannel;
}

void frmViewSignalRemarkPaste::Choose(std::int32_t kind) {
  // Without a slot to store into the chooser closes as cancelled.
  if (!CheckRemarkIndex()) {
    reject();
    return;
  }
  // Stored before accept(), so the kind is already in the table when the dialog reports its
  // result.
  RemarkKind(Channel, Slot) = kind;
  accept();
}

void frmViewSignalRemarkPaste::cmdVolume_Click() { Choose(kRemarkLevel); }

void frmViewSignalRemarkPaste::cmdTime_Click() { Choose(kRemarkTime); }
