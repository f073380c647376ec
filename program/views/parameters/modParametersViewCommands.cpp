/*
 * Ties each child view to its window class and looks the open window up at the moment a copy
 * command runs, so the command does nothing when Instance() returns null.
 */
#include "views/parameters/modParametersViewCommands.h"

#include "core/modCommands.h"
#include "mainwindow/modLaunchers.h"
#include "views/parameters/frmViewParameters.h"
#include "views/parameters/frmViewTable.h"

void InstallParametersViewCommands() {
  ServeChildView<frmViewParameters>(ChildView::Parameters);
  ServeChildView<frmViewTable>(ChildView::Table);
  OnCommand(mnuParametersCopy, [] {
    if (frmViewParameters* page = frmViewParameters::Instance()) page->CopyToBuffer();
  });
  OnCommand(mnuTableCopy, [] {
    if (frmViewTable* grid = frmViewTable::Instance()) grid->CopyToClipboard();
  });
}
