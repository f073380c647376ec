/*
 * Hands the shared ReportFiles array to the list step as strings and writes the edited list back,
 * with ReportFilesN as the number of valid entries. Going on opens the first file of the resulting
 * order and rebuilds ReportChannels from it, which discards an earlier choice of channels.
 */
#include "reports/frmReport02SelectFiles.h"

#include <QPushButton>

#include "datafiles/modFile.h"
#include "model/modGlobal.h"
#include "model/modGlobalReports.h"
#include "reports/modReportValues.h"
#include "reports/modReportWizard.h"

frmReport02SelectFiles::frmReport02SelectFiles(QWidget* owner)
    : ReportArrayStep(owner, QStringLiteral("frmReport02SelectFiles"),
                      QStringLiteral("Мастер протокола (Шаг 2)"), 2,
                      QStringLiteral("Выберите и отсортируйте необходимые файлы для формирования отчета.")) {
  connect(cmbNext, &QPushButton::clicked, this, [this] { cmbNext_Click(); });
  FixStepSize();
  Form_Load();
}

QStringList frmReport02SelectFiles::Items() const {
  QStringList out;
  for (int i = 0; i < ReportFilesN; ++i) out << ReportFiles(i);
  return out;
}

void frmReport02SelectFiles::SetItems(const QStringList& items) {
  // Cut to the array's capacity; entries past the new count keep old text, so readers must stop at
  // ReportFilesN.
  ReportFilesN = static_cast<std::int32_t>(std::min<qsizetype>(items.size(), ReportFiles.UBound() + 1));
  for (int i = 0; i < ReportFilesN; ++i) ReportFiles(i) = items[i];
}

void frmReport02SelectFiles::cmbNext_Click() {
  if (ReportFilesN < 1) return;
  // The first file replaces the record in memory: the unsaved-data question
  // once per run; "No" ends the wizard.
  if (!ReportMayReplaceData()) {
    reject();
    return;
  }
  PathFileData = ReportPath + QLatin1Char('/') + ReportFiles(0);
  OpenDataFile();
  ReportChannelsN = 0;
  // The entries are packed without gaps: with only channels 1 and 3 on, they land at indexes 0 and
  // 1 and the count ends at 2.
  for (std::int32_t n = 1; n <= kChannelCount; ++n)
    if (ChannelOn(n) == 1) ReportChannels(ReportChannelsN++) = ChannelEntry(n);
  LeaveNext();
}
