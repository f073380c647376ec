// When the user comes back to a modeless window from another window of the
// program. User-interface thread only.
#include "core/ActivationWatch.h"

#include <QApplication>
#include <QWidget>

bool ActivationWatch::CameBack(const QWidget* window) {
  if (window->isActiveWindow()) {
    const bool counts = !returning_;
    returning_ = false;
    return counts;
  }
  returning_ = QApplication::activeModalWidget() != nullptr || QApplication::activeWindow() == nullptr;
  return false;
}
