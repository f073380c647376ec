// The window-open flags of the data model: each window sets its flag when it
// loads and clears it when it is unloaded; other code redraws or closes only
// the windows whose flags are set.
#pragma once

#include "model/modGlobalCore.h"

// Window-open flags

extern bool ViewSignalLoaded;
extern bool ViewSpectrLoaded;
extern bool ViewSpectrumLoaded;
extern bool ViewTraectoriaLoaded;
extern bool StartLoaded;
extern bool WaitLoaded;
extern bool ServiceLinekaLoaded;
extern bool WarningLoaded;
extern bool ViewFormaRotorLoaded;
extern bool ViewFormaRotorDiagramLoaded;
extern bool ViewFormaRotorSpectrLoaded;
extern bool ViewConsoleLoaded;
extern bool ViewColorPropertyLoaded;
extern bool ViewFilesLoaded;
extern bool ViewFilePropertyLoaded;
extern bool SetupProbeLoaded;
extern bool SetupFilterLoaded;
extern bool PlayerSoundLoaded;
extern bool ViewInfoADCLoaded;
extern bool StatusFileRecordLoaded;
extern bool ViewMarkerLoaded;
extern bool ViewParametersLoaded;
extern bool SetupChannelsLoaded;
extern bool SetupObjectLoaded;
extern bool SetupRecLoaded;
extern bool SetupSpectrumAnalyserLoaded;
extern bool SetupOtmetchickLoaded;
extern bool ConfigLoaded;
extern bool SetupParametersLoaded;
extern bool ViewTableLoaded;
extern bool PluginVodovodLoaded;
extern bool PluginAFLoaded;
extern bool ServiceSoundAlarmLoaded;
