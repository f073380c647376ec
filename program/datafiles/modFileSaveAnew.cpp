// A continuous recording written anew in the current version: its header
// built for it, then every sample byte of its file streamed behind it.
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <limits>
#include <vector>

#include "core/modDialogs.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileIdentity.h"
#include "model/modGlobal.h"
#include "model/modLogRecord.h"
#include "model/modSystemReason.h"

namespace klv = kelvora::klv;

namespace {

const QString kTitleSaveAnew = QStringLiteral("Сохранение");
// The samples are copied in stretches of this many bytes.
constexpr qint64 kCopyStretch = qint64{8} << 20;

bool RefuseSaveAnew(const QString& text) {
  MsgBox(text, vbCritical, kTitleSaveAnew);
  return false;
}

}  // namespace

bool SaveContinuousRecordingAnew(const QString& target, HeaderRewriteKept& kept) {
  const QString source = RecordFilePath;
  if (!RecordIsContinuousFileBlock() || source.isEmpty() || target.isEmpty()) return false;
  // Only the recording the record was read from is copied.
  if (!modfile_detail::RecordFileAsRead(source, kTitleSaveAnew, QStringLiteral("Запись в новый файл не сохранена")))
    return false;
  const int version = DataFileVersion(source);
  const klv::Layout* old = klv::LayoutOf(version);
  QString reason;
  // Headline is the data model's header: it is put back when nothing is
  // written.
  const klv::KlvHeader before = Headline;
  const std::int32_t lengthBefore = HeaderRecordLength;
  const std::int32_t versionBefore[] = {FileVersionMajor, FileVersionMinor, FileVersionRevision};
  auto fail = [&](const QString& text) {
    Headline = before;
    HeaderRecordLength = lengthBefore;
    FileVersionMajor = versionBefore[0];
    FileVersionMinor = versionBefore[1];
    FileVersionRevision = versionBefore[2];
    return RefuseSaveAnew(text);
  };
  if (old == nullptr || !BuildRewriteHeader(source, kept, reason))
    return fail(QStringLiteral("Запись не сохранена: файл %1 не читается как файл непрерывной записи (%2).")
                    .arg(source, reason.isEmpty() ? QStringLiteral("неизвестная версия") : reason));

  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    return fail(QStringLiteral("Запись не сохранена: файл %1 не открыт: %2")
                    .arg(source, SystemReason(in.errorString(), source)));
  const qint64 samples = in.size() - old->length;
  const std::int64_t length = klv::kHeaderLength + samples;
  // Lengths and positions in a data file are signed 32-bit values.
  if (length > std::numeric_limits<std::int32_t>::max())
    return fail(QStringLiteral("Запись не сохранена: файл в текущей версии был бы длиннее 2 147 483 647 байт."));
  const QString invalid = CheckHeaderToWrite(length);
  if (!invalid.isEmpty()) return fail(QStringLiteral("Запись не может быть сохранена: %1.").arg(invalid));
  const std::vector<std::uint8_t> header =
      klv::SerializeHeader(Headline, *klv::LayoutOf(klv::kCurrentVersion));

  const QString previous = PathFileData;
  PathFileData = target;
  LogSaveFile();
  PathFileData = previous;
  // A complete new file beside the target, renamed over it at the end: the
  // old file (the recording's own one too) survives any failure.
  QSaveFile out(target);
  bool ok = out.open(QIODevice::WriteOnly) &&
            out.write(reinterpret_cast<const char*>(header.data()), static_cast<qint64>(header.size())) ==
                static_cast<qint64>(header.size()) &&
            in.seek(old->length);
  QString why;
  qint64 copied = 0;
  std::vector<char> stretch(static_cast<std::size_t>(std::min(kCopyStretch, std::max<qint64>(samples, 1))));
  while (ok && copied < samples) {
    const qint64 got = in.read(stretch.data(), std::min<qint64>(static_cast<qint64>(stretch.size()), samples - copied));
    if (got <= 0) {
      why = got < 0 ? SystemReason(in.errorString(), source)
                    : QStringLiteral("файл %1 стал короче во время записи").arg(source);
      ok = false;
      break;
    }
    ok = out.write(stretch.data(), got) == got;
    copied += got;
  }
  ok = ok && out.flush() && ::fsync(out.handle()) == 0;
  if (ok) {
    ok = out.commit();
  } else {
    if (why.isEmpty()) why = SystemReason(out.errorString(), target);
    out.cancelWriting();
  }
  if (!ok) {
    if (why.isEmpty()) why = SystemReason(out.errorString(), target);
    return fail(QStringLiteral("Не удалось сохранить файл %1: %2").arg(target, why));
  }
  // The record is now the new file's block.
  RecordFilePath = target;
  PathFileData = target;
  HeaderRecordLength = klv::kHeaderLength;
  FileHeaderSize = klv::kHeaderLength;
  modfile_detail::NoteRecordFileAsItIs(RecordFilePath, FileHeaderSize);
  return true;
}
