// A whole file mapped read-only for a reader that checks it before it takes
// anything from it; unmapped and closed when the object goes.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "datafiles/modFile.h"

class MappedFile {
 public:
  // `populate`: for a reader that visits most of the file, all its pages are
  // read in at the mapping (the system's read-ahead of a mapping, which
  // writes nothing and which every kernel has; the file reads the same
  // without it).
  explicit MappedFile(const QString& path, bool populate = false) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      error_ = fd_ < 0 ? qt_error_string(errno) : QStringLiteral("это не обычный файл");
      return;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    ok_ = true;
    if (size_ == 0) return;  // nothing to map: an empty file
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd_, 0);
    if (p == MAP_FAILED) {
      error_ = qt_error_string(errno);
      ok_ = false;
      return;
    }
    data_ = static_cast<const std::uint8_t*>(p);
  }
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool ok() const { return ok_; }
  const QString& error() const { return error_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return data_ != nullptr ? size_ : 0; }

 private:
  int fd_ = -1;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool ok_ = false;
  QString error_;
};

// Maps the file at `path` and gives its bytes to `parse`, whose record has
// an `error` text (empty when the file is good). The refusal of a file that
// cannot be read or that `parse` refuses is shown; nothing then.
template <class Parse>
auto ParseMappedFile(const QString& path, bool populate, Parse parse)
    -> std::optional<decltype(parse(nullptr, 0))> {
  decltype(parse(nullptr, 0)) record;
  {
    const MappedFile file(path, populate);
    if (!file.ok()) {
      modfile_detail::ShowRefusal(path, file.error());
      return std::nullopt;
    }
    record = parse(file.data(), file.size());
  }
  if (!record.error.empty()) {
    modfile_detail::ShowRefusal(path, QString::fromStdString(record.error));
    return std::nullopt;
  }
  return record;
}
