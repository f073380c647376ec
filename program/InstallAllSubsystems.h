// The one list of what every subsystem installs when the program starts:
// the main window as core's host, then the commands each subsystem serves
// and the procedures it offers the layers below. The program's entry point
// calls it, and so do the tests and benchmarks that want the program whole.
#pragma once

// Installs the main window host and every subsystem's commands (calling it
// again installs the same again).
void InstallAllSubsystems();
