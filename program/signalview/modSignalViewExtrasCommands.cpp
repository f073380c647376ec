/*
 * Ties the remark and marker menu items to their handlers and hands the colour and line dialogs to
 * other code as function pointers. Adding and clearing remarks look up the open signal view at
 * each click, while the remark setup needs no view.
 */
#include "signalview/modSignalViewExtrasCommands.h"

#include "core/modCommands.h"
#include "core/modServices.h"
#include "mainwindow/modLaunchers.h"
#include "signalview/frmSetupLine.h"
#include "signalview/frmSetupRemarks.h"
#include "signalview/frmViewColorProperty.h"
#include "signalview/frmViewMarker.h"
#include "signalview/frmViewSignal.h"

void mnuSignalRemarkAdd_Click() {
  if (frmViewSignal* view = frmViewSignal::Instance()) view->AddRemark();
}

void mnuSignalRemarkClear_Click() {
  if (frmViewSignal* view = frmViewSignal::Instance()) view->RemarkClear();
}

void mnuSignalRemarkSetup_Click() { ShowSetupRemarks(); }

void InstallSignalViewExtrasCommands() {
  OnCommand(mnuSignalRemarkAdd, mnuSignalRemarkAdd_Click);
  OnCommand(mnuSignalRemarkClear, mnuSignalRemarkClear_Click);
  OnCommand(mnuSignalRemarkSetup, mnuSignalRemarkSetup_Click);
  OnCommand(mnuViewMarker, mnuViewMarker_Click);
  // The same function goes into two separate hooks, so callers of either reach it.
  ShowColorProperty = ShowViewColorProperty;
  ServicesFromAbove().ShowViewColorProperty = ShowViewColorProperty;
  ServicesFromAbove().ShowSetupLine = ShowSetupLine;
}
