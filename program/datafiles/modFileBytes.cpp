// The reads of a data file's bytes shared by the open, the block reads and
// the header writes: bytes at an offset, the reads' working memory, the
// sample read observer.
#include "datafiles/modFileBytes.h"

#include <QFile>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "core/frmWarning.h"
#include "datafiles/modFile.h"
#include "model/modSystemReason.h"

namespace {

std::function<void()> g_sampleReadObserver;

}  // namespace

namespace modfile_detail {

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

// Kept for the whole run and never cleared: nothing is read from it before
// it was written (of a block only the slots the block reader filled are
// stored).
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

// Those of the record before, kept for the next open of a record of the
// same size; not cleared, as a read writes every code of them.
PageBlock& RecordPages(std::size_t bytes, bool* fresh) {
  static PageBlock pages;
  const bool made = pages.size() != PageBlock::WholePages(bytes);
  if (made) {
    pages = PageBlock();
    pages = PageBlock(bytes);
  }
  if (fresh != nullptr) *fresh = made;
  return pages;
}

void NoteSampleRead() {
  if (g_sampleReadObserver) g_sampleReadObserver();
}

void CloseReadNotice() {
  if (WarningLoaded) frmWarning::Unload();
}

}  // namespace modfile_detail

void SetSampleReadObserver(std::function<void()> observer) { g_sampleReadObserver = std::move(observer); }
