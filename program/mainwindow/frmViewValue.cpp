/*
 * Turns a name typed or picked in an editable combo box into a "name = value" line, read from the
 * program's globals at that moment. Each edit or pick runs OutData, which passes the box's text
 * through ValueText into txtInfo. The same name list fills the box and decides which names are
 * accepted. Nothing refreshes the line by itself, so a value that changes later shows only after
 * the next edit or pick.
 */
#include "mainwindow/frmViewValue.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "model/modGlobal.h"
#include "model/modNumberText.h"

namespace {

// The constants that the list shows beside the variables.
constexpr double kPiShown = 3.14159265358;
constexpr std::int32_t kMinSizeWindow = 50;

}  // namespace

const QStringList& frmViewValue::ValueNames() {
  // Built once, at the first call, so the returned reference stays valid for later callers.
  static const QStringList names = {
      QStringLiteral("Pi"),           QStringLiteral("DataNGlobal"), QStringLiteral("MinSizeWindow"),
      QStringLiteral("PathFileData"), QStringLiteral("DataSave"),    QStringLiteral("Imposition"),
      QStringLiteral("ViewScan"),     QStringLiteral("ScanTime"),    QStringLiteral("NameValScaleY")};
  return names;
}

QString frmViewValue::ValueText(const QString& typed) {
  // Both sides are compared in lower case: " minsizewindow " finds MinSizeWindow and gives
  // "MinSizeWindow = 50".
  const QString key = typed.trimmed().toLower();
  if (key.isEmpty()) return QString();
  const QStringList& names = ValueNames();
  const auto it =
      std::find_if(names.begin(), names.end(), [&key](const QString& n) { return n.toLower() == key; });
  if (it == names.end()) return QStringLiteral("Unknown value ...");
  // From here on the list's own spelling is used, so the exact comparisons below match however the
  // name was typed.
  const QString name = *it;
  // The final else takes whatever listed name has no branch of its own, so a name added to the
  // list needs its branch before it.
  QString value;
  if (name == QLatin1String("Pi"))
    value = DoubleToText(kPiShown);
  else if (name == QLatin1String("DataNGlobal"))
    value = QString::number(DataNGlobal);
  else if (name == QLatin1String("MinSizeWindow"))
    value = QString::number(kMinSizeWindow);
  else if (name == QLatin1String("PathFileData"))
    value = PathFileData;
  else if (name == QLatin1String("DataSave"))
    value = BoolToText(DataSave);
  else if (name == QLatin1String("Imposition"))
    value = BoolToText(Imposition);
  else if (name == QLatin1String("ViewScan"))
    value = BoolToText(ViewScan);
  else if (name == QLatin1String("ScanTime"))
    value = QString::number(ScanTime);
  else
    value = NameValScaleY;
  return name + QStringLiteral(" = ") + value;
}

// Without owner: the window stands on its own beside the about box.
frmViewValue::frmViewValue(QWidget* /*owner*/) : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("frmViewValue"));
  // Closing destroys the window, so a pointer to it must not be kept past that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Переменные"));

  cmbValue = new QComboBox(this);
  cmbValue->setObjectName(QStringLiteral("cmbValue"));
  cmbValue->setEditable(true);
  // Without this, pressing Enter would add the typed text to the list.
  cmbValue->setInsertPolicy(QComboBox::NoInsert);
  // Form_Load: the list, with the design's text in the box.
  cmbValue->addItems(ValueNames());
  cmbValue->setEditText(QStringLiteral("Combo1"));
  txtInfo = new QLineEdit(this);
  txtInfo->setObjectName(QStringLiteral("txtInfo"));
  txtInfo->setMinimumWidth(320);
  // Connected only after the box is filled and txtInfo exists, so the initial text starts no
  // lookup.
  connect(cmbValue, &QComboBox::editTextChanged, this, [this] { OutData(); });
  // Picking the entry already shown changes no text, but still reads its value anew.
  connect(cmbValue, &QComboBox::activated, this, [this] { OutData(); });

  auto* column = new QVBoxLayout(this);
  column->addWidget(cmbValue);
  column->addWidget(txtInfo);
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void frmViewValue::OutData() { txtInfo->setText(ValueText(cmbValue->currentText())); }
