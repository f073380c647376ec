/*
 * Lets the list step edit the shared ReportChannels array, whose first ReportChannelsN entries are
 * valid, and moves on without any further check.
 */
#include "reports/frmReport03SelectChannels.h"

#include <QPushButton>

#include "model/modGlobalReports.h"

frmReport03SelectChannels::frmReport03SelectChannels(QWidget* owner)
    : ReportArrayStep(owner, QStringLiteral("frmReport03SelectChannels"),
                      QStringLiteral("Мастер протокола (Шаг 3)"), 3,
                      QStringLiteral("Выберите и отсортируйте необходимые каналы для формирования отчета.")) {
  // An empty list is accepted.
  connect(cmbNext, &QPushButton::clicked, this, [this] { LeaveNext(); });
  FixStepSize();
  Form_Load();
}

QStringList frmReport03SelectChannels::Items() const {
  QStringList out;
  for (int i = 0; i < ReportChannelsN; ++i) out << ReportChannels(i);
  return out;
}

void frmReport03SelectChannels::SetItems(const QStringList& items) {
  // A list longer than the array is cut to its capacity. The count is set first because the loop
  // below runs up to it.
  ReportChannelsN = static_cast<std::int32_t>(std::min<qsizetype>(items.size(), ReportChannels.UBound() + 1));
  for (int i = 0; i < ReportChannelsN; ++i) ReportChannels(i) = items[i];
}
