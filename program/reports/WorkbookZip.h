// The workbook's zip container: its parts read into memory and written
// out, and a written file checked and moved into place.
#pragma once

#include <QByteArray>
#include <QString>

#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

namespace workbook {

// Limits that keep a hostile template from exhausting memory.
inline constexpr int kMaxZipEntries = 10000;
inline constexpr std::int64_t kMaxEntryBytes = 100LL * 1024 * 1024;
inline constexpr std::int64_t kMaxTotalBytes = 400LL * 1024 * 1024;

// One part of the archive: its name (a folder ends in '/'), its bytes, and
// whether an edit changed them.
struct ZipPart {
  std::string name;
  QByteArray data;
  bool changed = false;
};

// Reads every part of the zip in `bytes`, within the limits of a hostile
// template (kMaxZipEntries, kMaxEntryBytes, kMaxTotalBytes); false with the
// reason in `error` for a damaged or too large archive.
bool ReadZip(const QByteArray& bytes, std::vector<ZipPart>& parts, QString& error);

// Writes `parts` into a new zip file at `path`, deflated, in their order.
bool WriteZip(const std::vector<ZipPart>& parts, const QString& path, QString& error);

// Closes an archive opened at `path`, which writes it out; when that fails
// the archive is dropped and `error` says why.
bool CloseZip(zip_t* za, const QString& path, QString& error);

// The part `name` of an open archive, whole, into `out`; false when it is
// not there or does not read.
bool ReadZipPart(zip_t* za, const char* name, std::string& out);

// The bytes of the file at `path`, refused above kMaxTotalBytes.
bool ReadFile(const QString& path, QByteArray& bytes, QString& error);

// Reserves a unique temporary name in the folder of `path` (the file is
// made empty so that no one else takes it); the caller removes it.
bool ReserveTemporary(const QString& path, QString& tmp, QString& error);

// Checks that `tmp` is a whole workbook and renames it to `path`, giving it
// the mode of the file it replaces (or a new file's under the umask), and
// reads the result again. On failure `tmp` is removed and `error` says why.
bool CommitWorkbook(const QString& tmp, const QString& path, QString& error);

}  // namespace workbook
