/*
 * Registers frmViewSpectrum as the window class that serves ChildView::Spectrum.
 */
#include "views/cascade/modCascadeViewCommands.h"

#include "mainwindow/modLaunchers.h"
#include "views/cascade/frmViewSpectrum.h"

void InstallCascadeViewCommands() { ServeChildView<frmViewSpectrum>(ChildView::Spectrum); }
