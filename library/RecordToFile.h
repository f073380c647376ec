// Exports: recording to a data file (ReadDataToFile, StopRDTF, EndRDTF, CopySignalDataDllRDTF, InformationFileData).
#pragma once

#include "KelvoraExport.h"
