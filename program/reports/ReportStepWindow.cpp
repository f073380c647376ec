/*
 * Lays out the modal windows of the report wizard and runs the list that some of them edit. A
 * derived step constructs the base, calls AddList() if it needs a list, and only then fixes the
 * size, which depends on the controls present. The outcome leaves through the global flags
 * ReportNext and ReportPrevious; Cancel just rejects the dialog. ReportArrayStep keeps the widget
 * and the array behind Items() and SetItems() in step: a move changes the array first and refills
 * the list from it, while a removal changes the list first and writes it back.
 */
#include "reports/ReportStepWindow.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "model/modGlobal.h"
#include "model/modGlobalReports.h"

namespace {

// The picture buttons: an arrow up or down, or a cross.
QPixmap ButtonPicture(char kind) {
  // 'x' draws the cross, 'u' the up arrow, and any other kind the down arrow. The pixmap must be
  // filled first, since a new QPixmap holds undefined pixels.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (kind == 'x') {
    p.setPen(QPen(QColor(190, 40, 40), 2.5));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    return pm;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 90, 170));
  const bool up = kind == 'u';
  // The head overlaps the shaft by one pixel so that no seam shows: pointing up, the head spans y
  // 2 to 9 and the shaft 8 to 14; pointing down, the head spans 14 to 7 and the shaft 2 to 8.
  const QPointF head[] = {{8, up ? 2.0 : 14.0}, {14, up ? 9.0 : 7.0}, {2, up ? 9.0 : 7.0}};
  p.drawPolygon(head, 3);
  p.drawRect(QRectF(6, up ? 8 : 2, 4, 6));
  return pm;
}

QToolButton* PictureButton(QWidget* parent, const char* name, char kind, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(QIcon(ButtonPicture(kind)));
  b->setToolTip(tip);
  b->setFixedSize(24, 24);
  return b;
}

}  // namespace

QPixmap ReportStepPicture(int step, bool highlighted) {
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor face = highlighted ? QColor(40, 110, 200) : QColor(215, 218, 224);
  const QColor edge = highlighted ? QColor(20, 60, 130) : QColor(150, 155, 165);
  p.setPen(QPen(edge, 2));
  p.setBrush(face);
  // The 2-pixel pen is centred on the rectangle's edge (3 to 45), so the outline reaches from 2 to
  // 46 and is not clipped by the 48-pixel picture.
  p.drawRoundedRect(QRectF(3, 3, 42, 42), 8, 8);
  // A small sheet with lines, then the step number over it.
  p.setPen(QPen(highlighted ? QColor(255, 255, 255, 120) : QColor(255, 255, 255), 1));
  for (int y = 12; y <= 36; y += 6) p.drawLine(12, y, 36, y);
  QFont f = p.font();
  f.setPixelSize(24);
  f.setBold(true);
  p.setFont(f);
  p.setPen(highlighted ? QColor(255, 255, 255) : QColor(110, 115, 125));
  p.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, QString::number(step));
  return pm;
}

ReportStepWindow::ReportStepWindow(QWidget* owner, const QString& name, const QString& caption, int step)
    : QDialog(owner) {
  setObjectName(name);
  setWindowTitle(caption);
  setModal(true);

  auto* top = new QHBoxLayout;
  // Step 0 skips the whole column, so the content takes the full width.
  if (step >= 1) {
    auto* pictures = new QVBoxLayout;
    for (int s = 1; s <= 4; ++s) {
      auto* pic = new QLabel(this);
      pic->setObjectName(QStringLiteral("imgStep") + QString::number(s));
      pic->setFixedSize(48, 48);
      pic->setPixmap(ReportStepPicture(s, s == step));
      pictures->addWidget(pic);
    }
    pictures->addStretch(1);
    top->addLayout(pictures);
  }
  content_ = new QVBoxLayout;
  lblInfo = new QLabel(this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setWordWrap(true);
  content_->addWidget(lblInfo);
  top->addLayout(content_, 1);

  cmdPrevious = new QPushButton(QStringLiteral("< Назад"), this);
  cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
  cmbNext = new QPushButton(QStringLiteral("Далее >"), this);
  cmbNext->setObjectName(QStringLiteral("cmbNext"));
  cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  // Push buttons in a QDialog are auto-default; without this, Enter pressed in the list could
  // click one of them and leave the step.
  for (QPushButton* b : {cmdPrevious, cmbNext, cmdCancel}) b->setAutoDefault(false);
  // Only Back and Cancel are connected here; the derived step decides what cmbNext does before it
  // calls LeaveNext().
  connect(cmdPrevious, &QPushButton::clicked, this, [this] { LeaveBack(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });

  auto* buttons = buttons_ = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdPrevious);
  buttons->addWidget(cmbNext);
  buttons->addSpacing(12);
  buttons->addWidget(cmdCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);
}

QSize ReportStepSize(const QFont& font) {
  // The design size at the default font, grown with a larger font's
  // letters and lines.
  const QFontMetrics fm(font);
  return QSize(std::max(640, 64 * fm.averageCharWidth()), std::max(440, 26 * fm.lineSpacing()));
}

void ReportStepWindow::FixStepSize() {
  // Activating the layout brings the minimum size up to date with the controls added so far;
  // controls added after this call do not enlarge the window.
  if (layout()) layout()->activate();
  setFixedSize(ReportStepSize(font()).expandedTo(minimumSizeHint()));
}

void ReportStepWindow::AddList() {
  // Until this runs the list pointers are null, so Selected(), Select() and RemoveSelected() must
  // not be called before it.
  lstList = new QListWidget(this);
  lstList->setObjectName(QStringLiteral("lstList"));
  cmdUp = PictureButton(this, "cmdUp", 'u', QStringLiteral("Переместить вверх"));
  cmdDown = PictureButton(this, "cmdDown", 'd', QStringLiteral("Перместить вниз"));
  cmdRemove = PictureButton(this, "cmdRemove", 'x', QStringLiteral("Исключить из списка"));
  auto* side = new QVBoxLayout;
  side->addWidget(cmdUp);
  side->addWidget(cmdDown);
  side->addSpacing(8);
  side->addWidget(cmdRemove);
  side->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addWidget(lstList, 1);
  row->addLayout(side);
  content_->addLayout(row, 1);
}

void ReportStepWindow::LeaveBack() {
  // Back sets both flags, so ReportNext alone does not mean forward; ReportPrevious tells the two
  // apart. LeaveNext() does not clear ReportPrevious, so it has to be false beforehand.
  ReportPrevious = true;
  ReportNext = true;
  accept();
}

void ReportStepWindow::LeaveNext() {
  ReportNext = true;
  accept();
}

int ReportStepWindow::Selected() const {
  // Asks for the selection, not the current row, because a row can stay current after the
  // selection is cleared.
  const QList<QListWidgetItem*> items = lstList->selectedItems();
  return items.isEmpty() ? -1 : lstList->row(items.front());
}

void ReportStepWindow::Select(int p) {
  if (p < 0 || p >= lstList->count()) return;
  lstList->setCurrentRow(p);
  lstList->item(p)->setSelected(true);
}

void ReportStepWindow::RemoveSelected() {
  if (lstList->count() == 0) return;
  const int p = Selected();
  // takeItem() hands the item over to the caller, which must delete it.
  if (p >= 0) delete lstList->takeItem(p);
  lstList->clearSelection();
  if (lstList->count() > 0) {
    // Removing row 4 of five leaves rows 0 to 3, so min(4, 3) selects row 3; removing row 1
    // selects the item that moved up into row 1.
    if (p >= 0) Select(std::min(p, lstList->count() - 1));
  } else {
    cmdRemove->setEnabled(false);
    cmbNext->setEnabled(false);
  }
}

// ---- Steps 2 and 3 ------------------------------------------------------------------------

ReportArrayStep::ReportArrayStep(QWidget* owner, const QString& name, const QString& caption, int step,
                                 const QString& text)
    : ReportStepWindow(owner, name, caption, step) {
  lblInfo->setText(text);
  AddList();
  connect(lstList, &QListWidget::itemSelectionChanged, this, [this] { lstList_Click(); });
  connect(cmdUp, &QToolButton::clicked, this, [this] { cmdUp_Click(); });
  connect(cmdDown, &QToolButton::clicked, this, [this] { cmdDown_Click(); });
  connect(cmdRemove, &QToolButton::clicked, this, [this] { cmdRemove_Click(); });
}

// Must be called after construction, because BuildList() needs the derived class's Items(), which
// is still pure virtual while this base is being constructed.
void ReportArrayStep::Form_Load() {
  BuildList();
  if (lstList->count() > 0) Select(0);
  // An empty list gets no selection and so no signal; this direct call disables the arrows in that
  // case.
  lstList_Click();
}

void ReportArrayStep::BuildList() {
  lstList->clear();
  lstList->addItems(Items());
}

void ReportArrayStep::lstList_Click() {
  const int p = Selected();
  // With three items, row 0 allows only down, row 2 only up and row 1 both; with no selection (-1)
  // both are off.
  cmdUp->setEnabled(p > 0);
  cmdDown->setEnabled(p >= 0 && p < lstList->count() - 1);
}

// Both positions must be valid, which the callers check. Refilling the list drops its selection,
// so the callers select the moved item again.
void ReportArrayStep::Swap(int a, int b) {
  QStringList items = Items();
  items.swapItemsAt(a, b);
  SetItems(items);
  BuildList();
}

void ReportArrayStep::cmdUp_Click() {
  const int p = Selected();
  if (p < 1) return;
  Swap(p - 1, p);
  Select(p - 1);
  lstList_Click();
}

void ReportArrayStep::cmdDown_Click() {
  const int p = Selected();
  if (p < 0 || p >= lstList->count() - 1) return;
  Swap(p, p + 1);
  Select(p + 1);
  lstList_Click();
}

void ReportArrayStep::cmdRemove_Click() {
  if (lstList->count() == 0) return;
  RemoveSelected();
  // The array is rebuilt from the texts left in the list, so each item's text must be exactly the
  // array's entry.
  QStringList items;
  for (int i = 0; i < lstList->count(); ++i) items << lstList->item(i)->text();
  SetItems(items);
  lstList_Click();
}
