/*
 * Connects the rotor-form windows and their pop-up commands to the main window.
 * InstallRotorFormCommands registers three child views by their ChildView key, then binds command
 * ids to the click handlers, which open the report or the dialog.
 */
#include "views/rotorform/modRotorFormCommands.h"

#include "core/modCommands.h"
#include "mainwindow/modLaunchers.h"
#include "views/rotorform/FormaRotorReport.h"
#include "views/rotorform/frmSetupFormaRotorSpicaView.h"
#include "views/rotorform/frmViewFormaRotor.h"
#include "views/rotorform/frmViewFormaRotorDiagram.h"
#include "views/rotorform/frmViewFormaRotorSpectr.h"

void mnuFormaConsole_Click() { OutFormaRotorToConsole(); }

void mnuFormRotorSpica_Click() { LaunchOwned<frmSetupFormaRotorSpicaView>(); }

void InstallRotorFormCommands() {
  // The main window computes the rotor form first when none of the three is open.
  ServeChildView<frmViewFormaRotor>(ChildView::FormaRotor);
  ServeChildView<frmViewFormaRotorDiagram>(ChildView::FormaRotorDiagram);
  ServeChildView<frmViewFormaRotorSpectr>(ChildView::FormaRotorSpectr);
  // Three ids share one handler, so the report does not depend on which of them was chosen.
  for (const CommandId id : {mnuFormaConsole, mnuFormaRotorDiagramConsole, mnuSpectrFormsConsole})
    OnCommand(id, mnuFormaConsole_Click);
  OnCommand(mnuFormRotorSpica, mnuFormRotorSpica_Click);
}
