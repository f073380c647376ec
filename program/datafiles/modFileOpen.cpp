#include "datafiles/modFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "BlockReader.h"
#include "common/channelrate.h"
#include "common/rounding.h"
#include "core/frmWait.h"
#include "core/frmWarning.h"
#include "compute/modAccount.h"
#include "core/modDialogs.h"
#include "model/ComputedAhead.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "compute/modLibrary.h"
#include "model/modLog.h"
#include "model/modLogRecord.h"
#include "model/modRegistry.h"
#include "core/modResponsive.h"
#include "core/modServices.h"
#include "model/modSystemReason.h"
#include "model/base/PageBlock.h"
#include "model/sampleLayout.h"

namespace klv = kelvora::klv;
namespace le = kelvora::le;

klv::KlvHeader KlvPreamble;
klv::KlvHeader Headline;
std::int32_t HeaderRecordLength = klv::kPreambleLength;
QString RecordFilePath;

namespace {

const QString kTitleOpen = QStringLiteral("Открытие");
const QString kTitleSave = QStringLiteral("Сохранение");

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string S(const QString& s) { return s.toStdString(); }

// Reads up to `bytes` bytes at `offset`; fewer when the file ends first.
bool ReadBytes(const QString& path, std::int64_t offset, std::int64_t bytes, std::vector<std::uint8_t>& out,
               QString& error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    error = SystemReason(f.errorString(), path);
    return false;
  }
  const std::int64_t size = f.size();
  const std::int64_t n = std::max<std::int64_t>(0, std::min(bytes, size - offset));
  out.resize(static_cast<std::size_t>(n));
  if (n == 0) return true;
  if (!f.seek(offset)) {
    error = SystemReason(f.errorString(), path);
    return false;
  }
  std::int64_t done = 0;
  while (done < n) {
    const qint64 r = f.read(reinterpret_cast<char*>(out.data()) + done, n - done);
    if (r <= 0) {
      error = SystemReason(f.errorString(), path);
      return false;
    }
    done += r;
  }
  return true;
}

// Working memory for one block of a continuous record (up to 64 MiB), kept
// for the whole run: fresh pages of that size cost more than the disk reads
// themselves. Not cleared, as nothing is read from it before it was
// written: of a block only the slots the block reader filled are stored.
// One read uses it at a time: taken on the user-interface thread, filled by
// the read's thread while that one waits (ReadWhileResponsive).
std::int16_t* Scratch(std::size_t codes) {
  static std::unique_ptr<std::int16_t[]> scratch;
  static std::size_t held = 0;
  if (held < codes) {
    scratch.reset();
    scratch = std::make_unique_for_overwrite<std::int16_t[]>(codes);
    held = codes;
  }
  return scratch.get();
}

// The pages a channel-major record is read into before they take the place
// of the record in memory: those of the record before, kept for the next
// open of a record of the same size (fresh pages cost about as much as the
// read itself), otherwise fresh ones. Not cleared: the read writes every
// code of them. Taken on the user-interface thread, filled by the read's
// thread while that one waits (ReadWhileResponsive).
PageBlock& RecordPages(std::size_t bytes, bool* fresh = nullptr) {
  static PageBlock pages;
  const bool made = pages.size() != PageBlock::WholePages(bytes);
  if (made) {
    pages = PageBlock();
    pages = PageBlock(bytes);
  }
  if (fresh != nullptr) *fresh = made;
  return pages;
}

std::function<void()> g_sampleReadObserver;

// Samples up to this size make a small record: its read takes about a
// millisecond, less than handing it to a thread and taking it back, and
// copying it into place costs less than moving pages (each remapping costs
// a fixed few tenths of a millisecond).
constexpr std::size_t kSmallRecordBytes = std::size_t{8} << 20;
// Fresh pages of this size and more cost their first touch more than the
// hand-over: a read into them goes to a thread of its own, small or not.
constexpr std::size_t kFreshPagesBytes = std::size_t{1} << 20;

// A read of `bytes` bytes of a file's samples into memory of its own (it
// never writes the data model), run on a thread of its own while the event
// loop turns as `turn` says: the windows repaint and the notice shown
// meanwhile paints. A small read that holds user input back anyway runs on
// the calling thread at once, unless it fills `fresh` pages of a megabyte
// or more. The caller puts what was read into the data model afterwards,
// on the user-interface thread.
template <class Read>
auto ReadWhileResponsive(Read&& read, EventTurn turn, std::size_t bytes, bool fresh = false)
    -> decltype(read()) {
  auto observed = [&] {
    if (g_sampleReadObserver) g_sampleReadObserver();
    return read();
  };
  if (turn == EventTurn::WithoutUserInput && bytes <= kSmallRecordBytes &&
      !(fresh && bytes >= kFreshPagesBytes))
    return observed();
  return WhileResponsive(observed, turn);
}

// Frames of a continuous record of the given file length.
void SetFrameBookkeeping(std::int64_t fileLength) {
  FileHeaderSize = HeaderRecordLength;
  const klv::FrameCount fc = klv::CountFrames(fileLength, FileHeaderSize, ChannelsOnCount);
  FileFrames = fc.frames;
  SignalDataN = fc.bufferFrames;
  SolidBlockCount = fc.blocks;
  SolidBlockCurrent = 1;
  // Block 1 at full rate: behind a short recording the buffer's power of two
  // is padding.
  SetSignalDataNRecorded(klv::RecordedBlockFrames(fc.frames, fc.bufferFrames, 1, 1));
  // The recording lasts as long as the whole frames the file holds, at the
  // per-channel rate it was recorded at.
  const std::int32_t rate = kelvora::ChannelRate(FreqADC, ChannelsOnCount);
  if (rate > 0) TimeRecord = std::floor(std::max(fc.frames, 0.0)) / rate;
}

void PackChannelMajor(std::uint8_t* bytes, std::int32_t frames, const std::vector<int>& channels) {
  samplelayout::PackChannelMajor(SignalData.data(), frames, channels, bytes);
}

std::vector<int> EnabledChannels(const std::array<std::int32_t, klv::kChannels>& on) {
  std::vector<int> v;
  for (int c = 1; c <= klv::kChannels; ++c)
    if (on[static_cast<std::size_t>(c - 1)] == 1) v.push_back(c);
  return v;
}

void CloseNotice() {
  if (WarningLoaded) frmWarning::Unload();
}

// A message box must not sit behind the modal wait window of a caller that
// opens several files; the notice stays until the refresh step clears it.
void CloseWait() {
  if (!ReportActive && WaitLoaded) frmWait::Unload();
}

// Reads a block of a continuous record with the file's own channel table
// (the frame layout on disk) into `block` (frame-major, 32 slots a frame).
std::int32_t ReadBlock(const QString& path, const klv::KlvHeader& header, const klv::Layout& layout,
                       int fileChannels, std::int32_t frames, std::int32_t firstBlock,
                       std::int32_t decimation, std::int16_t* block,
                       EventTurn turn = EventTurn::WithoutUserInput) {
  auto* reader = KelvoraExport<decltype(ReadSolidBlock)>("ReadSolidBlock");
  if (reader == nullptr) return -1;
  const std::int32_t differential =
      layout.Has(klv::Field::ChannelDifferential) ? header.ChannelDifferential : 0;
  const QByteArray name = QFile::encodeName(path);
  // A block may be large (a whole display record).
  return ReadWhileResponsive(
      [&] {
        return reader(frames, fileChannels, layout.length, firstBlock, name.constData(), differential,
                      header.ChannelOn.data(), block, decimation);
      },
      turn,
      static_cast<std::size_t>(std::max(frames, 0)) * static_cast<std::size_t>(std::max(decimation, 1)) *
          static_cast<std::size_t>(std::max(fileChannels, 0)) * sizeof(std::int16_t));
}

// Stores frames 1..frames of a block read by ReadBlock into SignalData from
// frame at + 1 on: each channel that is on now takes its codes when the
// reader filled it (enabled in the file, and one of 1..16 with differential
// inputs) and reads 0 otherwise, so that no channel keeps the codes of an
// earlier record.
void StoreBlock(const std::int16_t* block, std::int32_t frames, const klv::KlvHeader& header,
                const klv::Layout& layout, std::int32_t at = 0) {
  const bool differential = layout.Has(klv::Field::ChannelDifferential) && header.ChannelDifferential == 1;
  std::vector<int> filled, cleared;
  for (int c = 1; c <= klv::kChannels; ++c) {
    if (ChannelOn(c) != 1) continue;
    const bool inFile = header.ChannelOn[static_cast<std::size_t>(c - 1)] == 1 && (!differential || c <= 16);
    (inFile ? filled : cleared).push_back(c);
  }
  samplelayout::CopyFrameSlots(block, frames, filled, SignalData.Frame(at + 1));
  for (std::int32_t f = at + 1; f <= at + frames; ++f) {
    std::int16_t* frame = SignalData.Frame(f);
    for (const int c : cleared) frame[c - 1] = 0;
  }
}

// Frames first..last of SignalData read 0 in every channel that is on.
void ClearFrames(std::int32_t first, std::int32_t last) {
  std::vector<int> on;
  for (int c = 1; c <= klv::kChannels; ++c)
    if (ChannelOn(c) == 1) on.push_back(c - 1);
  for (std::int32_t f = first; f <= last; ++f) {
    std::int16_t* frame = SignalData.Frame(f);
    for (const int c : on) frame[c] = 0;
  }
}

// A block read past the frames held is read in stretches of this many
// frames (or of the whole block, when shorter), from the stretch the first
// frame not held lies in.
constexpr std::int32_t kTailFrames = 8192;

// Frames 1..n of block `firstBlock` (decimation 1, `frames` a block) that
// need no reading, n a whole number of stretches; -1 when `held` holds
// nothing of the block.
std::int32_t FramesHeld(const RecordedFramesHeld& held, std::int64_t firstBlock, std::int32_t decimation,
                        std::int32_t frames, std::int32_t recorded) {
  const std::int32_t stretch = std::min(kTailFrames, frames);
  if (held.revision == 0 || held.revision != SignalData.Revision() || decimation != 1 || stretch < 1 ||
      frames % stretch != 0 || held.firstFileFrame != (firstBlock - 1) * frames)
    return -1;
  // The stretches read must stay within the block reader's numbering.
  if ((firstBlock * frames) / stretch >= std::numeric_limits<std::int32_t>::max()) return -1;
  return std::clamp(held.frames, 0, recorded) / stretch * stretch;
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

// A failed block read: the acquisition's message for the reader's code when
// that is installed, else a message of its own.
void ShowBlockReadError(const QString& path, std::int32_t rc, const QString& title) {
  if (rc > 0 && ServicesFromAbove().OutErrorE140) {
    std::int32_t code = rc;
    ServicesFromAbove().OutErrorE140(code);
    return;
  }
  MsgBox(rc < 0 ? QStringLiteral("Файл %1 не может быть прочитан: библиотека Kelvora недоступна.").arg(path)
                : QStringLiteral("Файл %1 не может быть прочитан: ошибка чтения блока записи (код %2).")
                      .arg(path)
                      .arg(rc),
         vbCritical, title);
}

}  // namespace

namespace modfile_detail {

void ShowRefusal(const QString& path, const QString& reason) {
  MsgBox(QStringLiteral("Файл %1 не может быть открыт: %2.").arg(path, reason), vbCritical, kTitleOpen);
}

bool LoadCheckedHeader(const QString& path, int version, klv::KlvHeader& header, klv::HeaderFacts& facts,
                       std::int64_t& fileLength, QString& reason) {
  const klv::Layout* layout = klv::LayoutOf(version);
  if (layout == nullptr) {
    reason = QStringLiteral("неизвестная версия заголовка");
    return false;
  }
  const QFileInfo info(path);
  if (!info.exists()) {
    reason = QStringLiteral("файл не найден");
    return false;
  }
  fileLength = info.size();
  std::vector<std::uint8_t> bytes;
  QString error;
  if (!ReadBytes(path, 0, layout->length, bytes, error)) {
    reason = error;
    return false;
  }
  klv::KlvHeader h;
  if (!klv::ParseHeader(bytes.data(), bytes.size(), *layout, h)) {
    reason = Q(klv::ValidateHeader(h, *layout, static_cast<std::int64_t>(bytes.size())));
    return false;
  }
  const std::string why = klv::ValidateHeader(h, *layout, fileLength, &facts);
  if (!why.empty()) {
    reason = Q(why);
    return false;
  }
  header = std::move(h);
  return true;
}

void ApplyHeader(const klv::KlvHeader& h, const klv::Layout& l) {
  using klv::Field;
  HeaderRecordLength = l.length;
  FileVersionMajor = h.VersionMajor;
  FileVersionMinor = h.VersionMinor;
  FileVersionRevision = h.VersionRevision;

  Polus = h.Polus;
  FreqSety = h.FreqSety;
  NumberRotorRecord = h.NumberRotorRecord;
  StepDesc = h.StepDesc;
  TimeRecord = h.SignalDuration;
  FreqDesc = h.FreqDesc;
  if (l.Has(Field::FreqDescR)) {
    FreqDescR = h.FreqDescR;
    FreqRotorN = h.FreqRotorN;
    FreqOneGarmonic = h.FreqOneGarmonic;
  }
  Agregat = h.Agregat;
  RecordDateTime = h.RecordDateTime;
  ActiveChannel = h.FirstChannelActive;
  Station = Q(klv::Text(h.Station));
  Mode = Q(klv::Text(h.Mode));
  if (l.Has(Field::BlockSizeFFT)) {
    BlockSizeFFT = h.BlockSizeFFT;
    BlockSizeFFTa = h.BlockSizeFFTa;
    BlockSizeFFTr = h.BlockSizeFFTr;
  } else if (l.Has(Field::BlockSize)) {
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = h.BlockSize;
  }

  Imposition = h.Imposition != 0;
  if (l.Has(Field::ViewScan)) {
    ViewScan = h.ViewScan != 0;
    SaveSetting(QStringLiteral("Config"), QStringLiteral("ViewScan"), BoolToText(ViewScan));
  }

  for (int c = 1; c <= klv::kChannels; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    ChannelOn(c) = h.ChannelOn[i];
    ChannelActive(c) = h.ChannelActive[i];
    ChannelType(c) = h.ChannelType[i];
    ChannelPlace(c) = Q(klv::Text(h.ChannelPlace[i]));
    ChannelDirect(c) = Q(klv::Text(h.ChannelDirect[i]));
    // A phase-marker channel always converts codes at 1.25 mV per unit.
    ChannelKu(c) = ChannelType(c) == 3 ? 1.25f : h.ChannelKu[i];
    if (l.Has(Field::ChannelZero))
      ChannelZero(c) = h.ChannelZero[i];
    else if (l.Has(Field::ChannelZeroMv))
      ChannelZero(c) = static_cast<float>(h.ChannelZeroMv[i]);
    if (l.Has(Field::ChannelF)) ChannelF(c) = Q(klv::Text(h.ChannelF[i]));
    if (l.Has(Field::ChannelKS)) ChannelKS(c) = h.ChannelKS[i];
    ChannelColor(c) = h.ChannelColor[i];
    EncodeChannelInColor(c);
    if (l.Has(Field::ChannelVolume)) ChannelVolume(c) = h.ChannelVolume[i];
    if (l.Has(Field::ChannelSensorName)) ChannelSensorName(c) = Q(klv::Text(h.ChannelSensorName[i]));
    if (l.Has(Field::ChannelY)) {
      ChannelY(c) = h.ChannelY[i];
      ChannelYm(c) = h.ChannelYm[i];
    }
    // Probe and filter frequencies stay shared by all files when the user
    // keeps them as common settings.
    if (!SaveProbe)
      for (int k = 1; k <= l.probeCount; ++k) ChannelProbeFreq(k, c) = h.ChannelProbeFreq[i][k - 1];
    if (!SaveFilter)
      for (int k = 1; k <= l.filterCount; ++k) ChannelFilter(k, c) = h.ChannelFilter[i][k - 1];
  }

  SignalDataN = h.SignalDataN;
  // The stored duration of a file that says it stores the count tells how
  // much of the power of two was recorded; other files keep every frame (a
  // continuous file's own frame count decides for it later).
  SetSignalDataNRecorded(klv::RecordedFramesOfHeader(h, SignalDataN));
  if (l.Has(Field::ChannelDifferential)) ChannelDifferential = h.ChannelDifferential;
  if (l.Has(Field::InputMode)) {
    // Checked to fit 16 bits before anything was applied.
    InputMode = static_cast<std::int16_t>(h.InputMode);
    SynchroAdType = static_cast<std::int16_t>(h.SynchroAdType);
    SynchroAdMode = static_cast<std::int16_t>(h.SynchroAdMode);
    SynchroAdChannel = static_cast<std::int16_t>(h.SynchroAdChannel);
    SynchroAdPorog = static_cast<std::int16_t>(h.SynchroAdPorog);
  }
  if (l.Has(Field::ViewStyle)) ViewStyle = h.ViewStyle;
  if (l.Has(Field::E140SN)) E140SN = Q(klv::Text(h.E140SN));
  if (l.Has(Field::ModeRec)) {
    ModeRec = h.ModeRec;
    RecTimeHour = h.RecTimeHour;
    RecTimeMin = h.RecTimeMin;
    RecTimeSec = h.RecTimeSec;
    RecTimeHourCycle = h.RecTimeHourCycle;
    RecTimeMinCycle = h.RecTimeMinCycle;
    RecTimeSecCycle = h.RecTimeSecCycle;
  } else if (l.Has(Field::SolidRecord)) {
    ModeRec = h.SolidRecord != 0 ? 0 : 2;
  }
  // The file name of a continuous recording is kept as stored, padding
  // included.
  if (l.Has(Field::SolidFileName)) SolidFileName = Q(klv::RawText(h.SolidFileName));
  if (l.Has(Field::FreqADC)) FreqADC = h.FreqADC;

  const auto remarks = klv::UnpackRemarks(h.Remark, l.remarkSlot);
  for (int i = 0; i < klv::kRemarkCount; ++i) Remark(i) = Q(remarks[static_cast<std::size_t>(i)]);

  if (l.Has(Field::MarkerN)) {
    MarkerN = h.MarkerN;
    for (int m = 1; m <= MarkerN; ++m) {
      const auto i = static_cast<std::size_t>(m - 1);
      MarkerDate(m) = h.MarkerDate[i];
      MarkerRemark(m) = Q(klv::RawText(h.MarkerRemark[i]));
      MarkerColor(m) = h.MarkerColor[i];
      MarkerOn(m) = h.MarkerOn[i];
      MarkerShift(m) = h.MarkerShift[i];
    }
  }

  // A continuous recording takes its per-channel rate from the module's
  // total rate and the channels it recorded.
  if (ModeRec == 0) {
    CountChannelsOn();
    SolidFrameChannels = ChannelsOnCount;
    if (ChannelsOnCount > 0) FreqDesc = FreqDescR = kelvora::ChannelRate(FreqADC, ChannelsOnCount);
  }
}

}  // namespace modfile_detail

void SetSampleReadObserver(std::function<void()> observer) { g_sampleReadObserver = std::move(observer); }

namespace {

// What tells a file's contents apart for the read ahead: a file written,
// replaced or cut in between differs in one of these.
struct FileStamp {
  bool ok = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
};

bool SameFile(const FileStamp& a, const FileStamp& b) {
  return a.ok && b.ok && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
         a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

FileStamp StampOf(const QString& path) {
  FileStamp s;
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
  s.ok = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  s.changed = st.st_ctim;
  return s;
}

// The samples a read ahead took: `frames` frames of `channels` from byte
// `offset` of a file of header version `version`, in RecordPages (the
// record's slots of other channels from the record in memory), the file as
// `before` and `after` found it. Nothing was read when `read` is false.
struct AheadSamples {
  bool read = false;
  int version = -1;
  std::int64_t offset = 0;
  std::int32_t frames = 0;
  std::vector<int> channels;
  samplelayout::ReadResult result;
  FileStamp before, after;
  // The channel maxima over those samples, the view the whole record, the
  // channels the header switches on, the zero codes as they were.
  bool maxima = false;
  ChannelMaximaValues maximaValues;
  ChannelMaximaInputs maximaOn{}, maximaZero{};
};

// The samples of the file at a path, read from the record in memory as it
// was when the read began.
ComputedAhead<QString, AheadSamples>& PendingReadAhead() {
  static ComputedAhead<QString, AheadSamples> ahead;
  return ahead;
}

// Threads the read ahead takes: it runs beside the building of the main
// window and its pictures, fonts and settings on threads of their own; with
// more, that building would wait longer for cores on a busy machine than
// the read gains (a 64 MiB record: 2 parts 25-35 ms, 3 parts 20-30 ms).
constexpr int kReadAheadParts = 3;

// The worker's part: the checks of an open, then the samples into
// RecordPages. A file that an open would refuse, or a continuous recording
// (read block by block), is left to the open. The channel maxima are
// gathered stretch by stretch as the samples are read (`gathered`), else
// computed over them afterwards.
AheadSamples ReadSamplesAhead(const QString& path, const std::int16_t* keep,
                              const ChannelMaximaComputation& maxima, ChannelMaximaOfRuns& gathered,
                              const ChannelMaximaInputs& zero) {
  AheadSamples a;
  a.before = StampOf(path);
  std::vector<std::uint8_t> pre;
  QString reason;
  klv::Preamble preamble;
  if (!ReadBytes(path, 0, klv::kPreambleLength, pre, reason) ||
      !klv::ParsePreamble(pre.data(), pre.size(), preamble) ||
      klv::Text(preamble.Signature) != klv::kSignature)
    return a;
  const int version = preamble.VersionMinor;
  if (version < 0 || version > klv::kCurrentVersion) return a;
  klv::KlvHeader header;
  klv::HeaderFacts facts;
  std::int64_t fileLength = 0;
  if (!modfile_detail::LoadCheckedHeader(path, version, header, facts, fileLength, reason) ||
      facts.continuous)
    return a;
  a.version = version;
  a.offset = klv::LayoutOf(version)->length;
  a.frames = header.SignalDataN;
  a.channels = EnabledChannels(header.ChannelOn);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return a;
  const std::size_t used = static_cast<std::size_t>(std::max(a.frames, 0)) * kChannelCount;
  auto* into = reinterpret_cast<std::int16_t*>(RecordPages(used * sizeof(std::int16_t)).data());
  if (g_sampleReadObserver) g_sampleReadObserver();
  const std::int32_t stretches = (a.frames + samplelayout::kChunkFrames - 1) / samplelayout::kChunkFrames;
  const bool gather = gathered.Ready() && a.frames > 0 && a.frames <= DataNGlobal;
  if (gather) gathered.Begin(stretches, a.channels);
  const samplelayout::StretchSeen seen = [&gathered](std::int32_t s, int k, const std::uint8_t* codes,
                                                     std::int32_t n) { gathered.Run(s, k, codes, n); };
  a.result =
      samplelayout::ReadChannelMajor(f.handle(), a.offset, a.frames, a.channels, keep, into, kReadAheadParts,
                                     true, gather ? seen : samplelayout::StretchSeen{});
  a.read = true;
  a.after = StampOf(path);
  // The signal view's first layout fits its scales to them.
  if (a.result.ok() && !a.channels.empty()) {
    a.maximaOn = header.ChannelOn;
    a.maximaZero = zero;
    std::optional<ChannelMaximaValues> values;
    if (gather)
      values = gathered.Finish(a.frames, into + static_cast<std::size_t>(a.frames - 1) * kChannelCount,
                               a.maximaOn, a.maximaZero);
    if (!values && maxima) values = maxima(into, 1, a.frames, a.maximaOn, a.maximaZero);
    if (values) {
      a.maximaValues = *values;
      a.maxima = true;
    }
  }
  return a;
}

// The read ahead, once it has ended (the event loop turns meanwhile as
// `turn` says); nothing when none was started or it failed.
std::optional<AheadSamples> TakeReadAhead(const QString& path, EventTurn turn) {
  ComputedAhead<QString, AheadSamples>& pending = PendingReadAhead();
  if (!pending.Pending()) return std::nullopt;
  std::optional<AheadSamples> a;
  try {
    const auto ended = [&pending] { return pending.Ready(); };
    if (!ended()) {
      // While the read lasts, the thread that waits for it reads stretches
      // of it too, a turn of the event loop after each: a worker that waits
      // for a core on a busy machine does not hold the open up alone.
      const bool help = !path.isEmpty();
      TurnEventLoopUntil(ended, turn, [help] { return help && samplelayout::HelpJoinableRead(); });
    }
    a = pending.Take(path);
  } catch (...) {
    return std::nullopt;  // no pages for it: the open reads the file itself
  }
  const bool usable =
      a && a->read && a->result.ok() && SameFile(a->before, a->after) && SameFile(a->before, StampOf(path));
  if (!usable) return std::nullopt;
  return a;
}

}  // namespace

void ReadStartFileAhead(const QString& path) {
  if (PendingReadAhead().Pending() || path.isEmpty()) return;
  const RecordStamp record = RecordStamp::Now();
  ChannelMaximaInputs zero{};
  std::copy_n(ChannelZeroCode.data(), zero.size(), zero.begin());
  PendingReadAhead().Start(
      path,
      OnKeptWorkerWaking([path, keep = static_cast<const std::int16_t*>(SignalData.data()),
                    maxima = ChannelMaximaComputer(), gathered = std::make_shared<ChannelMaximaOfRuns>(),
                    zero] { return ReadSamplesAhead(path, keep, maxima, *gathered, zero); }),
      record);
}

void WaitForStartFileReadAhead() { PendingReadAhead().Settle(); }

void DropStartFileReadAhead() {
  if (!PendingReadAhead().Pending()) return;
  (void)TakeReadAhead(QString(), EventTurn::WithoutUserInput);
  // Samples no open took are not kept.
  RecordPages(0);
}

void ForgetRecordFile() {
  PathFileData.clear();
  RecordFilePath.clear();
  SolidBlockCount = 0;
  SolidBlockCurrent = 1;
  SolidFrameChannels = 0;
}

void ClearRecordInMemory() {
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

void ResetRecordConfig() {
  FreqDescR = FreqDesc;
  if (Polus != 0) FreqRotorN = static_cast<double>(FreqSety) * 120.0 / Polus;
  FreqOneGarmonic = FreqRotorN / 60.0;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = DataNGlobal;
  for (int c = 1; c <= klv::kChannels; ++c) {
    ChannelZero(c) = 0;
    ChannelKS(c) = 0;
    ChannelVolume(c) = 0;
    ChannelF(c).clear();
    ChannelSensorName(c).clear();
    ChannelY(c) = 1000000;
    ChannelYm(c) = -1;
  }
  ChannelDifferential = 0;
  InputMode = SynchroAdType = SynchroAdMode = 0;
  SynchroAdChannel = 32;
  SynchroAdPorog = 1000;
  ViewStyle = 1;
  E140SN = QStringLiteral("?");
  SolidFileName = QStringLiteral("Kelvora");
  ModeRec = 2;
  SolidBlockCount = 0;
  MarkerN = 0;
  FreqADC = 32000;
  SolidBlockCurrent = 1;
  SolidBlockView = 1;
  for (int m = 1; m <= klv::kMarkers; ++m) {
    MarkerDate(m) = 0;
    MarkerRemark(m) = QString(klv::kMarkerRemarkWidth, u' ');
    MarkerColor(m) = 0;
    MarkerOn(m) = 0;
    MarkerShift(m) = 0;
  }
  ViewScan = false;
  SaveSetting(QStringLiteral("Config"), QStringLiteral("ViewScan"), BoolToText(false));
}

void CountFileFrames() { SetFrameBookkeeping(QFileInfo(PathFileData).size()); }

bool ReadFileHeader() { return ConvertFileVersion(klv::kCurrentVersion); }

bool OpenDataFile(EventTurn readTurn) {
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

  // The header, checked, into a temporary.
  klv::KlvHeader header;
  klv::HeaderFacts facts;
  std::int64_t fileLength = 0;
  QString reason;
  if (!modfile_detail::LoadCheckedHeader(path, version, header, facts, fileLength, reason)) {
    CloseWait();
    modfile_detail::ShowRefusal(path, reason);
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
  CloseNotice();
  RecordFilePath = path;
  if (length.isShort) {
    CloseWait();
    MsgBox(ShortFileText(path, length), vbExclamation, kTitleOpen);
  }
  return true;
}

std::int32_t LoadSolidBlock(const QString& path, std::int64_t firstBlock, std::int32_t decimation,
                            const RecordedFramesHeld& inMemory) {
  const QString title = QStringLiteral("Блоки");
  // The file must still be the continuous recording whose frames are
  // wanted: its header gives the frame layout on disk.
  std::vector<std::uint8_t> pre;
  QString reason;
  klv::Preamble preamble;
  klv::KlvHeader header;
  klv::HeaderFacts facts;
  std::int64_t fileLength = 0;
  if (!ReadBytes(path, 0, klv::kPreambleLength, pre, reason) ||
      !klv::ParsePreamble(pre.data(), pre.size(), preamble) ||
      klv::Text(preamble.Signature) != klv::kSignature)
    reason = QStringLiteral("это не файл данных Kelvora");
  else if (modfile_detail::LoadCheckedHeader(path, preamble.VersionMinor, header, facts, fileLength,
                                             reason) &&
           !facts.continuous)
    reason = QStringLiteral("это не файл непрерывной записи");
  else if (reason.isEmpty() && (firstBlock < 1 || firstBlock > std::numeric_limits<std::int32_t>::max()))
    reason = QStringLiteral("неверный номер блока");
  if (!reason.isEmpty()) {
    CloseNotice();
    MsgBox(QStringLiteral("Файл %1 не может быть прочитан: %2.").arg(path, reason), vbCritical, title);
    return -1;
  }
  const klv::Layout& layout = *klv::LayoutOf(preamble.VersionMinor);
  const std::int32_t frames = ValidFrameCount();
  const std::int32_t recorded = klv::RecordedBlockFrames(
      klv::CountFrames(fileLength, layout.length, facts.channelsOn).frames, frames, firstBlock, decimation);
  // The frames the buffer holds already are not read again: the rest of
  // the block is read in stretches, and what lies behind the file's end
  // reads 0.
  const std::int32_t noted = FramesHeld(inMemory, firstBlock, decimation, frames, recorded);
  const std::int32_t held = std::max(noted, 0);
  const std::int32_t stretch = noted >= 0 ? std::min(kTailFrames, frames) : frames;
  const std::int32_t stretches = noted >= 0 ? (recorded - held + stretch - 1) / stretch : 1;
  std::int16_t* block = Scratch(static_cast<std::size_t>(stretches) * stretch * kChannelCount);
  for (std::int32_t k = 0; k < stretches; ++k) {
    const std::int64_t number =
        noted >= 0 ? ((firstBlock - 1) * frames + held) / stretch + k + 1 : firstBlock;
    const std::int32_t rc =
        ReadBlock(path, header, layout, facts.channelsOn, stretch, static_cast<std::int32_t>(number),
                  decimation, block + static_cast<std::size_t>(k) * stretch * kChannelCount);
    if (rc != 0) {
      CloseNotice();
      ShowBlockReadError(path, rc, title);
      return rc;
    }
  }
  if (stretches > 0) StoreBlock(block, stretches * stretch, header, layout, held);
  if (noted >= 0) {
    ClearFrames(held + stretches * stretch + 1, frames);
    SignalData.MarkChanged(held + 1, frames);
  } else {
    SignalData.MarkAllChanged();
  }
  SetSignalDataNRecorded(recorded);
  // The block is read at the rate of the file's own frames, whatever the
  // channels in memory count now.
  ChannelsOnCount = SolidFrameChannels = facts.channelsOn;
  FreqDesc = FreqDescR = kelvora::ChannelRate(header.FreqADC, facts.channelsOn, decimation);
  RecordReplaced(DataSaveAfter::Held);
  return 0;
}

namespace {

// The marker table of the data model into a header.
void PutMarkers(klv::KlvHeader& h) {
  h.MarkerN = MarkerN;
  const int markers = std::clamp(MarkerN, 0, klv::kMarkers);
  for (int m = 1; m <= markers; ++m) {
    const auto i = static_cast<std::size_t>(m - 1);
    h.MarkerDate[i] = MarkerDate(m);
    h.MarkerRemark[i] = klv::Fixed(S(MarkerRemark(m).str()), klv::kMarkerRemarkWidth);
    h.MarkerColor[i] = MarkerColor(m);
    h.MarkerOn[i] = MarkerOn(m);
    h.MarkerShift[i] = MarkerShift(m);
  }
}

// Writes `fields` of `h` into the header of the current version at the
// start of `path`, whose other bytes stay as they are. False, with the
// message `failed` (%1 the path, %2 the reason), when the file is no data
// file of the current version or the write fails.
// The same, shown nowhere: the reason the fields were not written, empty
// when they were.
QString HeaderFieldsNotWritten(const QString& path, const klv::KlvHeader& h,
                               std::initializer_list<klv::Field> fields) {
  const klv::Layout& layout = *klv::LayoutOf(klv::kCurrentVersion);
  auto refuse = [](const QString& reason) { return reason.isEmpty() ? QStringLiteral("?") : reason; };
  std::vector<std::uint8_t> pre;
  QString error;
  if (!ReadBytes(path, 0, klv::kPreambleLength, pre, error)) return refuse(error);
  klv::Preamble p;
  if (!klv::ParsePreamble(pre.data(), pre.size(), p) || klv::Text(p.Signature) != klv::kSignature ||
      p.VersionMinor != layout.version)
    return refuse(QStringLiteral("это не файл данных Kelvora текущей версии"));
  const std::vector<std::uint8_t> bytes = klv::SerializeHeader(h, layout);
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) return refuse(SystemReason(f.errorString(), path));
  for (std::size_t k = 0; k < layout.fields.size(); ++k) {
    if (std::find(fields.begin(), fields.end(), layout.fields[k].field) == fields.end()) continue;
    const int at = layout.offsets[k];
    const int size = klv::FieldSize(layout.fields[k]);
    if (!f.seek(at) || f.write(reinterpret_cast<const char*>(bytes.data()) + at, size) != size)
      return refuse(SystemReason(f.errorString(), path));
  }
  if (!f.flush()) return refuse(SystemReason(f.errorString(), path));
  return QString();
}

bool RewriteHeaderFields(const QString& path, const klv::KlvHeader& h,
                         std::initializer_list<klv::Field> fields, const QString& failed) {
  const QString reason = HeaderFieldsNotWritten(path, h, fields);
  if (reason.isEmpty()) return true;
  MsgBox(failed.arg(path, reason), vbCritical, kTitleSave);
  return false;
}

constexpr std::initializer_list<klv::Field> kMarkerFields = {
    klv::Field::MarkerN,     klv::Field::MarkerDate, klv::Field::MarkerRemark,
    klv::Field::MarkerColor, klv::Field::MarkerOn,   klv::Field::MarkerShift};

}  // namespace

void BuildFileHeader() {
  HeaderRecordLength = klv::kHeaderLength;
  klv::KlvHeader& h = Headline;
  h.Signature = klv::Fixed(klv::kSignature, klv::kSignatureWidth);
  FileVersionMajor = ProgramVersionMajor();
  FileVersionMinor = ProgramVersionMinor();
  FileVersionRevision = ProgramVersionRevision();
  h.VersionMajor = FileVersionMajor;
  h.VersionMinor = FileVersionMinor;
  h.VersionRevision = FileVersionRevision;

  h.Polus = Polus;
  h.FreqSety = FreqSety;
  h.NumberRotorRecord = NumberRotorRecord;
  h.StepDesc = StepDesc;
  // A record in memory stores the duration of its recorded frames; a
  // continuous recording the duration of its file.
  h.SignalDuration = ModeRec == 0
                         ? static_cast<float>(TimeRecord)
                         : klv::StoredDurationOf(RecordedFrameCount(), FreqDesc, SignalDataN, TimeRecord);
  h.FreqDesc = FreqDesc;
  h.FreqDescR = FreqDescR;
  h.FreqRotorN = FreqRotorN;
  h.FreqOneGarmonic = FreqOneGarmonic;
  h.Station = klv::Fixed(S(Station), klv::kStationWidth);
  h.Agregat = Agregat;
  h.Mode = klv::Fixed(S(Mode), klv::kModeWidth);
  h.RecordDateTime = RecordDateTime;
  h.FirstChannelActive = ActiveChannel;
  h.Imposition = Imposition ? -1 : 0;
  h.ViewScan = ViewScan ? -1 : 0;
  h.BlockSizeFFT = BlockSizeFFT;
  h.BlockSizeFFTa = BlockSizeFFTa;
  h.BlockSizeFFTr = BlockSizeFFTr;

  for (int c = 1; c <= klv::kChannels; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    h.ChannelOn[i] = ChannelOn(c);
    h.ChannelActive[i] = ChannelActive(c);
    h.ChannelType[i] = ChannelType(c);
    h.ChannelPlace[i] = klv::Fixed(S(ChannelPlace(c)), klv::kPlaceWidth);
    h.ChannelDirect[i] = klv::Fixed(S(ChannelDirect(c)), klv::kDirectWidth);
    h.ChannelKu[i] = ChannelKu(c);
    h.ChannelZero[i] = ChannelZero(c);
    h.ChannelF[i] = klv::Fixed(S(ChannelF(c)), klv::kFormulaWidth);
    h.ChannelKS[i] = ChannelKS(c);
    h.ChannelColor[i] = ChannelColor(c);
    h.ChannelVolume[i] = ChannelVolume(c);
    // Only blanks are stripped from the sensor name, as from every stored text.
    QString sensor = ChannelSensorName(c);
    while (sensor.startsWith(u' ')) sensor.remove(0, 1);
    while (sensor.endsWith(u' ')) sensor.chop(1);
    h.ChannelSensorName[i] = klv::Fixed(S(sensor), klv::kSensorNameWidth);
    h.ChannelY[i] = ChannelY(c);
    h.ChannelYm[i] = ChannelYm(c);
    for (int k = 1; k <= klv::kProbeMax; ++k) h.ChannelProbeFreq[i][k - 1] = ChannelProbeFreq(k, c);
    for (int k = 1; k <= klv::kFilterMax; ++k) h.ChannelFilter[i][k - 1] = ChannelFilter(k, c);
  }

  h.SignalDataN = SignalDataN;
  h.ChannelDifferential = ChannelDifferential;
  h.InputMode = InputMode;
  h.SynchroAdType = SynchroAdType;
  h.SynchroAdMode = SynchroAdMode;
  h.SynchroAdChannel = SynchroAdChannel;
  h.SynchroAdPorog = SynchroAdPorog;
  h.ViewStyle = ViewStyle;
  h.E140SN = klv::Fixed(S(E140SN), klv::kE140SNWidth);
  h.ModeRec = ModeRec;
  h.RecTimeHour = RecTimeHour;
  h.RecTimeMin = RecTimeMin;
  h.RecTimeSec = RecTimeSec;
  h.RecTimeHourCycle = RecTimeHourCycle;
  h.RecTimeMinCycle = RecTimeMinCycle;
  h.RecTimeSecCycle = RecTimeSecCycle;
  h.SolidFileName = klv::Fixed(S(SolidFileName), klv::kSolidFileNameWidth);
  h.FreqADC = FreqADC;

  std::array<std::string, klv::kRemarkCount> remarks;
  for (int i = 0; i < klv::kRemarkCount; ++i) remarks[static_cast<std::size_t>(i)] = S(Remark(i));
  h.Remark = klv::PackRemarks(remarks);

  PutMarkers(h);
}

bool WriteFileHeader(const QString& path) {
  const klv::Layout& layout = *klv::LayoutOf(klv::kCurrentVersion);
  // The checks of opening, on the fields alone (a recording's samples come
  // later): no header is written that opening would refuse.
  const std::string invalid = klv::ValidateHeaderFields(Headline, layout);
  if (!invalid.empty()) {
    MsgBox(QStringLiteral("Заголовок файла %1 не записан: %2.").arg(path, Q(invalid)), vbCritical,
           kTitleSave);
    return false;
  }
  const std::vector<std::uint8_t> bytes = klv::SerializeHeader(Headline, layout);

  // Only a new (empty) file or a data file of the program gets a header: a
  // file of any other kind would lose its first bytes. A data file of an
  // older version has a shorter header with samples right behind it: the
  // current header written over it would destroy them.
  const QFileInfo info(path);
  if (info.exists() && info.size() > 0) {
    std::vector<std::uint8_t> pre;
    QString error;
    klv::Preamble p;
    if (!info.isFile() || !ReadBytes(path, 0, 22, pre, error) ||
        !klv::ParsePreamble(pre.data(), pre.size(), p) || klv::Text(p.Signature) != klv::kSignature) {
      MsgBox(QStringLiteral("Файл %1 не является файлом данных Kelvora: заголовок записи в него не записан.")
                 .arg(path),
             vbCritical, kTitleSave);
      return false;
    }
    const klv::Layout* old = klv::LayoutOf(p.VersionMinor);
    const std::int64_t oldLength = old != nullptr ? old->length : 0;
    if (oldLength != klv::kHeaderLength && info.size() > oldLength) {
      MsgBox(QStringLiteral("Заголовок файла %1 записан в формате версии %2.%3 и короче текущего: "
                            "его перезапись испортила бы записанные данные. "
                            "Сохраните запись в новый файл.")
                 .arg(path)
                 .arg(p.VersionMajor)
                 .arg(p.VersionMinor),
             vbCritical, kTitleSave);
      return false;
    }
    // Samples lie behind the header: what decides their frame layout stays
    // as the file has it, or they would be read as other frames.
    if (info.size() > oldLength) {
      std::vector<std::uint8_t> head;
      klv::KlvHeader onDisk;
      if (!ReadBytes(path, 0, oldLength, head, error) ||
          !klv::ParseHeader(head.data(), head.size(), *old, onDisk)) {
        MsgBox(QStringLiteral("Заголовок файла %1 не прочитан: %2").arg(path, error), vbCritical, kTitleSave);
        return false;
      }
      const std::string change = klv::FrameLayoutChange(onDisk, Headline);
      if (!change.empty()) {
        MsgBox(QStringLiteral("Заголовок файла %1 не записан: %2. Записанные в файл отсчеты читались бы "
                              "неверно; файл оставлен без изменений.")
                   .arg(path, Q(change)),
               vbCritical, kTitleSave);
        return false;
      }
    }
  }

  QFile f(path);
  if (!f.open(QIODevice::ReadWrite) || !f.seek(0) ||
      f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !f.flush()) {
    MsgBox(QStringLiteral("Не удалось записать заголовок файла %1: %2")
               .arg(path, SystemReason(f.errorString(), path)),
           vbCritical, kTitleSave);
    return false;
  }
  RecordFilePath = path;
  return true;
}

bool WriteRecordedDuration(const QString& path) {
  klv::KlvHeader h;
  h.SignalDuration = static_cast<float>(TimeRecord);
  return RewriteHeaderFields(
      path, h, {klv::Field::SignalDuration},
      QStringLiteral("Продолжительность записи не записана в заголовок файла %1: %2."));
}

bool WriteMarkerTable(const QString& path) {
  klv::KlvHeader h;
  PutMarkers(h);
  return RewriteHeaderFields(path, h, kMarkerFields,
                             QStringLiteral("Маркеры не записаны в заголовок файла %1: %2."));
}

QString RecordedDurationNotWritten(const QString& path) {
  klv::KlvHeader h;
  h.SignalDuration = static_cast<float>(TimeRecord);
  return HeaderFieldsNotWritten(path, h, {klv::Field::SignalDuration});
}

QString MarkerTableNotWritten(const QString& path) {
  klv::KlvHeader h;
  PutMarkers(h);
  return HeaderFieldsNotWritten(path, h, kMarkerFields);
}

float DurationToRewrite(const QString& path, float duration) {
  klv::KlvHeader onDisk;
  klv::HeaderFacts facts;
  std::int64_t fileLength = 0;
  QString reason;
  if (!modfile_detail::LoadCheckedHeader(path, klv::kCurrentVersion, onDisk, facts, fileLength, reason) ||
      !facts.continuous)
    return duration;
  const klv::ContinuousLength length = klv::ContinuousLengthOf(onDisk, facts.channelsOn, fileLength,
                                                               klv::LayoutOf(klv::kCurrentVersion)->length);
  return length.isShort ? length.storedSeconds : duration;
}

QString CheckHeaderToWrite(std::int64_t fileLength) {
  return Q(klv::ValidateHeader(Headline, *klv::LayoutOf(klv::kCurrentVersion), fileLength));
}

bool SaveDataFile() {
  const QString path = PathFileData;
  // A continuous recording keeps its samples in its own file; only its
  // header is ever rewritten.
  if (ModeRec == 0) return false;

  BuildFileHeader();
  CountChannelsOn();
  std::vector<int> channels;
  for (int c = 1; c <= klv::kChannels; ++c)
    if (ChannelOn(c) == 1) channels.push_back(c);
  const std::int32_t frames = ValidFrameCount();
  Headline.SignalDataN = frames;

  const std::size_t sampleBytes = static_cast<std::size_t>(frames) * channels.size() * 2;
  // Never a file that opening would refuse (no channel on, no frames, a
  // rate or block size the computations cannot take).
  const QString invalid = CheckHeaderToWrite(klv::kHeaderLength + static_cast<std::int64_t>(sampleBytes));
  if (!invalid.isEmpty()) {
    MsgBox(QStringLiteral("Запись не может быть сохранена: %1.").arg(invalid), vbCritical, kTitleSave);
    return false;
  }
  LogSaveFile();
  const std::vector<std::uint8_t> header =
      klv::SerializeHeader(Headline, *klv::LayoutOf(klv::kCurrentVersion));
  auto* samples = reinterpret_cast<std::uint8_t*>(Scratch(sampleBytes / 2));
  PackChannelMajor(samples, frames, channels);

  // A complete new file beside the target, renamed over it at the end: the
  // old file survives any failure on the way.
  QSaveFile f(path);
  bool ok = f.open(QIODevice::WriteOnly);
  if (ok) {
    ok = f.write(reinterpret_cast<const char*>(header.data()), static_cast<qint64>(header.size())) ==
             static_cast<qint64>(header.size()) &&
         f.write(reinterpret_cast<const char*>(samples), static_cast<qint64>(sampleBytes)) ==
             static_cast<qint64>(sampleBytes) &&
         f.flush() && ::fsync(f.handle()) == 0;
  }
  const QString why = f.errorString();
  if (ok)
    ok = f.commit();
  else
    f.cancelWriting();
  if (!ok) {
    MsgBox(QStringLiteral("Не удалось сохранить файл %1: %2")
               .arg(path, SystemReason(f.errorString().isEmpty() ? why : f.errorString(), path)),
           vbCritical, kTitleSave);
    return false;
  }
  RecordFilePath = path;
  return true;
}

bool ConvertFileVersion(int version) {
  klv::KlvHeader header;
  klv::HeaderFacts facts;
  std::int64_t fileLength = 0;
  QString reason;
  if (!modfile_detail::LoadCheckedHeader(PathFileData, version, header, facts, fileLength, reason)) {
    modfile_detail::ShowRefusal(PathFileData, reason);
    return false;
  }
  ConvertHeader(header, version);
  return true;
}

void ConvertHeader(const klv::KlvHeader& header, int version) {
  const klv::Layout* layout = klv::LayoutOf(version);
  if (layout == nullptr) return;
  if (version == klv::kCurrentVersion) Headline = header;
  modfile_detail::ApplyHeader(header, *layout);
}
