/*
 * Fills the cells of a template workbook with values computed from the data files of one folder
 * and saves the result under a new name. The command loads one file at a time into the shared
 * record, and for each switched-on channel WriteTemplateChannel computes the results, builds the
 * tag and hands code and value to a TagWriter, which looks up the cell. Tags and values both come
 * from the record in memory, so they are valid only between one load and the next. A false result
 * travels up from the cell write to the command and ends the run without a saved file.
 */
#include "reports/modReportPattern.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <optional>

#include "compute/modAccount.h"
#include "core/DataFolder.h"
#include "core/modDialogs.h"
#include "core/modResponsive.h"
#include "datafiles/modFileCommands.h"
#include "model/base/modClock.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "reports/ReportGuard.h"
#include "reports/modOpenWithDesktop.h"
#include "reports/modReportRun.h"
#include "reports/modReportValues.h"
#include "reports/modWorkbook.h"

using workbook::CellValue;
using workbook::TemplateWorkbook;

namespace {

const QString kPatternTitle = QStringLiteral("Отчет");

// Writes one code's value where the tag + code is found; a tag that no
// comment holds is skipped.
class TagWriter {
 public:
  // The writer keeps a reference, so the workbook must outlive it. The slash is added once here: a
  // tag ending in "5/Вертушка" and the code "И" are looked up as "5/Вертушка/И".
  TagWriter(TemplateWorkbook& book, QString tag) : book_(book), tag_(std::move(tag) + QLatin1Char('/')) {}
  // False means that a cell was found but could not be set. A missing tag gives true, so a
  // template may carry just the codes it needs.
  bool Put(const QString& code, const CellValue& value, QString& error) {
    const auto cell = book_.Find(tag_ + code);
    return !cell || book_.Set(cell->first, cell->second, value, error);
  }

 private:
  TemplateWorkbook& book_;
  QString tag_;
};

// Writes probes 1 to 7 with their number in front of the letter, and stops at the first cell that
// fails. Probe 0 is left to the callers, which write it under the bare letter.
bool WriteProbes(TagWriter& w, const ChannelResults& r, std::int32_t type, QString& error) {
  for (int k = 1; k <= 7; ++k) {
    const QString n = QString::number(k);
    if (!w.Put(n + QStringLiteral("А"), ProbeAmplitudeValue(r, type, k), error) ||
        !w.Put(n + QStringLiteral("Ф"), ProbePhaseValue(r, k), error))
      return false;
  }
  return true;
}

// The && chain stops at the first failed write, so error still holds that cell's reason on return.
// Type 0 is passed as a constant because WriteTemplateChannel comes here for that type alone.
bool WriteRunoutTags(TagWriter& w, const ChannelResults& r, QString& error) {
  return w.Put(QStringLiteral("ОУ"), RunoutBandValue(r), error) &&
         w.Put(QStringLiteral("А"), ProbeAmplitudeValue(r, 0, 0), error) &&
         w.Put(QStringLiteral("Ф"), ProbePhaseValue(r, 0), error) &&
         w.Put(QStringLiteral("См"), CellValue::Double(OffsetValue(r)), error) && WriteProbes(w, r, 0, error);
}

bool WriteVibrationTags(TagWriter& w, const ChannelResults& r, std::int32_t type, QString& error) {
  // The order must follow the band index of the results: k = 2 writes bandMean(2) under "30Гц/С"
  // and bandMax(2) under "30Гц/М".
  static const char* const kBands[] = {"ОУ", "1Гц", "30Гц", "200Гц"};
  for (int k = 0; k <= 3; ++k)
    if (!w.Put(QString::fromUtf8(kBands[k]) + QStringLiteral("/С"), VolumeValue(r.bandMean(k)), error))
      return false;
  for (int k = 0; k <= 3; ++k)
    if (!w.Put(QString::fromUtf8(kBands[k]) + QStringLiteral("/М"), VolumeValue(r.bandMax(k)), error))
      return false;
  return w.Put(QStringLiteral("А"), ProbeAmplitudeValue(r, type, 0), error) &&
         w.Put(QStringLiteral("Ф"), ProbePhaseValue(r, 0), error) && WriteProbes(w, r, type, error);
}

// The current meters: every switched-on meter is computed (the on-table is
// passed as the shown one), so a meter hidden in the views gets its own
// values, not those of an earlier file.
bool WriteCurrentMeter(TagWriter& w, std::int32_t ch, QString& error) {
  // A non-zero result, such as the -1 for a library function that was not found, leaves the
  // meter's cells alone and is not counted as a failure, so the run goes on.
  if (AccountReportCurrentMeters() != 0) return true;
  // Turns per minute become turns per second: 90 gives 1.5.
  const float perSecond = VertuschkaRpm(ch) / 60.0f;
  return w.Put(QStringLiteral("И"),
               CellValue::Text(FormatPattern(VertuschkaImpulse(ch), QStringLiteral("0.000"))), error) &&
         w.Put(QStringLiteral("О"),
               CellValue::Text(FormatPattern(VertuschkaRpm(ch), QStringLiteral("00.00"))), error) &&
         w.Put(QStringLiteral("Р"),
               CellValue::Text(FormatPattern(VertuschkaSpeed(ch), QStringLiteral("0.000"))), error) &&
         w.Put(QStringLiteral("Ч"), CellValue::Text(FormatPattern(perSecond, QStringLiteral("0.00"))), error);
}

// The new file beside the data files: the template's name, the date and
// the time; a second one within the same second gets a number.
QString FilledName(const QString& folder, const QString& templatePath) {
  // The folder must end with a separator, since the name is joined straight onto it. Only the last
  // suffix of the template is dropped, so "a.b.xlsx" gives "a.b".
  const QString base = folder + QFileInfo(templatePath).completeBaseName() + QLatin1Char(' ') +
                       Now().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
  QString name = base + QStringLiteral(".xlsx");
  // Numbering starts at 2: the first clash gives " (2)", the next " (3)".
  for (int k = 2; QFileInfo::exists(name); ++k)
    name = base + QStringLiteral(" (") + QString::number(k) + ").xlsx";
  return name;
}

}  // namespace

// Two channels of the same type, place and direction get the same tag; the channel number is not
// part of it.
QString AttributeTag(std::int32_t ch) {
  return QStringLiteral("Kelvora/") + Mode + QLatin1Char('/') + TypeName(ch) + QLatin1Char('/') +
         ChannelPlace(ch) + QLatin1Char('/') + ChannelDirect(ch);
}

QString NumberTag(std::int32_t ch) {
  return QStringLiteral("Kelvora/") + Mode + QLatin1Char('/') + QString::number(ch) + QLatin1Char('/') +
         TypeName(ch);
}

bool WriteTemplateChannel(TemplateWorkbook& book, std::int32_t ch, QString& error) {
  const std::int32_t type = ChannelType(ch);
  switch (type) {
    case 0:
    case 1:
    case 14:
    case 15: {
      const ChannelResults r = AccountReportChannel(ch);
      TagWriter w(book, AttributeTag(ch));
      return type == 0 ? WriteRunoutTags(w, r, error) : WriteVibrationTags(w, r, type, error);
    }
    // Current meters are found by channel number, and their values come from the shared Vertuschka
    // tables instead of a ChannelResults.
    case 12: {
      TagWriter w(book, NumberTag(ch));
      return WriteCurrentMeter(w, ch, error);
    }
    // Other types return true, because false would end the whole run.
    default:
      return true;
  }
}

void mnuReportPattern_Click() {
  if (PathFileData.isEmpty()) {
    MsgBox(QStringLiteral("Выберите путь расположения файлов данных, для составления протокола."),
           vbExclamation, QStringLiteral("Протокол"));
    return;
  }
  // A copy is needed: LoadReportFile overwrites PathFileData with each file it opens.
  const QString folder = FolderOf(PathFileData);
  if (!QFileInfo(folder).isDir()) {
    MsgBox(QStringLiteral("Папка файлов данных не найдена:\r\n") + folder, vbExclamation, kPatternTitle);
    return;
  }
  // No target is passed, since the output name is formed only after the run.
  if (!ReportFolderWritable(folder, QString(), kPatternTitle)) return;
  const QStringList names = FolderFiles(folder, QStringLiteral("*.klv"));

  ResetDirSearch();
  // The dialog opens in the folder of the file last opened.
  const QFileInfo start(InitDirOpen);
  const QString templatePath =
      GetOpenFileName(QStringLiteral("Открыть шаблон"), start.isDir() ? InitDirOpen : start.absolutePath(),
                      QStringLiteral("Шаблон протокола (*.xlsx);;Все файлы (*)"));
  if (templatePath.isEmpty()) return;
  TemplateWorkbook book;
  QString error;
  if (!book.Open(templatePath, error)) {
    MsgBox(QStringLiteral("Шаблон не открыт.\r\n\r\n") + templatePath + QStringLiteral("\r\n") + error,
           vbCritical, kPatternTitle);
    return;
  }
  if (!ContinueWithoutSaving()) return;

  // Held in an optional so that the guard can be released before the closing messages while the
  // function goes on.
  std::optional<ReportGuard> guard(std::in_place);
  if (!guard->Held()) return;
  const std::int64_t n = names.size();
  const std::int64_t channels = ChannelDifferential == 1 ? 16 : 32;
  ShowReportWait(QStringLiteral("Подождите, идет формирование протокола."), n * channels);
  bool cancelled = false;
  bool failed = false;
  int unread = 0;
  try {
    const ReportComputations computations;
    for (std::int64_t i = 0; i < n && !cancelled && !failed; ++i) {
      if (!LoadReportFile(folder + names[static_cast<int>(i)])) {
        // The record in memory is another file's: nothing of it is written.
        ++unread;
        cancelled = ReportCancelled();
        // An unreadable file moves the bar by its whole share, so the bar does not fall behind.
        SetReportProgress((i + 1) * channels);
        continue;
      }
      // Read again after the load. With 32 per file, channel 5 of the second file (i = 1) gives 1
      // * 32 + 5 = 37; SetReportProgress clamps the result to the bar's range.
      const std::int64_t perFile = ChannelDifferential == 1 ? 16 : 32;
      for (std::int32_t ch = 1; ch <= kChannelCount; ++ch) {
        if (ChannelOn(ch) != 0 && !WriteTemplateChannel(book, ch, error)) {
          // The break leaves just the channel loop; the flag then ends the file loop through its
          // condition, and a cancel works the same way.
          failed = true;
          break;
        }
        if (ReportCancelled()) {
          cancelled = true;
          break;
        }
        SetReportProgress(i * perFile + ch);
      }
    }
  } catch (const std::exception& e) {
    failed = true;
    error = QString::fromLocal8Bit(e.what());
  }
  const QString target = FilledName(folder, templatePath);
  // A failed run skips the save, but a cancelled one is saved with what was filled so far, and the
  // message says that it is incomplete.
  if (!failed && !WhileResponsive([&] { return book.SaveAs(target, error); }, EventTurn::WithUserInput))
    failed = true;
  guard.reset();
  if (failed) {
    MsgBox(QStringLiteral("Отчет не сформирован.\r\n\r\n") + error, vbCritical, kPatternTitle);
    return;
  }
  MsgBox(
      (cancelled ? QStringLiteral("Отчет сформирован не полностью.") : QStringLiteral("Отчет сформирован!")) +
          QStringLiteral("\r\n\r\n") + CancelledNote(cancelled) + UnreadFilesNote(unread) +
          QStringLiteral("Файл отчета: ") + target,
      vbInformation, kPatternTitle);
  OpenWithDesktop(target);
}
