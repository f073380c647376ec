// Escape closes a window as its close button does. User-interface thread
// only.
#include "core/CloseOnEscape.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

void CloseOnEscape(QWidget* window, QAbstractButton* button) {
  if (!window) return;
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  escape->setContext(Qt::WindowShortcut);
  QPointer<QAbstractButton> target = button;
  QObject::connect(escape, &QShortcut::activated, window, [window, target] {
    if (target) {
      if (target->isEnabled()) target->click();
    } else {
      window->close();
    }
  });
}
