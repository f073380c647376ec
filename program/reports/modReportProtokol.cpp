/*
 * Builds one workbook from the data files of the current file's folder, stacking a band of three
 * rows per file. The command asks its questions, takes the report guard, then loads each file into
 * the shared record and passes its switched-on channels to WriteProtocolChannel. Each column
 * writer receives the next free column and returns the one after its last, and that chain alone
 * places the channels side by side. Results are computed from the record in memory, so a band must
 * be complete before the next file is loaded.
 */
#include "reports/modReportProtokol.h"

#include <QFileInfo>
#include <exception>
#include <optional>
#include <vector>

#include "compute/modAccount.h"
#include "core/modDialogs.h"
#include "core/modResponsive.h"
#include "datafiles/modFileCommands.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modNumberText.h"
#include "reports/ReportGuard.h"
#include "reports/modReportRun.h"
#include "reports/modReportValues.h"
#include "reports/modWorkbook.h"

using workbook::CellValue;
using workbook::NewWorkbook;

namespace {

const QString kProtokolTitle = QStringLiteral("Протокол");
const QString kReportName = QStringLiteral("Report.xlsx");

void Put(NewWorkbook& book, int row, int col, const QString& text) {
  book.Set(row, col, CellValue::Text(text));
}

// A caption in the middle row and a value below it.
void PutColumn(NewWorkbook& book, int row, int col, const QString& caption, const CellValue& value) {
  // Here row is the band's first row, which stays untouched: for the band starting at row 4 the
  // caption goes to row 5 and the value to row 6.
  book.Set(row + 1, col, CellValue::Text(caption));
  book.Set(row + 2, col, value);
}

int WriteRunoutColumns(NewWorkbook& book, int row, int col, const ChannelResults& r) {
  PutColumn(book, row, col++, QStringLiteral("0-20Гц"), RunoutBandValue(r));
  PutColumn(book, row, col++, QStringLiteral("1 гарм.(А)"), ProbeAmplitudeValue(r, 0, 0));
  PutColumn(book, row, col++, QStringLiteral("1 гарм.(Ф)"), ProbePhaseValue(r, 0));
  PutColumn(book, row, col++, QStringLiteral("Смещение"), CellValue::Double(OffsetValue(r)));
  return col;
}

// Takes 68 columns whatever is set: 4 bands and 64 probe places. Starting at column 3, the bands
// fill 3 to 6, probe k belongs to column 6 + k, and 71 is returned.
int WriteVibrationColumns(NewWorkbook& book, int row, int col, const ChannelResults& r) {
  const std::int32_t ch = r.channel;
  static const char* const kBands[] = {"ОУ", "0-1 Гц", "1-30 Гц", "30-200 Гц"};
  for (int k = 0; k <= 3; ++k) {
    // The overall band's comment begins with a Latin "C", as the protocol
    // has always written it.
    const QString mean = k == 0 ? QStringLiteral("Cреднее") : QStringLiteral("Среднее");
    // The setting decides what the cell holds, maximum with mean or the mean alone, and the
    // comment on the value must change with it.
    if (SignalParameterMax) {
      PutColumn(book, row, col, QString::fromUtf8(kBands[k]),
                VolumeMaxMeanValue(r.bandMax(k), r.bandMean(k)));
      book.SetComment(row + 2, col, QStringLiteral("Максимальное/") + mean);
    } else {
      PutColumn(book, row, col, QString::fromUtf8(kBands[k]), VolumeValue(r.bandMean(k)));
      book.SetComment(row + 2, col, mean);
    }
    ++col;
  }
  const std::int32_t type = ChannelType(ch);
  for (int k = 1; k <= 64; ++k, ++col) {
    const float set = ChannelProbeFreq(k, ch);
    // A frequency of -1 marks an unused probe. The loop header still advances col, so the place
    // stays as an empty column and later probes keep theirs.
    if (set == -1.0f) continue;
    const float found = r.probeFreqFound(k);
    // The caption shows the frequency found in the signal; when that is 0 it falls back to the one
    // set for the probe.
    const QString caption =
        (found != 0.0f ? FormatStandard(found) : SingleToText(set)) + QStringLiteral(" Гц");
    // A zero amplitude has no meaningful phase, so a dash takes its place. This text is used only
    // if the probe counts as measured; otherwise the cell below gets the no-value mark.
    const QString value = r.probeAmp(k) == 0.0f ? QStringLiteral("0/-")
                                                : AmplitudeText(type, r.probeAmp(k)) + QLatin1Char('/') +
                                                      QString::number(r.probePhase(k));
    PutColumn(book, row, col, caption,
              ProbeValueMeasured(r.probeAmp(k)) ? CellValue::Text(value) : NoValueCell());
    book.SetComment(row + 2, col, QStringLiteral("Амплитуда/Фаза"));
  }
  return col;
}

// The switched-on channels after ch (the protocol's next column groups),
// in order.
std::vector<std::int32_t> ChannelsOnAfter(std::int32_t ch) {
  // With channels 2, 5 and 9 switched on, ch = 5 gives just 9, and the last one gives an empty
  // list.
  std::vector<std::int32_t> on;
  for (std::int32_t c = ch + 1; c <= kChannelCount; ++c)
    if (ChannelOn(c) != 0) on.push_back(c);
  return on;
}

int WritePhaseMarker(NewWorkbook& book, int row, int col, const ChannelResults& r) {
  // Composed from the file's phase marks here: the signal view writes the
  // shared rotation text in its own words whenever it is drawn.
  PutColumn(book, row, col, QStringLiteral("n, об/мин"), CellValue::Text(RecordRotationText()));
  // The column is advanced here and not in PutColumn, so that value and comment share one column.
  // These comments sit on the caption row, while the vibration comments sit on the value row.
  book.SetComment(row + 1, col++, QStringLiteral("Частота вращения"));
  PutColumn(book, row, col, QStringLiteral("N"), RevolutionCountValue(r));
  book.SetComment(row + 1, col++, QStringLiteral("Количество оборотов"));
  return col;
}

}  // namespace

// The channel's own column holds place, type and direction, one in each row of the band; the
// values start in the column after it.
int WriteProtocolChannel(NewWorkbook& book, int row, int col, std::int32_t ch) {
  Put(book, row, col, ChannelPlace(ch));
  Put(book, row + 1, col, TypeName(ch));
  Put(book, row + 2, col, ChannelDirect(ch));
  ++col;
  // The channels still to come are passed along so that the run's job can compute them ahead. The
  // temporary list lives until this call has returned.
  const ChannelResults r = AccountReportChannel(ch, ChannelsOnAfter(ch));
  switch (ChannelType(ch)) {
    case 0:
      return WriteRunoutColumns(book, row, col, r);
    case 1:
    case 14:
    case 15:
      return WriteVibrationColumns(book, row, col, r);
    case 3:
      return WritePhaseMarker(book, row, col, r);
    // Other types keep just their heading column, so the next channel follows directly.
    default:
      return col;
  }
}

void mnuReportProtokol_Click() {
  if (MsgBox(QStringLiteral(
                 "Вы выбрали функцию формирования протокола. Данная функция анализирует данные всех "
                 "файлов ПО \"Kelvora\" (.klv) расположенных в определенной папке и формирует из этих "
                 "данных соответствующий общий протокол. Файлы данных ПО \"Kelvora\" (.klv) "
                 "расположенные в обрабатываемой папке должны желательно иметь одинаковую "
                 "конфигурацию каналов. Протокол формируется в формате книги .xlsx.\r\n\r\n"
                 "Сформировать протокол?"),
             vbOKCancel + vbExclamation, kProtokolTitle) != vbOK)
    return;
  if (PathFileData.isEmpty()) {
    MsgBox(
        QStringLiteral("Не выбрана папка в которой размещены файлы данных ПО \"Kelvora\" (.klv). Необходимо "
                       "из главного окна программы открыть любой файл данных ПО \"Kelvora\" (.klv), папка в "
                       "которой находиться открываемый файл и будет принята как папка файлов для "
                       "формирования протокола."),
        vbOKOnly + vbExclamation, kProtokolTitle);
    return;
  }
  // Copied before the run, because LoadReportFile changes PathFileData with every file.
  const QString folder = FolderOf(PathFileData);
  if (MsgBox(QStringLiteral(
                 "Формирование протокола будет осуществлено по данным файлов находящихся в папке:\r\n") +
                 folder,
             vbOKCancel + vbExclamation, kProtokolTitle) != vbOK)
    return;
  const QString target = folder + kReportName;
  // Passing the target also refuses the case where a folder named Report.xlsx stands in its place.
  if (!ReportFolderWritable(folder, target, kProtokolTitle)) return;
  if (QFileInfo::exists(target) &&
      AskToDiscard(target + QStringLiteral("\r\n") + MessageText(3), kProtokolTitle) != vbYes)
    return;
  // Asked before the guard is taken and the first file is loaded, since loading replaces the
  // record in memory.
  if (!ContinueWithoutSaving()) return;

  std::optional<ReportGuard> guard(std::in_place);
  if (!guard->Held()) return;
  const QStringList names = FolderFiles(folder, QStringLiteral("*.klv"));
  const std::int64_t n = names.size();
  const std::int64_t channels = ChannelDifferential == 1 ? 16 : 32;
  ShowReportWait(QStringLiteral("Подождите, идет формирование протокола."), n * channels);

  NewWorkbook book;
  bool cancelled = false;
  int unread = 0;
  QString error;
  try {
    // While this object lives, channels are computed through the run's job. Leaving the block
    // normally or after a cancel computes the active channel again for the windows; a passing
    // exception skips that.
    const ReportComputations computations;
    for (std::int64_t i = 0; i < n && !cancelled; ++i) {
      const QString& name = names[static_cast<int>(i)];
      // File 0 takes rows 1 to 3 and file 2 takes rows 7 to 9; the mode or the unread mark stands
      // in the band's third row.
      const int row = static_cast<int>(3 * i + 1);
      if (!LoadReportFile(folder + name)) {
        // Its band holds only the mark: the record in memory is another file's.
        ++unread;
        Put(book, row + 2, 1, kFileNotRead);
        book.SetComment(row + 2, 1, FileComment(name));
        cancelled = ReportCancelled();
        SetReportProgress((i + 1) * channels);
        continue;
      }
      Put(book, row + 2, 1, Mode);
      book.SetComment(row + 2, 1, FileComment(name));
      const std::int64_t perFile = ChannelDifferential == 1 ? 16 : 32;
      // Column 1 belongs to the file itself, so its channels start at column 2.
      int col = 2;
      for (std::int32_t ch = 1; ch <= kChannelCount; ++ch) {
        // A switched-off channel takes no column. In files with different channel configurations
        // the same channel can therefore stand in different columns.
        if (ChannelOn(ch) != 0) col = WriteProtocolChannel(book, row, col, ch);
        if (ReportCancelled()) {
          // Unlike the wizard's protocol, a cancelled run is still saved with the channels written
          // so far.
          cancelled = true;
          break;
        }
        SetReportProgress(i * perFile + ch);
      }
    }
  } catch (const std::exception& e) {
    error = QString::fromLocal8Bit(e.what());
  }
  if (!error.isEmpty()) {
    // The guard is released before the message, so the run no longer holds it while the user
    // reads.
    guard.reset();
    MsgBox(QStringLiteral("Протокол не сформирован: ") + error, vbCritical, kProtokolTitle);
    return;
  }
  // The error argument is empty because a failed run has returned above. CloseProtocol saves
  // first, then releases the guard, and only then shows its closing question.
  CloseProtocol([&](QString& why) { return book.SaveAs(target, why); }, QString(), target, cancelled, unread,
                [&] { guard.reset(); }, kProtokolTitle);
}
