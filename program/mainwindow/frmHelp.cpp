#include "mainwindow/frmHelp.h"

#include <QPlainTextEdit>
#include <algorithm>
#include <cmath>

#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "model/twips.h"

namespace {

// The smallest number of pixels that reach `twips`.
int PixelsReaching(int twips) { return static_cast<int>(std::ceil(TwipsToPixels(twips))); }

}  // namespace

frmHelp::frmHelp(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmHelp"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Помощь"));
  txtHelp = new QPlainTextEdit(this);
  txtHelp->setObjectName(QStringLiteral("txtHelp"));
  txtHelp->setReadOnly(true);
  // A reading pane: its scroll bar says the text reads on below.
  txtHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  resize(480, 360);

  // Form_Load
  txtHelp->setPlainText(QString(HelpText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  Form_Resize();
}

void frmHelp::ShowFor(QWidget* owner) {
  ShowModal(Load(owner));
  Unload();
}

void frmHelp::PlaceText(QSize inner) {
  txtHelp->setGeometry(kMargin, kMargin, std::max(0, inner.width() - 2 * kMargin),
                       std::max(0, inner.height() - 2 * kMargin));
}

void frmHelp::Form_Resize() {
  if (resizing_) return;
  // Outer size: the frame the window system adds counts too.
  const QSize frame = frameGeometry().size() - geometry().size();
  const QSize outer = size() + frame;
  if (PixelsToTwips(outer.width()) >= kMinWidthTwips && PixelsToTwips(outer.height()) >= kMinHeightTwips) {
    PlaceText(size());
    return;
  }
  const QSize inner(std::max(outer.width(), PixelsReaching(kMinWidthTwips)) - frame.width(),
                    std::max(outer.height(), PixelsReaching(kMinHeightTwips)) - frame.height());
  resizing_ = true;
  resize(inner);
  resizing_ = false;
  // The box goes inside the new size at once: the window system may answer
  // the resize inside it (the nested event is skipped) or only later.
  PlaceText(inner);
}

void frmHelp::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Form_Resize();
}
