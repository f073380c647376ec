/*
 * Builds a line edit owned by its parent and attaches the shared key filter and focus behaviour.
 */
#include "tools/plugins/PluginFields.h"

#include <QLineEdit>

#include "core/LineEditInput.h"

namespace plugins {

QLineEdit* NumericField(QWidget* parent, const char* name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QLatin1String(name));
  InstallKeyAsciiNumeric(box, false);
  SelectAllOnFocus(box);
  return box;
}

}  // namespace plugins
