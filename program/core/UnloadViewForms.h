// The view windows unloaded together before a new layout. User-interface
// thread only.
#pragma once

// Unloads, in this order, each loaded window of: amplitude-phase plug-in,
// water-conduit plug-in, text console, rotor-form polar view, rotor-form
// diagram, rotor-form spectrum, parameter page, signal view, spectrum view,
// cascade view, parameter table, orbit view, module information.
void UnloadViewForms();
