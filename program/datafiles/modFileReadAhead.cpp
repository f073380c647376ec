// The start's read ahead of a record file: its samples read on a worker
// thread while the main window is built, and the open's taking of them.
#include "datafiles/modFileReadAhead.h"

#include <QFile>
#include <algorithm>
#include <memory>

#include "datafiles/modFile.h"
#include "datafiles/modFileBytes.h"
#include "datafiles/modFileHeaderRead.h"
#include "model/ComputedAhead.h"
#include "model/modGlobal.h"

namespace klv = kelvora::klv;

namespace {

bool SameFile(const modfile_detail::FileStamp& a, const modfile_detail::FileStamp& b) {
  return a.ok && b.ok && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
         a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

modfile_detail::FileStamp StampOf(const QString& path) {
  modfile_detail::FileStamp s;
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

// The samples of the file at a path, read from the record in memory as it
// was when the read began.
ComputedAhead<QString, modfile_detail::AheadSamples>& PendingReadAhead() {
  static ComputedAhead<QString, modfile_detail::AheadSamples> ahead;
  return ahead;
}

// Threads the read ahead takes, beside the building of the main window on
// threads of its own.
constexpr int kReadAheadParts = 3;

// The worker's part: the checks of an open, then the samples into
// RecordPages. A file that an open would refuse, or a continuous recording
// (read block by block), is left to the open. The channel maxima are
// gathered stretch by stretch as the samples are read (`gathered`), else
// computed over them afterwards.
modfile_detail::AheadSamples ReadSamplesAhead(const QString& path, const std::int16_t* keep,
                                              const ChannelMaximaComputation& maxima,
                                              ChannelMaximaOfRuns& gathered,
                                              const ChannelMaximaInputs& zero) {
  modfile_detail::AheadSamples a;
  a.before = StampOf(path);
  std::vector<std::uint8_t> pre;
  QString reason;
  klv::Preamble preamble;
  if (!modfile_detail::ReadBytes(path, 0, klv::kPreambleLength, pre, reason) ||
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
  a.channels = modfile_detail::EnabledChannels(header.ChannelOn);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return a;
  const std::size_t used = static_cast<std::size_t>(std::max(a.frames, 0)) * kChannelCount;
  auto* into =
      reinterpret_cast<std::int16_t*>(modfile_detail::RecordPages(used * sizeof(std::int16_t)).data());
  modfile_detail::NoteSampleRead();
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

}  // namespace

namespace modfile_detail {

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

}  // namespace modfile_detail

void ReadStartFileAhead(const QString& path) {
  if (PendingReadAhead().Pending() || path.isEmpty()) return;
  const RecordStamp record = RecordStamp::Now();
  ChannelMaximaInputs zero{};
  std::copy_n(ChannelZeroCode.data(), zero.size(), zero.begin());
  PendingReadAhead().Start(
      path,
      OnKeptWorkerWaking([path, keep = static_cast<const std::int16_t*>(SignalData.data()),
                          maxima = ChannelMaximaComputer(),
                          gathered = std::make_shared<ChannelMaximaOfRuns>(),
                          zero] { return ReadSamplesAhead(path, keep, maxima, *gathered, zero); }),
      record);
}

void WaitForStartFileReadAhead() { PendingReadAhead().Settle(); }

void DropStartFileReadAhead() {
  if (!PendingReadAhead().Pending()) return;
  (void)modfile_detail::TakeReadAhead(QString(), EventTurn::WithoutUserInput);
  // Samples no open took are not kept.
  modfile_detail::RecordPages(0);
}
