/*
 * Makes frmViewSpectr the window served for the Spectr child view.
 */
#include "views/spectrum/modSpectrumViewCommands.h"

#include "mainwindow/modLaunchers.h"
#include "views/spectrum/frmViewSpectr.h"

void InstallSpectrumViewCommands() { ServeChildView<frmViewSpectr>(ChildView::Spectr); }
