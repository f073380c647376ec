// The common message texts and message-box titles, shown by entry number all over the program
// (entry 5, "Внимание", titles questions and warnings).
#pragma once

#include <QString>

#include "model/VbArray.h"

// Two built-in tables: Russian, and English, which differs only in entries 1 to 6. The table in
// force is chosen once at start-up by Config|Language.

// Entries 1 to 45 are used; entry 0 stays empty.
extern VbArray<QString, 0, 45> MessageText;
// The two built-in tables; each is filled only when it is chosen.
extern VbArray<QString, 0, 45> MessageTextRus;
extern VbArray<QString, 0, 45> MessageTextEng;

// Fills MessageText from the table that Config|Language selects: 1 the
// English table, any other value (or none) the Russian one.
void LoadLanguage();
void FillTextRus();
void FillTextEng();
