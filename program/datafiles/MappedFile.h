// A whole file mapped read-only for a reader that checks it before it takes
// anything from it; unmapped and closed when the object goes.
#pragma once

#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

class MappedFile {
 public:
  explicit MappedFile(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::ReadOnly)) {
      error_ = file_.errorString();
      return;
    }
    size_ = static_cast<std::size_t>(file_.size());
    ok_ = true;
    if (size_ == 0) return;  // nothing to map: an empty file
    data_ = file_.map(0, file_.size());
    if (data_ == nullptr) {
      error_ = file_.errorString();
      ok_ = false;
    }
  }
  ~MappedFile() {
    if (data_ != nullptr) file_.unmap(data_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool ok() const { return ok_; }
  const QString& error() const { return error_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return data_ != nullptr ? size_ : 0; }

 private:
  QFile file_;
  uchar* data_ = nullptr;
  std::size_t size_ = 0;
  bool ok_ = false;
  QString error_;
};
