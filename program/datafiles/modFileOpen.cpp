// The open of a record file of the program into the data model, and the
// record in memory emptied or cut loose from its file.
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "compute/modAccount.h"
#include "core/frmWait.h"
#include "core/frmWarning.h"
#include "core/modDialogs.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileBlocks.h"
#include "datafiles/modFileBytes.h"
#include "datafiles/modFileHeaderRead.h"
#include "datafiles/modFileIdentity.h"
#include "datafiles/modFileReadAhead.h"
#include "model/SetupModeRec.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modSystemReason.h"
#include "model/sampleLayout.h"

namespace klv = kelvora::klv;

QString RecordFilePath;

namespace {

// A message box must not sit behind the modal wait window of a caller that
// opens several files; the notice stays until the refresh step clears it.
void CloseWait() {
  if (!ReportActive && WaitLoaded) frmWait::Unload();
}

// What the open of a continuous recording's file that holds fewer frames
// than its header says tells the user: the seconds read and the seconds
// the header promises, with the fewest decimals (two at least) that tell
// them apart.
QString ShortFileText(const QString& path, const klv::ContinuousLength& length) {
  QString held, stored;
  for (int decimals = 2; decimals <= 6; ++decimals) {
    const QString pattern = QStringLiteral("0.") + QString(decimals, u'#');
    held = FormatPattern(length.heldSeconds, pattern);
    stored = FormatPattern(length.storedSeconds, pattern);
    if (held != stored) break;
  }
  return QStringLiteral(
             "Файл короче, чем записано в заголовке: %1 с из %2 с. Открыты все целые кадры файла.\r\n%3")
      .arg(held, stored, path);
}

}  // namespace

void ForgetRecordFile() {
  PathFileData.clear();
  RecordFilePath.clear();
  modfile_detail::ForgetRecordFileIdentity();
  SolidBlockCount = 0;
  SolidBlockCurrent = 1;
  SolidFrameChannels = 0;
}

void ClearRecordInMemory() {
  // The empty record is one of the set-up: a measurement's record in memory
  // was described by its own rates and length. A file's or a measurement's
  // markers go with it; the empty record's stay for the next record.
  if (!EmptyRecordInMemory()) {
    for (std::int32_t i = 1; i <= MarkerN; ++i) {
      MarkerDate(i) = 0;
      MarkerRemark(i) = QString();
      MarkerColor(i) = 0;
      MarkerOn(i) = 0;
      MarkerShift(i) = 0;
    }
    MarkerN = 0;
  }
  PutSetupInGlobals();
  std::fill(SignalData.data(), SignalData.data() + SignalData.size(), std::int16_t{0});
  SignalData.MarkAllChanged();
  ForgetRecordFile();
  FreqDesc = FreqDescR;
  FreqOneGarmonic = FreqRotorN / 60.0;
  TimeRecord = FreqDescR > 0 ? static_cast<double>(SignalDataN) / FreqDescR : 0.0;
  RecordDateTime = CurrentDateTime();
  ViewBegin = 1;
  ViewEnd = SignalDataN;
  SelectBegin = SelectEnd = 0;
  SetSignalDataNRecorded(SignalDataN);
  AccountStepDesc(SignalDataN);
  RecordReplaced(DataSaveAfter::Held);
}

bool OpenDataFile(EventTurn readTurn) {
  using namespace modfile_detail;
  const QString path = PathFileData;
  if (!ReportActive) {
    frmWarning* notice = frmWarning::Load();
    if (notice != nullptr)
      notice->TextWarning(QStringLiteral("Подождите, идет чтение файла ..."), QString(), QString());
  }
  // The start's read ahead ends (under the notice) before anything here
  // reads or writes its pages.
  const std::optional<AheadSamples> ahead = TakeReadAhead(path, readTurn);
  auto refuse = [&](const QString& text, const QString& title) {
    CloseWait();
    MsgBox(text, vbCritical, title);
    return false;
  };

  // The preamble: signature and version numbers, in the layout every
  // version shares.
  std::vector<std::uint8_t> pre;
  QString error;
  if (!ReadBytes(path, 0, klv::kPreambleLength, pre, error))
    return refuse(QStringLiteral("Файл %1 не может быть открыт: %2.").arg(path, error), kTitleOpen);
  klv::Preamble preamble;
  if (!klv::ParsePreamble(pre.data(), pre.size(), preamble) ||
      klv::Text(preamble.Signature) != klv::kSignature)
    return refuse(QStringLiteral("Указанный файл не является файлом данных Kelvora!"), kTitleOpen);
  const int version = preamble.VersionMinor;
  if (version < 0 || version > klv::kCurrentVersion)
    return refuse(
        QStringLiteral("Файл данных неизвестной или старшей версии (v%1.%2).\r\nЗагрузка невозможна!")
            .arg(preamble.VersionMajor)
            .arg(preamble.VersionMinor),
        kTitleOpen);

  // The file as it is before its header is read: the record's file, which
  // its block reads and header rewrites check, is this one.
  const klv::Layout* identityLayout = klv::LayoutOf(version);
  const FileIdentity identity = IdentityOf(path, identityLayout != nullptr ? identityLayout->length : 0);
  // The header, checked, into a temporary.
  klv::KlvHeader header;
  klv::HeaderFacts facts;
  std::int64_t fileLength = 0;
  QString reason;
  if (!LoadCheckedHeader(path, version, header, facts, fileLength, reason)) {
    CloseWait();
    ShowRefusal(path, reason);
    return false;
  }
  const klv::Layout& layout = *klv::LayoutOf(version);
  const std::vector<int> channels = EnabledChannels(header.ChannelOn);

  // The samples, into a temporary.
  // Continuous: the first block, frame-major; channel-major: the record's
  // frames, in pages that take the place of the record in memory once the
  // whole read has succeeded.
  std::int16_t* block = nullptr;
  PageBlock* pages = nullptr;
  klv::FrameCount frames;
  const klv::ContinuousLength length =
      facts.continuous ? klv::ContinuousLengthOf(header, facts.channelsOn, fileLength, layout.length)
                       : klv::ContinuousLength{};
  bool tookAhead = false;
  if (facts.continuous) {
    frames = klv::CountFrames(fileLength, layout.length, facts.channelsOn);
    block = Scratch(static_cast<std::size_t>(frames.bufferFrames) * kChannelCount);
    const std::int32_t rc =
        ReadBlock(path, header, layout, facts.channelsOn, frames.bufferFrames, 1, 1, block, readTurn);
    if (rc != 0) {
      CloseWait();
      ShowBlockReadError(path, rc, kTitleOpen);
      return false;
    }
  } else {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
      return refuse(
          QStringLiteral("Файл %1 не может быть открыт: %2.").arg(path, SystemReason(f.errorString(), path)),
          kTitleOpen);
    // Frames beyond the record, and the slots of channels that are off,
    // keep the codes they hold (the rest of the last page is copied).
    const std::size_t used = static_cast<std::size_t>(std::max(header.SignalDataN, 0)) * kChannelCount;
    bool freshPages = false;
    pages = &RecordPages(used * sizeof(std::int16_t), &freshPages);
    auto* into = reinterpret_cast<std::int16_t*>(pages->data());
    // The read ahead's samples, when it read these very ones.
    const bool readAhead = ahead && ahead->version == version && ahead->offset == layout.length &&
                           ahead->frames == header.SignalDataN && ahead->channels == channels;
    tookAhead = readAhead;
    const samplelayout::ReadResult rr =
        readAhead ? ahead->result
                  : ReadWhileResponsive(
                        [&] {
                          return samplelayout::ReadChannelMajor(f.handle(), layout.length, header.SignalDataN,
                                                                channels, SignalData.data(), into);
                        },
                        readTurn, used * sizeof(std::int16_t), freshPages);
    if (rr.ok() && pages->size() > 0)
      std::copy(SignalData.data() + used, SignalData.data() + pages->size() / sizeof(std::int16_t),
                into + used);
    if (!rr.ok())
      return refuse(
          QStringLiteral("Файл %1 не может быть открыт: %2.")
              .arg(path, rr.status == samplelayout::ReadResult::kShort ? QStringLiteral("файл обрезан")
                                                                       : qt_error_string(rr.error)),
          kTitleOpen);
  }

  // Everything is in hand: replace the record in memory.
  KlvPreamble = klv::KlvHeader{};
  klv::ParseHeader(pre.data(), pre.size(), *klv::LayoutOf(0), KlvPreamble);
  ResetRecordConfig();
  ConvertHeader(header, version);
  CountChannelsOn();
  if (facts.continuous) {
    SetFrameBookkeeping(fileLength);
    StoreBlock(block, SignalDataN, header, layout);
    ViewBegin = 1;
    ViewEnd = RecordedFrameCount();
  } else {
    ViewBegin = 1;
    ViewEnd = RecordedFrameCount();
    AccountStepDesc(SignalDataN);
    // In place without a copy; a small record, or a system that refuses to
    // move the pages, gets them copied.
    if (pages->size() <= kSmallRecordBytes || !SignalData.ExchangeFront(*pages))
      std::memcpy(SignalData.data(), pages->data(), pages->size());
  }
  SignalData.MarkAllChanged();
  // A continuous recording is read from its file block by block: the record
  // in memory is that file's (a record of samples in memory keeps the flag).
  RecordReplaced(facts.continuous ? DataSaveAfter::Held : DataSaveAfter::Kept);
  // The maxima the read ahead computed, when over this record, its view,
  // its channels and the zero codes as they are.
  if (tookAhead && ahead->maxima && ViewBegin == 1 && ViewEnd == ahead->frames &&
      std::equal(ahead->maximaOn.begin(), ahead->maximaOn.end(), ChannelOn.data()) &&
      std::equal(ahead->maximaZero.begin(), ahead->maximaZero.end(), ChannelZeroCode.data()))
    OfferChannelMaxima(ahead->maximaValues, 1, ahead->frames, ahead->maximaOn, ahead->maximaZero);

  if (ReminderConvertFile &&
      (FileVersionMajor != ProgramVersionMajor() || FileVersionMinor != ProgramVersionMinor())) {
    CloseWait();
    MsgBox(QStringLiteral("Файл версии %1.%2 успешно конвертирован до текущей версии %3.%4")
               .arg(FileVersionMajor)
               .arg(FileVersionMinor)
               .arg(ProgramVersionMajor())
               .arg(ProgramVersionMinor()),
           vbInformation, QStringLiteral("Конвертор"));
  }
  CloseReadNotice();
  RecordFilePath = path;
  if (facts.continuous)
    NoteRecordFile(path, identity);
  else
    ForgetRecordFileIdentity();
  if (length.isShort) {
    CloseWait();
    MsgBox(ShortFileText(path, length), vbExclamation, kTitleOpen);
  }
  return true;
}
