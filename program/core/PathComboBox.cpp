/*
 * Shows a combo box whose current text is shortened in the middle to fit the field, while the
 * items keep their whole texts. Painting and ShownText() measure with the same helper and elide
 * the same way, so the reported text matches the drawn one. Tool tips are filled from signals, as
 * the selection changes and as rows are inserted.
 */
#include "core/PathComboBox.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// The width the field gives its text.
int FieldWidth(const QComboBox* box, const QStyleOptionComboBox& opt) {
  const QRect field =
      box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
  return field.width() - 2;
}

}  // namespace

PathComboBox::PathComboBox(QWidget* parent) : QComboBox(parent) {
  setProperty("freeText", true);
  view()->setTextElideMode(Qt::ElideMiddle);
  connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(currentText()); });
  connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    // One insertion can bring several rows; first and last are both included.
    for (int i = first; i <= last; ++i) setItemData(i, itemText(i), Qt::ToolTipRole);
  });
}

QString PathComboBox::ShownText() const {
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, FieldWidth(this, opt));
}

void PathComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  painter.drawComplexControl(QStyle::CC_ComboBox, opt);
  // Only the style option's copy is shortened, after the frame is drawn and before the label, so
  // currentText() stays whole.
  opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideMiddle, FieldWidth(this, opt));
  painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
