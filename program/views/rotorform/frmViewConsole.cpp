/*
 * Builds a window with a read-only text box above a status bar and fills it on request.
 * OutTextToConsole obtains the window from LaunchChild, then sets the text and the title panel.
 * FormResize shares the height between the two children and runs on each resize event as well as
 * from the status bar's callback.
 */
#include "views/rotorform/frmViewConsole.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QResizeEvent>

#include "common/rounding.h"
#include "core/KeyedStatusBar.h"
#include "mainwindow/modLaunchers.h"

// The owner is not used: the widget starts without a parent, and the host is offered it at the end
// of the constructor.
frmViewConsole::frmViewConsole(QWidget* /*owner*/) : QWidget(nullptr) {
  setObjectName(QStringLiteral("frmViewConsole"));
  setWindowTitle(QStringLiteral("Консоль"));
  setAttribute(Qt::WA_DeleteOnClose);

  txtConsole = new QPlainTextEdit(this);
  txtConsole->setObjectName(QStringLiteral("txtConsole"));
  txtConsole->setReadOnly(true);
  // Must follow setReadOnly, which resets these flags and would leave selection by mouse only.
  txtConsole->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  txtConsole->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtConsole->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtConsole->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The report's columns line up only in a monospace face. Ask for the one
  // setup installs by name: the system's "fixed" font resolves to whatever the
  // machine has, not always a monospace one.
  QFont fixed(QStringLiteral("DejaVu Sans Mono"));
  fixed.setStyleHint(QFont::Monospace);
  fixed.setFixedPitch(true);
  fixed.setPointSizeF(QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSizeF());
  txtConsole->setFont(fixed);
  // The report's columns are tab-separated: a tab stop every eight characters.
  txtConsole->setTabStopDistance(QFontMetrics(fixed).horizontalAdvance(QLatin1Char(' ')) * 8.0);
  QPalette pal = txtConsole->palette();
  // Set for all three groups, so the colours stay the same when the window loses focus or is
  // disabled.
  for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setColor(g, QPalette::Base, Qt::black);
    pal.setColor(g, QPalette::Text, Qt::white);
  }
  txtConsole->setPalette(pal);
  txtConsole->move(0, 0);

  StatusBar = new KeyedStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->AddPanel(QStringLiteral("Title"), QString(), KeyedStatusBar::Size::Spring, 100);
  StatusBar->SetFreeText(QStringLiteral("Title"));
  StatusBar->RelayOutViewOnRows(this, [this] { FormResize(); });

  resize(sizeHint());
  // When the host does not take the view, it is shown as a window of its own.
  if (!Host().AddView(this)) show();
}

void frmViewConsole::FormResize() {
  const int barHeight = StatusBar->PlaceInView(KeyedStatusBar::Edge::Bottom, width());
  const int h = kelvora::CLng(static_cast<double>(height()) - barHeight);
  // The text box gets what the bar leaves: 420 less a bar of 22 is 398. If nothing is left, it
  // keeps its previous height and only the width follows.
  txtConsole->resize(width(), h > 0 ? h : txtConsole->height());
}

void frmViewConsole::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void OutTextToConsole(const QString& title, const QString& text) {
  frmViewConsole* console = LaunchChild<frmViewConsole>();
  QString shown = text;
  // Done on a copy, so the caller's text is unchanged; text that already ends its lines with LF
  // passes through as it is.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  console->txtConsole->setPlainText(shown);
  console->StatusBar->SetText(QStringLiteral("Title"), title);
}
