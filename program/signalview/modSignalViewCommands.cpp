/*
 * Registers frmViewSignal as the window that serves the signal child view.
 */
#include "signalview/modSignalViewCommands.h"

#include "mainwindow/modLaunchers.h"
#include "signalview/frmViewSignal.h"

void InstallSignalViewCommands() { ServeChildView<frmViewSignal>(ChildView::Signal); }
