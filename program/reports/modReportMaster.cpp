/*
 * Runs a five-window wizard and turns the choices it leaves in the shared report variables into
 * one workbook. mnuReportMaster_Click walks the windows forward and back as a small state machine;
 * GenerateWizardProtocol then loads the chosen files in turn, computes the chosen channels and
 * puts the parameter values into the file's row. Loading a file replaces the record in memory, so
 * a row must be finished before the next load. The header loop and the value loop share no column
 * table: they agree because both step through the same entries in the same order.
 */
#include "reports/modReportMaster.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

#include "core/frmWait.h"
#include "compute/modAccount.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modResponsive.h"
#include "datafiles/modFileCommands.h"
#include "model/modGlobal.h"
#include "model/modGlobalReports.h"
#include "model/modLanguage.h"
#include "reports/ReportGuard.h"
#include "reports/frmReport01Files.h"
#include "reports/frmReport02SelectFiles.h"
#include "reports/frmReport03SelectChannels.h"
#include "reports/frmReport04SelectParameters.h"
#include "reports/frmReport05OK.h"
#include "reports/modReportRun.h"
#include "reports/modReportValues.h"
#include "reports/modReportWizard.h"
#include "reports/modWorkbook.h"

using workbook::CellValue;

namespace {

const QString kMasterTitle = QStringLiteral("Протокол");

// Shows a step window modally, loaded afresh; true when it was left with
// "Далее >", "< Назад" or "OK".
template <class Step>
bool ShowStep() {
  // Both flags are cleared first, so a window closed in another way gives false and ends the
  // wizard. Back gives true as well; the caller reads ReportPrevious to tell the direction.
  ReportNext = false;
  ReportPrevious = false;
  Step* step = Step::Load(Host().Window());
  ShowModal(step);
  Step::Unload();
  return ReportNext;
}

// The parameter names of entry j (0-based), up to the first empty one.
QStringList EntryParameters(int j) {
  QStringList out;
  for (int i = 0; i <= ReportParameters.UBound2(); ++i) {
    const QString& name = ReportParameters(j, i);
    if (name.isEmpty()) break;
    out << name;
  }
  return out;
}

}  // namespace

// Looks the name up among the band names first, then among the single parameters. The results must
// belong to the record in memory, because the channel type and the rotation text come from the
// shared data, not from r.
CellValue ReportParameterValue(const QString& name, const ChannelResults& r) {
  const std::int32_t ch = r.channel;
  static const QStringList bands = ReportParameterNames(1);
  const int band = static_cast<int>(bands.indexOf(name));
  // The band names come in pairs, maximum then mean, so the index gives both band and kind: index
  // 4 is bandMax(2), index 5 is bandMean(2).
  if (band >= 0) return VolumeValue(band % 2 == 0 ? r.bandMax(band / 2) : r.bandMean(band / 2));
  if (name == QStringLiteral("0-20 Гц")) return RunoutBandValue(r);
  if (name == QStringLiteral("1 гармоника (Амплитуда)")) return ProbeAmplitudeValue(r, ChannelType(ch), 0);
  if (name == QStringLiteral("1 гармоника (Фаза)")) return ProbePhaseValue(r, 0);
  if (name == QStringLiteral("Смещение")) return CellValue::Double(OffsetValue(r));
  // The file's own, not the shared text a view drawn meanwhile has written.
  if (name == QStringLiteral("Частота вращения")) return CellValue::Text(RecordRotationText());
  if (name == QStringLiteral("Количество оборотов")) return RevolutionCountValue(r);
  return CellValue();
}

void mnuReportMaster_Click() {
  ReportGuard guard;
  if (!guard.Held()) return;
  ResetReportMayReplaceData();
  enum class Step { Files, Select, Channels, Parameters, Summary };
  Step step = Step::Files;
  std::int32_t k = 1;
  std::int32_t n = 0;
  for (;;) {
    switch (step) {
      case Step::Files:
        if (!ShowStep<frmReport01Files>()) return;
        step = Step::Select;
        break;
      case Step::Select:
        if (!ShowStep<frmReport02SelectFiles>()) return;
        step = ReportPrevious ? Step::Files : Step::Channels;
        break;
      case Step::Channels:
        if (!ShowStep<frmReport03SelectChannels>()) return;
        step = ReportPrevious ? Step::Select : Step::Parameters;
        k = 1;
        n = ReportChannelsN;
        break;
      case Step::Parameters:
        // k is the 1-based position among the n chosen channels. With n = 2 the window is shown
        // for k = 1 and k = 2, and k = 3 moves on to the summary.
        if (k > n) {
          step = Step::Summary;
          break;
        }
        ReportChannelIndex = k;
        if (!ShowStep<frmReport04SelectParameters>()) return;
        if (!ReportPrevious)
          ++k;
        else if (k == 1)
          step = Step::Channels;
        else
          --k;
        break;
      case Step::Summary:
        if (!ShowStep<frmReport05OK>()) return;
        if (ReportPrevious) {
          step = Step::Parameters;
          // Back from the summary starts again at the first channel, not at the last one shown.
          k = 1;
          n = ReportChannelsN;
          break;
        }
        GenerateWizardProtocol();
        return;
    }
  }
}

void GenerateWizardProtocol() {
  const QString target = ReportPath + QStringLiteral("/Report.xlsx");
  // The checks that can refuse or ask come before the wait window and the first load, so a refusal
  // leaves an existing Report.xlsx as it was.
  if (!ReportFolderWritable(ReportPath, target, kMasterTitle)) return;
  if (QFileInfo::exists(target) &&
      AskToDiscard(target + QStringLiteral("\r\n") + MessageText(3), kMasterTitle) != vbYes)
    return;
  if (!ReportMayReplaceData()) return;
  ShowReportWait(QStringLiteral("Подождите, идет формирование протокола."),
                 static_cast<std::int64_t>(ReportFilesN) * ReportChannelsN);

  workbook::NewWorkbook book;
  // The header from the channel table in memory (the first report file).
  // A channel with no parameter chosen has no column, and so no heading.
  for (int j = 0, c = 2; j < ReportChannelsN; ++j) {
    const QStringList names = EntryParameters(j);
    if (names.isEmpty()) continue;
    // The caption stands over the channel's first column. Channels with two and three parameters
    // take columns 2-3 and 4-6, so their captions go to columns 2 and 4.
    book.Set(1, c, CellValue::Text(ChannelCaption(EntryChannel(ReportChannels(j)))));
    for (const QString& name : names) book.Set(2, c++, CellValue::Text(name));
  }
  int unread = 0;
  QString error;
  try {
    const ReportComputations computations;
    for (int i = 1; i <= ReportFilesN; ++i) {
      const QString& name = ReportFiles(i - 1);
      const int row = i + 2;
      const bool loaded = LoadReportFile(ReportPath + QLatin1Char('/') + name);
      book.Set(row, 1, CellValue::Text(loaded ? Mode : kFileNotRead));
      book.SetComment(row, 1, FileComment(name));
      if (!loaded) ++unread;
      for (int j = 1, c = 2; j <= ReportChannelsN; ++j) {
        const QString& entry = ReportChannels(j - 1);
        const QStringList names = EntryParameters(j - 1);
        const std::int32_t ch = EntryChannel(entry);
        // The choice need not fit this file: a channel counts when it is switched on here and its
        // entry text equals the chosen one. Otherwise its cells stay empty.
        if (loaded && ch && ChannelOn(ch) == 1 && ChannelEntry(ch) == entry) {
          const ChannelResults results = AccountReportChannel(ch);
          for (const QString& p : names) {
            const CellValue v = ReportParameterValue(p, results);
            if (v.kind != CellValue::Kind::Empty) book.Set(row, c, v);
            ++c;
          }
        } else {
          // A skipped channel still uses up its columns, as an empty value does above; otherwise
          // later values would slide under the wrong headings.
          c += static_cast<int>(names.size());
        }
        // Cancel: nothing is written.
        if (ReportCancelled()) return;
        SetReportProgress(static_cast<std::int64_t>(ReportChannelsN) * (i - 1) + j);
      }
    }
  } catch (const std::exception& e) {
    error = QString::fromLocal8Bit(e.what());
  }
  // A non-empty error keeps CloseProtocol from saving. The cancelled argument is false because a
  // cancel has already returned above.
  CloseProtocol([&](QString& why) { return book.SaveAs(target, why); }, error, target, false, unread,
                [] {
                  if (WaitLoaded) frmWait::Unload();
                },
                kMasterTitle);
}
