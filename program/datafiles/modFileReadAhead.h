// The start's read ahead of a record file: its samples read on a worker
// thread while the main window is built, taken by the open of that file.
#pragma once

#include <QString>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "compute/modAccount.h"
#include "core/modResponsive.h"
#include "model/sampleLayout.h"

namespace modfile_detail {

// What tells a file's contents apart: a file written, replaced or cut in
// between differs in one of these.
struct FileStamp {
  bool ok = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
};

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
  // The channel maxima over those samples (`maxima` true when computed),
  // for the view over the whole record, the channels the header switches
  // on and the zero codes as they were.
  bool maxima = false;
  ChannelMaximaValues maximaValues;
  ChannelMaximaInputs maximaOn{}, maximaZero{};
};

// Waits (the event loop turning as `turn` says) for the read ahead under
// way and takes it: its samples when it read the file at `path` whole and
// the file has not changed since; nothing when none was started, it failed
// or the file changed. User-interface thread; the pages are then the
// caller's until the next read.
std::optional<AheadSamples> TakeReadAhead(const QString& path, EventTurn turn);

}  // namespace modfile_detail
