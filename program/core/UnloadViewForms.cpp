// The view windows unloaded together before a new layout. User-interface
// thread only.
#include "core/UnloadViewForms.h"

#include "core/FormHost.h"
#include "model/modGlobal.h"

void UnloadViewForms() {
  // Holds the flags' addresses, not their values: each is read only when its turn comes, so a
  // window whose flag was cleared by an earlier unload is skipped.
  const bool* const order[] = {&PluginAFLoaded,
                               &PluginVodovodLoaded,
                               &ViewConsoleLoaded,
                               &ViewFormaRotorLoaded,
                               &ViewFormaRotorDiagramLoaded,
                               &ViewFormaRotorSpectrLoaded,
                               &ViewParametersLoaded,
                               &ViewSignalLoaded,
                               &ViewSpectrLoaded,
                               &ViewSpectrumLoaded,
                               &ViewTableLoaded,
                               &ViewTraectoriaLoaded,
                               &ViewInfoADCLoaded};
  // The address itself tells UnloadByFlag which window is meant, so a copy of the flag would not
  // do.
  for (const bool* flag : order)
    if (*flag) formhost::UnloadByFlag(flag);
}
