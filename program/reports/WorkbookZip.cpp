// The workbook's zip container: reading and writing its parts through
// libzip, and a written file checked and moved into place.
#include "reports/WorkbookZip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

#include "model/modSystemReason.h"
#include "reports/WorkbookLibraries.h"

namespace workbook {

// When a part fails to read, entries still holds the parts read before it, so the caller must not
// use it after a false return; a failure before the count check leaves its old contents.
bool ReadZip(const QByteArray& bytes, std::vector<ZipPart>& entries, QString& error) {
  if (!LoadLibraries(error)) return false;
  zip_error_t ze;
  lib.zip_error_init(&ze);
  // The source only points at the caller's bytes (the 0 tells libzip not to free them), so they
  // must outlive the archive; closer discards it before this function returns.
  zip_source_t* src =
      lib.zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &ze);
  if (src == nullptr) {
    lib.zip_error_fini(&ze);
    error = QStringLiteral("Недостаточно памяти для чтения книги.");
    return false;
  }
  zip_t* za = lib.zip_open_from_source(src, ZIP_RDONLY, &ze);
  if (za == nullptr) {
    // An archive that opened owns src and frees it when discarded; src is released by hand only
    // here, where opening failed.
    lib.zip_source_free(src);
    lib.zip_error_fini(&ze);
    error = QStringLiteral("Файл не является книгой .xlsx (архив не читается).");
    return false;
  }
  lib.zip_error_fini(&ze);
  struct Closer {
    zip_t* za;
    ~Closer() { lib.zip_discard(za); }
  } closer{za};

  const zip_int64_t n = lib.zip_get_num_entries(za, 0);
  if (n < 0 || n > kMaxZipEntries) {
    error = QStringLiteral("Книга содержит слишком много частей.");
    return false;
  }
  std::int64_t total = 0;
  entries.clear();
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    lib.zip_stat_init(&st);
    if (lib.zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
        (st.valid & ZIP_STAT_NAME) == 0) {
      error = QStringLiteral("Книга повреждена (оглавление архива).");
      return false;
    }
    ZipPart e;
    e.name = st.name;
    if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > static_cast<zip_uint64_t>(kMaxEntryBytes)) {
      error = QStringLiteral("Часть книги слишком велика: %1").arg(QString::fromStdString(e.name));
      return false;
    }
    // Parts are looked up by name later, so two with the same name would be ambiguous.
    for (const ZipPart& other : entries) {
      if (other.name == e.name) {
        error = QStringLiteral("Книга повреждена (повтор части %1).").arg(QString::fromStdString(e.name));
        return false;
      }
    }
    zip_file_t* f = lib.zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (f == nullptr) {
      error = QStringLiteral("Часть книги не читается: %1").arg(QString::fromStdString(e.name));
      return false;
    }
    // The stated size is not trusted: read in chunks up to the limit.
    char buf[65536];
    bool ok = true;
    for (;;) {
      const zip_int64_t got = lib.zip_fread(f, buf, sizeof buf);
      if (got < 0) {
        ok = false;
        break;
      }
      if (got == 0) break;
      // Counted before the append, so no chunk beyond a limit is stored. A part of exactly
      // 104,857,600 bytes passes and one more byte is refused; four such parts reach the total of
      // 419,430,400, and the first bytes of a fifth are refused.
      total += got;
      if (e.data.size() + got > kMaxEntryBytes || total > kMaxTotalBytes) {
        lib.zip_fclose(f);
        error = QStringLiteral("Книга слишком велика после распаковки.");
        return false;
      }
      e.data.append(buf, static_cast<qsizetype>(got));
    }
    lib.zip_fclose(f);
    if (!ok) {
      error = QStringLiteral("Часть книги не читается: %1").arg(QString::fromStdString(e.name));
      return false;
    }
    entries.push_back(std::move(e));
  }
  return true;
}

// Closes an archive opened at `path`, which writes it out; when that fails

bool CloseZip(zip_t* za, const QString& path, QString& error) {
  if (lib.zip_close(za) == 0) return true;
  // A failed zip_close leaves the archive open, so its message must be fetched before zip_discard
  // frees za.
  error =
      QStringLiteral("Не удалось записать файл %1: %2").arg(path, QString::fromUtf8(lib.zip_strerror(za)));
  lib.zip_discard(za);
  return false;
}

bool WriteZip(const std::vector<ZipPart>& entries, const QString& path, QString& error) {
  if (!LoadLibraries(error)) return false;
  int zerr = 0;
  // ZIP_TRUNCATE ignores whatever the path holds, so a name already reserved as an empty file can
  // be written to.
  zip_t* za = lib.zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
  if (za == nullptr) {
    error = QStringLiteral("Не удалось создать файл %1.").arg(path);
    return false;
  }
  for (const ZipPart& e : entries) {
    zip_int64_t idx;
    if (!e.name.empty() && e.name.back() == '/') {
      idx = lib.zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // libzip reads these bytes only when CloseZip runs, not here, so entries must stay alive and
      // unchanged until then; the 0 leaves their ownership with entries.
      zip_source_t* s =
          lib.zip_source_buffer(za, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
      if (s == nullptr) {
        lib.zip_discard(za);
        error = QStringLiteral("Недостаточно памяти для записи книги.");
        return false;
      }
      idx = lib.zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
      // On success the archive takes over s; after a failed add it still belongs to this function.
      if (idx < 0) lib.zip_source_free(s);
    }
    if (idx < 0) {
      lib.zip_discard(za);
      error = QStringLiteral("Не удалось записать часть книги %1.").arg(QString::fromStdString(e.name));
      return false;
    }
    lib.zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0);
  }
  return CloseZip(za, path, error);
}

bool ReadFile(const QString& path, QByteArray& bytes, QString& error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("Не удалось открыть файл %1.").arg(path);
    return false;
  }
  if (f.size() > kMaxTotalBytes) {
    error = QStringLiteral("Файл %1 слишком велик.").arg(path);
    return false;
  }
  bytes = f.readAll();
  return true;
}

// The name lies in the target's own folder, so the later rename does not have to cross file
// systems. For /data/Report.xlsx it looks like /data/.Report.xlsx.aBcDeF, hidden by the leading
// dot.
bool ReserveTemporary(const QString& path, QString& tmp, QString& error) {
  const QFileInfo fi(path);
  QTemporaryFile t(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
  // Without this the destructor of t would delete the file on return and give up the reserved
  // name.
  t.setAutoRemove(false);
  if (!t.open()) {
    error =
        QStringLiteral("Нет доступа на запись в папку %1.").arg(QDir::toNativeSeparators(fi.absolutePath()));
    return false;
  }
  tmp = t.fileName();
  t.close();
  return true;
}

namespace {

// A whole workbook: a readable zip holding the workbook part and a sheet.
bool LooksWhole(const QString& path, QString& error) {
  QByteArray bytes;
  if (!ReadFile(path, bytes, error)) return false;
  std::vector<ZipPart> entries;
  // Unpacking every part is itself the test: a truncated or unreadable part fails here.
  if (!ReadZip(bytes, entries, error)) return false;
  bool book = false, sheet = false;
  for (const ZipPart& e : entries) {
    book = book || e.name == "xl/workbook.xml";
    sheet = sheet || e.name.rfind("xl/worksheets/", 0) == 0;
  }
  if (!book || !sheet) {
    error = QStringLiteral("Записанная книга %1 неполна.").arg(path);
    return false;
  }
  return true;
}

// The mode a file written at `path` gets: the mode of the file it
// replaces, or that of a new file under the user's umask (never the private
// mode of the reserved temporary).
void GiveUsualMode(const QString& tmp, const QString& path) {
  struct stat old {};
  mode_t mode = 0;
  if (::stat(QFile::encodeName(path).constData(), &old) == 0) {
    // Keeps the permission bits and drops the file type: 0100640 becomes 0640.
    mode = old.st_mode & 07777;
  } else {
    // umask can be read only by setting it, so the old value is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644.
    mode = 0666 & ~mask;
  }
  (void)::chmod(QFile::encodeName(tmp).constData(), mode);
}

}  // namespace

// The check comes before the rename, so an incomplete tmp does not replace an existing file at
// path, and the mode is set first, so the file appears there with its final permissions.
bool CommitWorkbook(const QString& tmp, const QString& path, QString& error) {
  if (!LooksWhole(tmp, error)) {
    QFile::remove(tmp);
    return false;
  }
  GiveUsualMode(tmp, path);
  if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
    // Saved at once, since removing the file may overwrite errno.
    const int e = errno;
    QFile::remove(tmp);
    error = QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, SystemReason(e, path));
    return false;
  }
  return LooksWhole(path, error);
}

bool ReadZipPart(zip_t* za, const char* name, std::string& out) {
  const zip_int64_t i = lib.zip_name_locate(za, name, 0);
  if (i < 0) return false;
  zip_file_t* f = lib.zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
  if (f == nullptr) return false;
  out.clear();
  char buf[65536];
  zip_int64_t got = 0;
  while ((got = lib.zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(got));
  lib.zip_fclose(f);
  // The loop also ends on a negative count, which is a read error; out then holds only the
  // beginning of the part and must not be used.
  return got == 0;
}

// Adds the comments and their drawing to the workbook the library wrote at

}  // namespace workbook
