#include "acquisition/modAcquisitionCommands.h"

#include <QAction>

#include "acquisition/frmServiceStationaryMode.h"
#include "acquisition/frmStatusFileRecord.h"
#include "acquisition/frmWaitAutoRecord.h"
#include "acquisition/modError.h"
#include "acquisition/modRecord.h"
#include "core/modCommands.h"
#include "core/modServices.h"

void InstallAcquisitionCommands() {
  // The click has already flipped the check mark; the command reads the
  // mark as it stood before (the run flag) and sets it itself.
  OnCommand(mnuFileRecord, [] {
    SetChecked(mnuFileRecord, !Checked(mnuFileRecord));
    mnuFileRecord_Click();
  });
  OnCommand(mnuViewStatusFile, mnuViewStatusFile_Click);
  OnCommand(mnuServiceStationaryMode, mnuServiceStationaryMode_Click);

  ServicesFromAbove().OutErrorE140 = [](std::int32_t code) { OutErrorE140(code); };
  ServicesFromAbove().ShowWaitAutoRecord = ShowWaitAutoRecord;
}
