// The nine data files used last as the program keeps them (section Recent,
// values "1" to "9", "1" the newest) and the numbered items of the File
// menu that show them. User-interface thread.
#pragma once

#include <QString>

// How many files the list keeps.
inline constexpr int kRecentCount = 9;
// The path of item i (1 to kRecentCount), empty when there is none.
QString RecentFilePath(int i);
// Puts PathFileData at the top of the list (a path already on it moves up;
// otherwise the oldest entry drops off), then rebuilds the items.
void AddNewRecentFile();
// Rebuilds the nine items and their separator from section Recent.
void ReadRecentFile();
// The caption of item i for path s: "&", i, a blank and s, a path longer
// than 50 characters shortened to its first 10, " ... " and its last 36.
QString RecentFileCaption(int i, const QString& s);
