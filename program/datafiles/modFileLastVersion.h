// modFileLastVersion: reading the header versions 0..19 written by earlier
// program versions. Each converter reads the file named by PathFileData in
// the layout of its version, checks it, and maps the fields that version
// holds into the data model exactly as the current reader does; fields the
// version lacks keep the defaults of ResetRecordConfig or their values.
// The file on disk is never changed.
//
// All twenty are one routine driven by the table of layouts
// (ConvertFileVersion, modFile.h); the named entries exist for the callers
// that think in versions.
#pragma once

#include "datafiles/modFile.h"

bool ConvertFileVersion0();
bool ConvertFileVersion1();
bool ConvertFileVersion2();
bool ConvertFileVersion3();
bool ConvertFileVersion4();
bool ConvertFileVersion5();
bool ConvertFileVersion6();
bool ConvertFileVersion7();
bool ConvertFileVersion8();
bool ConvertFileVersion9();
bool ConvertFileVersion10();
bool ConvertFileVersion11();
bool ConvertFileVersion12();
bool ConvertFileVersion13();
bool ConvertFileVersion14();
bool ConvertFileVersion15();
bool ConvertFileVersion16();
bool ConvertFileVersion17();
bool ConvertFileVersion18();
bool ConvertFileVersion19();
