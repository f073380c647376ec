/*
 * Shows the summary text of the wizard's choices in a read-only box, with an OK button in place of
 * the usual Next. The text is taken once, in the constructor, so the choices must be complete
 * before the window is made.
 */
#include "reports/frmReport05OK.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "reports/modReportWizard.h"

frmReport05OK::frmReport05OK(QWidget* owner)
    : ReportStepWindow(owner, QStringLiteral("frmReport05OK"), QStringLiteral("Мастер протокола"), 0) {
  lblInfo->hide();
  // Hidden but left in the button row, because its position there tells where OK is inserted.
  cmbNext->hide();
  txtInfo = new QPlainTextEdit(this);
  txtInfo->setObjectName(QStringLiteral("txtInfo"));
  txtInfo->setReadOnly(true);
  txtInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Content()->addWidget(txtInfo, 1);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setAutoDefault(false);
  // OK sits where "Далее >" sits in the other steps.
  ButtonRow()->insertWidget(ButtonRow()->indexOf(cmbNext), cmdOK);
  connect(cmdOK, &QPushButton::clicked, this, [this] { LeaveNext(); });
  FixStepSize();
  txtInfo->setPlainText(ReportSummaryText());
}
