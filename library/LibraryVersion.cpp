// The library's file version, checked by the program at start-up.
#include "common/fileversion.h"

KELVORA_DECLARE_FILE_VERSION(3, 4, 20, 674);
