/*
 * Gives each header version from 0 to 19 a function without arguments, which fixes the number,
 * hands it to the shared converter and returns its result unchanged.
 */
#include "datafiles/modFileLastVersion.h"

// The number in the name and the argument must agree: the argument alone picks the layout the file
// is read in.
bool ConvertFileVersion0() { return ConvertFileVersion(0); }
bool ConvertFileVersion1() { return ConvertFileVersion(1); }
bool ConvertFileVersion2() { return ConvertFileVersion(2); }
bool ConvertFileVersion3() { return ConvertFileVersion(3); }
bool ConvertFileVersion4() { return ConvertFileVersion(4); }
bool ConvertFileVersion5() { return ConvertFileVersion(5); }
bool ConvertFileVersion6() { return ConvertFileVersion(6); }
bool ConvertFileVersion7() { return ConvertFileVersion(7); }
bool ConvertFileVersion8() { return ConvertFileVersion(8); }
bool ConvertFileVersion9() { return ConvertFileVersion(9); }
bool ConvertFileVersion10() { return ConvertFileVersion(10); }
bool ConvertFileVersion11() { return ConvertFileVersion(11); }
bool ConvertFileVersion12() { return ConvertFileVersion(12); }
bool ConvertFileVersion13() { return ConvertFileVersion(13); }
bool ConvertFileVersion14() { return ConvertFileVersion(14); }
bool ConvertFileVersion15() { return ConvertFileVersion(15); }
bool ConvertFileVersion16() { return ConvertFileVersion(16); }
bool ConvertFileVersion17() { return ConvertFileVersion(17); }
bool ConvertFileVersion18() { return ConvertFileVersion(18); }
// The highest version with a function of its own; another one also needs a declaration in the
// header for callers to reach it.
bool ConvertFileVersion19() { return ConvertFileVersion(19); }
