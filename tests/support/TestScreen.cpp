/*
 * Keeps the executable's one asked-for screen size.
 */
#include "support/TestScreen.h"

namespace testscreen {

QSize& Asked() {
  // Built on first call, so static initialisers elsewhere can set it.
  static QSize size;
  return size;
}

}  // namespace testscreen
