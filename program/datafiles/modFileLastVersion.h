// modFileLastVersion: the header versions 0..19 written by earlier program
// versions, read from the file named by PathFileData. User-interface thread.
//
// ConvertFileVersionN() is ConvertFileVersion(N) (modFile.h): the file read
// in the layout of version N, checked, and the fields that version holds
// mapped into the data model as the current reader maps them; fields the
// version lacks keep the defaults of ResetRecordConfig or their values. The
// file on disk is never changed. False: refused, message shown.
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
