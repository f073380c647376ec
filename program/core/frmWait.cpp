/*
 * Builds a modeless window that is on screen as soon as it is constructed. Its text comes in
 * through the global WaitText. Cancel, Escape and the title bar all lead to cmdCancel_Click, which
 * only raises the global WaitCancel, so the running operation has to poll that flag and the opener
 * has to unload the window.
 */
#include "core/frmWait.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/modGlobal.h"

namespace {

// The 48 x 48 hourglass beside the text.
QPixmap HourglassPicture() {
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 90), 2));
  p.setBrush(QColor(200, 210, 235));
  p.drawRect(12, 4, 24, 4);
  p.drawRect(12, 40, 24, 4);
  // The six corners pinch to a neck 2 pixels wide at y = 24, from x = 23 to x = 25.
  const QPointF glass[] = {{14, 8}, {34, 8}, {25, 24}, {34, 40}, {14, 40}, {23, 24}};
  p.drawPolygon(glass, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 170, 60));
  const QPointF top[] = {{18, 12}, {30, 12}, {24, 22}};
  p.drawPolygon(top, 3);
  const QPointF bottom[] = {{24, 30}, {31, 39}, {17, 39}};
  p.drawPolygon(bottom, 3);
  return pm;
}

}  // namespace

frmWait::frmWait(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmWait"));
  setWindowTitle(QStringLiteral("Kelvora"));
  setModal(false);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(48, 48);
  Image1->setPixmap(HourglassPicture());

  lblInfo = new QLabel(this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setWordWrap(true);
  lblInfo->setMinimumWidth(300);

  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 10);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);

  cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  connect(cmdCancel, &QPushButton::clicked, this, &frmWait::cmdCancel_Click);

  auto* top = new QHBoxLayout;
  top->addWidget(Image1, 0, Qt::AlignTop);
  top->addWidget(lblInfo, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ProgressBar, 1);
  bottom->addWidget(cmdCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);

  // Form_Load: shown at once, without waiting for it.
  show();
  InitData();
  // The flag is global: a True left by an earlier cancelled operation would stop the new one at
  // its first check.
  WaitCancel = false;
}

frmWait::~frmWait() = default;

void frmWait::InitData() {
  lblInfo->setText(WaitText);
  adjustSize();
  // Painted synchronously, because the opener may be busy before events are processed again.
  repaint();
}

void frmWait::cmdCancel_Click() { WaitCancel = true; }

void frmWait::closeEvent(QCloseEvent* event) {
  // The opener owns the window's life; a close from the title bar asks the
  // operation to stop, like Cancel, and the opener unloads the window.
  cmdCancel_Click();
  // An accepted close event would let Qt hide the window.
  event->ignore();
}

// QDialog::reject is not called, as it would hide the dialog while the operation still runs.
void frmWait::reject() {
  // Escape: same as Cancel; the window stays.
  cmdCancel_Click();
}
