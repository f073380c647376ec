/*
 * Registers frmViewTraectoria as the child view served for ChildView::Traectoria.
 */
#include "views/orbit/modOrbitViewCommands.h"

#include "mainwindow/modLaunchers.h"
#include "views/orbit/frmViewTraectoria.h"

void InstallOrbitViewCommands() { ServeChildView<frmViewTraectoria>(ChildView::Traectoria); }
