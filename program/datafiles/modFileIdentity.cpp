// The file the record in memory was read from, noted at the open, the block
// reads and the end of a recording, and checked before a block is read or
// the header rewritten.
#include "datafiles/modFileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "common/channelrate.h"
#include "core/modDialogs.h"
#include "model/klvFormat.h"
#include "model/modGlobal.h"

namespace klv = kelvora::klv;

namespace {

// The file the record was read from: its path then and its identity.
struct Noted {
  QString path;
  modfile_detail::FileIdentity identity;
};
// The single note for the one record in memory. In its empty state the identity is not ok, which
// CompareWithNoted answers with Unknown.
Noted g_noted;

// Reads up to `bytes` bytes from the start of `fd`.
bool ReadHead(int fd, std::int64_t bytes, std::vector<std::uint8_t>& out) {
  // A negative count is taken as zero, which reads nothing and succeeds.
  out.assign(static_cast<std::size_t>(std::max<std::int64_t>(bytes, 0)), 0);
  std::size_t done = 0;
  while (done < out.size()) {
    // Reading at an explicit offset leaves the handle's own position alone, so a handle in use for
    // writing can be passed in.
    const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  // A file shorter than asked is no error: the buffer shrinks to what was read, and the comparison
  // later judges by that length.
  out.resize(done);
  return true;
}

// The frame width and header length of the record's file.
int FrameWidth() { return SolidFrameChannels > 0 ? SolidFrameChannels : ChannelsOnCount; }

// A frame is one two-byte sample for each channel, and a partly written last frame is not counted.
// With 4 channels, a header of 1000 bytes and a size of 1085, 85 / 8 gives 10 frames. An unknown
// width or a file no longer than its header gives 0.
double WholeFrames(std::int64_t size, std::int64_t header) {
  const int width = FrameWidth();
  if (width <= 0 || size <= header) return 0;
  return std::floor(static_cast<double>(size - header) / (2.0 * width));
}

QString Number(double v) { return QString::number(static_cast<qint64>(v)); }

}  // namespace

namespace modfile_detail {

// A bad handle, a failed fstat, anything but a regular file or a read error gives an identity that
// is not ok. A short header alone still leaves it ok.
FileIdentity IdentityOfHandle(int fd, std::int64_t headerBytes) {
  FileIdentity id;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.ok = ReadHead(fd, headerBytes, id.header);
  return id;
}

FileIdentity IdentityOf(const QString& path, std::int64_t headerBytes) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  // Size, inode and header are all taken through the one open handle, so they describe the same
  // file even if the name is given to another meanwhile.
  FileIdentity id = IdentityOfHandle(fd, headerBytes);
  ::close(fd);
  return id;
}

void NoteRecordFile(const QString& path, const FileIdentity& identity) {
  g_noted.path = path;
  g_noted.identity = identity;
}

void NoteRecordFileAsItIs(const QString& path, std::int64_t headerBytes) {
  NoteRecordFile(path, IdentityOf(path, headerBytes));
}

void ForgetRecordFileIdentity() { g_noted = Noted{}; }

// To be called after the program itself has changed the file; otherwise the next comparison would
// take the new header bytes for another program's change and answer Replaced. The note is renewed
// only when the handle is still the noted file, by device and inode, and with as many header bytes
// as before.
void RenoteAfterOwnWrite(int fd) {
  const FileIdentity& was = g_noted.identity;
  if (!was.ok) return;
  FileIdentity now = IdentityOfHandle(fd, static_cast<std::int64_t>(was.header.size()));
  if (now.ok && now.device == was.device && now.inode == was.inode) g_noted.identity = std::move(now);
}

// Zero means that nothing usable is noted for this path; RecordFileAsRead then falls back on
// FileHeaderSize.
std::int64_t NotedHeaderBytes(const QString& path) {
  if (g_noted.path != path || !g_noted.identity.ok) return 0;
  return static_cast<std::int64_t>(g_noted.identity.header.size());
}

FileChange CompareWithNoted(const QString& path, const FileIdentity& now) {
  const FileIdentity& was = g_noted.identity;
  if (g_noted.path != path || !was.ok) return FileChange::Unknown;
  // This test must precede the header comparison, which reads as many bytes from the new header as
  // the old one has.
  if (!now.ok || now.header.size() < was.header.size()) return FileChange::Gone;
  if (now.device != was.device || now.inode != was.inode ||
      !std::equal(was.header.begin(), was.header.end(), now.header.begin()))
    return FileChange::Replaced;
  // Size is compared only once the file and its header are known to match, so Grown and Cut always
  // speak of the same file with the same header.
  if (now.size > was.size) return FileChange::Grown;
  if (now.size < was.size) return FileChange::Cut;
  return FileChange::Same;
}

// Reads the old size and identity from the note, so it must run before anything renews that note.
void SayRecordFileChanged(const QString& path, FileChange change, const FileIdentity& now,
                          const QString& title, const QString& notDone) {
  const FileIdentity& was = g_noted.identity;
  const auto header = static_cast<std::int64_t>(was.header.size());
  QStringList lines;
  switch (change) {
    case FileChange::Cut:
      lines << QStringLiteral("Файл %1 укорочен после чтения записи: в нем %2 целых кадров вместо %3.")
                   .arg(path, Number(WholeFrames(now.size, header)), Number(WholeFrames(was.size, header)));
      break;
    case FileChange::Gone:
      lines << QStringLiteral(
                   "Файл %1 не найден или больше не читается: он удален, переименован или "
                   "укорочен другой программой после чтения записи.")
                   .arg(path);
      break;
    default:
      lines << (now.device == was.device && now.inode == was.inode
                    ? QStringLiteral("Заголовок файла %1 изменен другой программой после чтения записи: "
                                     "файл описывает уже не ту запись, что в памяти.")
                          .arg(path)
                    : QStringLiteral("Файл %1 заменен другим файлом после чтения записи: под этим именем "
                                     "теперь другая запись.")
                          .arg(path));
      break;
  }
  lines << QStringLiteral("%1; запись в памяти оставлена, как была, файл не изменен.").arg(notDone);
  if (change != FileChange::Gone)
    lines << QStringLiteral("Чтобы работать с файлом в его нынешнем виде, откройте его заново.");
  MsgBox(lines.join(QStringLiteral("\r\n")), vbExclamation, title);
}

// True lets the caller go on: the file is unchanged, was not noted before, or has only grown. Any
// other change shows a box and returns False with the note kept, so later calls refuse too while
// the file stays that way. `now`, when given, receives the identity found in every case.
bool RecordFileAsRead(const QString& path, const QString& title, const QString& notDone, FileIdentity* now) {
  const std::int64_t header = NotedHeaderBytes(path);
  FileIdentity found = IdentityOf(path, header > 0 ? header : std::max(FileHeaderSize, 0));
  const FileChange change = CompareWithNoted(path, found);
  if (now != nullptr) *now = found;
  switch (change) {
    case FileChange::Same:
      return true;
    case FileChange::Unknown:
      // Nothing is known of what the record was read from: the file as it
      // is now is the one from here on.
      if (found.ok) NoteRecordFile(path, found);
      return true;
    case FileChange::Grown: {
      // The same recording, longer: still being written by another
      // program, or appended to. Its frames and blocks follow the file.
      const double before = WholeFrames(g_noted.identity.size, header);
      // Kept for the message, since the count is overwritten below.
      const std::int32_t blocksBefore = SolidBlockCount;
      const klv::FrameCount fc = klv::CountFrames(found.size, header, FrameWidth());
      FileFrames = fc.frames;
      // The block count can only rise here, even if the file yields a smaller one.
      SolidBlockCount = std::max(fc.blocks, SolidBlockCount);
      const std::int32_t rate = kelvora::ChannelRate(FreqADC, FrameWidth());
      // Whole frames over the per-channel rate: 96000 frames at 32000 give 3. A rate of zero
      // leaves the duration as it was.
      if (rate > 0) TimeRecord = std::floor(std::max(fc.frames, 0.0)) / rate;
      // Renewing the note makes the next check answer Same, so the growth is announced once and
      // not at each read.
      NoteRecordFile(path, found);
      MsgBox(QStringLiteral("Файл %1 дописан после чтения записи: в нем теперь %2 целых кадров вместо %3 "
                            "(блоков: %4 вместо %5). Его заголовок не изменился: это та же запись, и "
                            "дальше она читается и сохраняется такой, какой стала.")
                 .arg(path, Number(fc.frames), Number(before))
                 .arg(SolidBlockCount)
                 .arg(blocksBefore),
             vbInformation, title);
      return true;
    }
    default:
      SayRecordFileChanged(path, change, found, title, notDone);
      return false;
  }
}

}  // namespace modfile_detail
