/*
 * Shows the active channel's parameters as text in a picture box, or sends the same text with a
 * header to the clipboard. The resize event, the registered view hook and CopyToBuffer all lead to
 * OutData, which computes first, then builds the text from the globals, then writes it out.
 */
#include "views/parameters/frmViewParameters.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

#include "core/PictureBox.h"
#include "core/modCommands.h"
#include "core/modViewHooks.h"
#include "model/modGlobal.h"
#include "views/parameters/ParametersPage.h"
#include "views/parameters/ParametersPainter.h"

frmViewParameters::frmViewParameters(QWidget* /*owner*/) : QWidget(nullptr) {
  setObjectName(QStringLiteral("frmViewParameters"));
  setProperty("Tag", QStringLiteral("ViewParameters"));
  setWindowTitle(QStringLiteral("Параметры"));
  setAttribute(Qt::WA_DeleteOnClose);

  pctOut = new PictureBox(this);
  pctOut->setObjectName(QStringLiteral("pctOut"));
  connect(pctOut, &PictureBox::MouseDown, this,
          [this](Qt::MouseButton b, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos) {
            pctOut_MouseDown(b, pos);
          });

  // Flags: 1 recompute, 2 to the clipboard.
  RegisterViewHook(ViewHook::ParametersOutData, this,
                   [this](int flags) { OutData((flags & 1) ? 1 : 0, (flags & 2) ? 1 : 0); });

  resize(sizeHint());
  if (!Host().AddView(this)) show();
}

// The registered hook captures this window, so it has to go before the window does.
frmViewParameters::~frmViewParameters() { UnregisterViewHooksOf(this); }

void frmViewParameters::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QWidget* frame = parentWidget();
  // While the window or its frame is minimized, the picture keeps its last size and page.
  if (isMinimized() || (frame && frame->isMinimized())) return;
  pctOut->setGeometry(0, 0, width(), height());
  OutData(1, 0);
}

void frmViewParameters::OutData(std::int16_t AccountParameters, std::int16_t ToBuffer) {
  // The computations come first because ParametersPageText reads their results. Both early returns
  // precede Cls and clear, so an unchanged page or clipboard keeps its content.
  if (!AccountPageValues(AccountParameters != 0)) return;
  const std::optional<QString> text = ParametersPageText(ToBuffer != 0);
  if (!text) return;
  if (ToBuffer != 0) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(ParametersClipboardText(*text));
    return;
  }
  pctOut->Cls();
  QImage& buffer = pctOut->Buffer();
  if (!buffer.isNull()) {
    QPainter p(&buffer);
    p.setPen(pctOut->palette().color(QPalette::WindowText));
    // The font is fitted to the buffer's size; a set Imposition puts the text at the top left
    // instead of centring it.
    PaintParametersPage(p, buffer.size(), *text, Imposition);
  }
  pctOut->Refresh();
}

void frmViewParameters::CopyToBuffer() { OutData(1, 1); }

void frmViewParameters::pctOut_MouseDown(Qt::MouseButton button, QPoint pos) {
  if (button != Qt::RightButton) return;
  if (QMenu* menu = Action(mnuParameters)->menu()) menu->popup(pctOut->mapToGlobal(pos));
}
