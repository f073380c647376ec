/*
 * Turns typed text into checked values for the settings dialogs, and sets their font and runs
 * their refresh. The functions are independent of each other; the refresh wrapper alone changes
 * shared state, the WarningLoaded flag, and puts it back.
 */
#include "settings/modSettingsInput.h"

#include <QFont>
#include <QWidget>
#include <cmath>
#include <limits>

#include "common/rounding.h"
#include "core/modRefresh.h"
#include "model/modGlobalWindows.h"
#include "model/modNumberText.h"
#include "model/twips.h"

void UseFormFont(QWidget* dialog) {
  QFont f = dialog->font();
  f.setPointSizeF(8.25);
  dialog->setFont(f);
}

FieldNumber ReadFieldLong(const QString& text, std::int32_t* value) {
  const QString t = text.trimmed();
  // The store's reader also takes "True" and "False"; a typed field does not.
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
      t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
    return FieldNumber::NotNumber;
  double d = 0;
  if (!TextToDouble(t, &d)) return FieldNumber::NotNumber;
  const double r = kelvora::RoundHalfEven(d);
  // The range is tested on the rounded value: 2147483647.4 rounds down and fits, 2147483647.5
  // rounds to 2147483648 and is TooLarge. Casting an out-of-range double would be undefined
  // behaviour, so the test must precede the cast.
  if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
    return FieldNumber::TooLarge;
  *value = static_cast<std::int32_t>(r);
  return FieldNumber::Ok;
}

QString TrimBlanks(const QString& text) {
  qsizetype first = 0, last = text.size();
  while (first < last && text[first] == QLatin1Char(' ')) ++first;
  while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
  return text.mid(first, last - first);
}

QString LeftChars(const QString& text, int n) {
  if (n <= 0) return QString();
  if (text.size() <= n) return text;
  qsizetype cut = n;
  if (text[cut - 1].isHighSurrogate()) --cut;
  return text.left(cut);
}

void AccountAllAndRefreshWithoutNotice() {
  // The old flag is captured before it is overwritten, and the destructor restores it during stack
  // unwinding as well.
  struct Restore {
    bool was;
    ~Restore() { WarningLoaded = was; }
  } restore{WarningLoaded};
  WarningLoaded = true;
  AccountAllAndRefresh(1);
}
