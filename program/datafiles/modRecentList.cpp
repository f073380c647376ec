/*
 * Holds the recent paths in the settings store, with no copy kept in memory between calls. Adding
 * a path reads the entries into an array, reorders and writes them back, then rebuilds the menu
 * from the store. PathFileData must be set before that.
 */
#include "datafiles/modRecentList.h"

#include <QAction>
#include <array>

#include "core/modCommands.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"

namespace {
const QString kRecentSection = QStringLiteral("Recent");
}  // namespace

QString RecentFilePath(int i) { return GetSetting(kRecentSection, QString::number(i), QString()); }

void AddNewRecentFile() {
  std::array<QString, kRecentCount + 1> v;
  for (int i = 1; i <= kRecentCount; ++i) v[static_cast<std::size_t>(i)] = RecentFilePath(i);
  int from = kRecentCount;
  for (int i = 1; i <= kRecentCount; ++i)
    if (v[static_cast<std::size_t>(i)] == PathFileData) {
      from = i;
      break;
    }
  // Runs downwards so that each entry is copied before it is overwritten: with the path found at
  // 4, entries 3, 2, 1 move to 4, 3, 2 and 5 to 9 stay.
  for (int j = from; j >= 2; --j) v[static_cast<std::size_t>(j)] = v[static_cast<std::size_t>(j - 1)];
  v[1] = PathFileData;
  for (int i = 1; i <= kRecentCount; ++i)
    SaveSetting(kRecentSection, QString::number(i), v[static_cast<std::size_t>(i)]);
  ReadRecentFile();
}

QString RecentFileCaption(int i, const QString& s) {
  // A shortened path has 10 + 5 + 36 = 51 characters, before any "&" is doubled.
  const QString shown = s.size() > 50 ? s.left(10) + QStringLiteral(" ... ") + s.right(36) : s;
  // A "&" of the path is a character, not an access key.
  return QLatin1Char('&') + QString::number(i) + QLatin1Char(' ') +
         QString(shown).replace(u'&', QStringLiteral("&&"));
}

void ReadRecentFile() {
  bool any = false;
  for (int i = 1; i <= kRecentCount; ++i) {
    const QString s = RecentFilePath(i);
    QAction* item = Action(mnuFileRecentFile, i);
    if (item == nullptr) continue;
    item->setVisible(!s.isEmpty());
    if (s.isEmpty()) continue;
    any = true;
    item->setText(RecentFileCaption(i, s));
  }
  Action(mnuFileLineRecent)->setVisible(any);
}
