/*
 * Offers the parameter names that fit the type of one channel entry and stores the names kept, in
 * their order, in that entry's row of ReportParameters. ReportChannelIndex picks the entry and
 * must be set before the window is made, since the constructor builds the title and the list from
 * it. Edits stay in the list widget until Next copies them out.
 */
#include "reports/frmReport04SelectParameters.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "model/modGlobal.h"
#include "model/modGlobalReports.h"
#include "reports/modReportValues.h"
#include "reports/modReportWizard.h"

frmReport04SelectParameters::frmReport04SelectParameters(QWidget* owner)
    : ReportStepWindow(owner, QStringLiteral("frmReport04SelectParameters"),
                       QStringLiteral("Мастер протокола (Шаг 4)"), 4) {
  AddList();
  connect(lstList, &QListWidget::itemSelectionChanged, this, [this] { lstList_Click(); });
  connect(cmdUp, &QToolButton::clicked, this, [this] { cmdUp_Click(); });
  connect(cmdDown, &QToolButton::clicked, this, [this] { cmdDown_Click(); });
  connect(cmdRemove, &QToolButton::clicked, this, [this] { cmdRemove_Click(); });
  connect(cmbNext, &QPushButton::clicked, this, [this] { cmbNext_Click(); });
  FixStepSize();

  setWindowTitle(QStringLiteral("Мастер протокола (Шаг 4/") + QString::number(ReportChannelIndex) +
                 QLatin1Char('-') + QString::number(ReportChannelsN) + QLatin1Char(')'));
  BuildList();
  if (lstList->count() > 0) Select(0);
  lstList_Click();
}

void frmReport04SelectParameters::BuildList() {
  // ReportChannelIndex counts from 1 and the arrays from 0; an index outside the array gives an
  // empty entry instead of a bad access.
  const int j = ReportChannelIndex - 1;
  const QString entry = j >= 0 && j <= ReportChannels.UBound() ? ReportChannels(j) : QString();
  lblInfo->setText(QStringLiteral("Выберите и отсортируйте необходимые параметры: ") + entry);
  lstList->clear();
  // An entry that yields channel 0 has no type to look up, so -1 is passed in its place.
  const std::int32_t ch = EntryChannel(entry);
  lstList->addItems(ReportParameterNames(ch ? ChannelType(ch) : -1));
}

void frmReport04SelectParameters::lstList_Click() {
  const int p = Selected();
  cmdRemove->setEnabled(p >= 0);
  cmdUp->setEnabled(p > 0);
  cmdDown->setEnabled(p >= 0 && p < lstList->count() - 1);
}

void frmReport04SelectParameters::SwapWith(int offset) {
  const int p = Selected();
  const int q = p + offset;
  if (p < 0 || q < 0 || q >= lstList->count()) return;
  // Only the texts change places, so the selection has to be moved to q afterwards to follow the
  // moved name.
  const QString a = lstList->item(p)->text();
  lstList->item(p)->setText(lstList->item(q)->text());
  lstList->item(q)->setText(a);
  lstList->clearSelection();
  Select(q);
  lstList_Click();
}

void frmReport04SelectParameters::cmdUp_Click() { SwapWith(-1); }
void frmReport04SelectParameters::cmdDown_Click() { SwapWith(1); }

void frmReport04SelectParameters::cmdRemove_Click() {
  RemoveSelected();
  lstList_Click();
}

void frmReport04SelectParameters::cmbNext_Click() {
  const int j = ReportChannelIndex - 1;
  if (j < 0 || j > ReportParameters.UBound1()) return;
  // One slot stays free for the empty string that ends the row: with an upper bound of 20, a list
  // of 25 names stores 0 to 19 and the end mark goes to 20.
  const int n = std::min(lstList->count(), ReportParameters.UBound2());
  for (int i = 0; i < n; ++i) ReportParameters(j, i) = lstList->item(i)->text();
  ReportParameters(j, n) = QString();
  LeaveNext();
}
