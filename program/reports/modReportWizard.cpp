/*
 * Offers parameter names by channel type, lays out the wizard's choices as plain text and guards
 * the data in memory with one question per run. The summary reads the shared report arrays and
 * their counters anew at each call, so it shows what they hold at that moment. The question's flag
 * outlives a run, so ResetReportMayReplaceData must be called before the next one.
 */
#include "reports/modReportWizard.h"

#include "core/modDialogs.h"
#include "model/modGlobalReports.h"

namespace {

bool g_unsavedAsked = false;

}  // namespace

QStringList ReportParameterNames(std::int32_t type) {
  switch (type) {
    case 0:
      return {QStringLiteral("0-20 Гц"), QStringLiteral("1 гармоника (Амплитуда)"),
              QStringLiteral("1 гармоника (Фаза)"), QStringLiteral("Смещение")};
    case 1:
    case 14:
    case 15:
      return {QStringLiteral("ОУ (макс.)"),        QStringLiteral("ОУ (сред.)"),
              QStringLiteral("0-1 Гц (макс.)"),    QStringLiteral("0-1 Гц (сред.)"),
              QStringLiteral("1-30 Гц (макс.)"),   QStringLiteral("1-30 Гц (сред.)"),
              QStringLiteral("30-200 Гц (макс.)"), QStringLiteral("30-200 Гц (сред.)")};
    case 3:
      return {QStringLiteral("Частота вращения"), QStringLiteral("Количество оборотов")};
    default:
      return {};
  }
}

QString ReportSummaryText() {
  const QString crlf = QStringLiteral("\r\n");
  QString t = QStringLiteral("Обрабатываемые файлы:") + crlf;
  for (int i = 0; i < ReportFilesN; ++i) t += ReportFiles(i) + crlf;
  t += crlf + QStringLiteral("Обрабатываемые каналы:") + crlf;
  for (int j = 0; j < ReportChannelsN; ++j) t += ReportChannels(j) + crlf;
  t += crlf + QStringLiteral("Обрабатываемые параметры:") + crlf;
  for (int j = 0; j < ReportChannelsN; ++j) {
    t += ReportChannels(j) + crlf;
    for (int i = 0; i <= ReportParameters.UBound2(); ++i) {
      const QString& name = ReportParameters(j, i);
      // The array's second dimension is common to all channels, so a shorter list ends at its
      // first blank name.
      if (name.trimmed().isEmpty()) break;
      t += name + QLatin1Char('\t');
    }
    t += crlf + crlf;
  }
  return t + crlf;
}

bool ReportMayReplaceData() {
  if (g_unsavedAsked) return true;
  // Set before the answer is known: later calls return true unasked, so a caller must end the run
  // at the first false.
  g_unsavedAsked = true;
  return ContinueWithoutSaving();
}

void ResetReportMayReplaceData() { g_unsavedAsked = false; }
