/*
 * Keeps a phase and amplitude picture on one picture box and redraws it when the window is resized
 * or a registered view hook fires. A resize stores the new size in State, paints the background
 * and then builds the picture. Building computes into State first, then draws the diagram or a
 * message, the legend and the frame into the box's buffer, which Refresh brings to the screen.
 */
#include "tools/plugins/frmPluginAF.h"

#include <QPainter>

#include "core/BackgroundGradient.h"
#include "core/PictureBox.h"
#include "core/modViewHooks.h"
#include "model/modGlobal.h"
#include "tools/plugins/AFPicture.h"

frmPluginAF::frmPluginAF(QWidget* /*owner*/) : QWidget(nullptr) {
  PluginAFLoaded = true;
  setObjectName(QStringLiteral("frmPluginAF"));
  setProperty("Tag", QStringLiteral("PluginAF"));
  setWindowTitle(QStringLiteral("АФХ - амплитудно-фазовая характеристика"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(sizeHint());

  pctAF = new PictureBox(this);
  pctAF->setObjectName(QStringLiteral("pctAF"));
  QFont f = font();
  f.setPointSize(8);
  f.setStyleStrategy(QFont::NoAntialias);
  pctAF->setFont(f);

  RegisterViewHook(ViewHook::AFBuildAF, this, [this](int) { BuildAF(); });
  RegisterViewHook(ViewHook::AFDrawBackground, this, [this](int) { DrawBackgroundGradient(pctAF, 1); });

  if (!Host().AddView(this)) show();
}

frmPluginAF::~frmPluginAF() { UnregisterViewHooksOf(this); }

void frmPluginAF::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void frmPluginAF::Form_Resize() {
  State.AFWidth = width();
  State.AFHeight = height();
  pctAF->setGeometry(0, 0, State.AFWidth, State.AFHeight);
  DrawBackgroundGradient(pctAF, 0);
  BuildAF();
}

QString frmPluginAF::AccountAF() { return af::AccountAF(State); }

void frmPluginAF::BuildAF() {
  const int W = State.AFWidth, H = State.AFHeight;
  if (W < 50 || H < 50) return;
  pctAF->Cls();
  const QString message = AccountAF();
  {
    QPainter p(&pctAF->Buffer());
    p.setFont(pctAF->font());
    if (!message.isEmpty()) {
      af::PaintAFMessage(p, W, H, message, ColorGrid);
    } else {
      // AFCount points leave AFCount - 1 gaps, so the points span the full width: 640 pixels and 5
      // points give a step of 160.
      State.AFStepX = static_cast<double>(W) / (State.AFCount - 1);
      af::PaintAFDiagram(p, State, ColorGrid);
    }
  }
  // The legend opens its own painter on the same buffer, so the painter above must have ended: Qt
  // allows one active painter per device.
  if (message.isEmpty()) OutTextInfoChannel();
  {
    QPainter p(&pctAF->Buffer());
    af::PaintAFFrame(p, W, H, ColorGrid);
  }
  pctAF->Refresh();
}

void frmPluginAF::OutTextInfoChannel() {
  QPainter p(&pctAF->Buffer());
  p.setFont(pctAF->font());
  af::PaintAFLegend(p, State);
}
