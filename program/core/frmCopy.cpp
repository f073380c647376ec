/*
 * Keeps an undisplayed picture box as a canvas: SetCanvasSize sizes and clears it, callers draw on
 * pctCopy, OutNameProductOfCopy stamps it and Picture hands out the result. Sizing has to come
 * first, since it wipes earlier drawing, the stamp included.
 */
#include "core/frmCopy.h"

#include <QFontMetrics>
#include <QPainter>

#include "common/rounding.h"
#include "core/PictureBox.h"
#include "model/modVersion.h"

frmCopy::frmCopy(QWidget* /*owner*/) : QWidget(nullptr) {
  // Never shown, and not a child of the main window: a hidden top-level
  // window that only carries the canvas.
  setObjectName(QStringLiteral("frmCopy"));
  setWindowTitle(QStringLiteral("Copy"));
  setAttribute(Qt::WA_DontShowOnScreen);
  pctCopy = new PictureBox(this);
  pctCopy->setObjectName(QStringLiteral("pctCopy"));
  pctCopy->SetBackColor(Qt::white);
  pctCopy->move(0, 0);
}

QString frmCopy::ProductStamp() {
  return QStringLiteral("Kelvora v%1.%2.%3")
      .arg(ProgramVersionMajor())
      .arg(ProgramVersionMinor())
      .arg(ProgramVersionRevision());
}

void frmCopy::SetCanvasSize(int width, int height) {
  resize(std::max(width, 1), std::max(height, 1));
  pctCopy->resize(std::max(width, 1), std::max(height, 1));
  pctCopy->Cls();
}

// A deep copy, so later drawing on the canvas leaves the returned image unchanged.
QImage frmCopy::Picture() const { return pctCopy->Buffer().copy(); }

void frmCopy::OutNameProductOfCopy() {
  QImage& canvas = pctCopy->Buffer();
  if (canvas.isNull()) return;
  const QString text = ProductStamp();
  const QFontMetrics fm(pctCopy->font());
  // On a canvas 800 wide, a text of 120 starts at 680; if the text is wider than the canvas, its
  // end is cut off.
  const int x = std::max(0, canvas.width() - fm.horizontalAdvance(text));
  QPainter p(&canvas);
  p.setFont(pctCopy->font());
  p.setPen(pctCopy->palette().color(QPalette::WindowText));
  p.drawText(QRect(x, 0, canvas.width() - x, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
             text);
}
