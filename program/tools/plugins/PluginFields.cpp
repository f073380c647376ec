#include "tools/plugins/PluginFields.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include "core/modWindowHelpers.h"

namespace plugins {

namespace {

class SelectOnFocus : public QObject {
 public:
  explicit SelectOnFocus(QLineEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::FocusIn) {
      box_->selectAll();
      // A click that gave the focus places the caret afterwards: select again.
      QTimer::singleShot(0, box_, [b = box_] {
        if (b->hasFocus()) b->selectAll();
      });
    }
    return false;
  }

 private:
  QLineEdit* box_;
};

}  // namespace

void SelectAllOnFocus(QLineEdit* box) {
  if (box) new SelectOnFocus(box);
}

QLineEdit* NumericField(QWidget* parent, const char* name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QLatin1String(name));
  InstallKeyAsciiNumeric(box, false);
  SelectAllOnFocus(box);
  return box;
}

}  // namespace plugins
