#include "reports/modWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>
#include <dlfcn.h>
#include <sys/stat.h>

#include "model/base/KeptWorkers.h"
#include "model/modSystemReason.h"

namespace workbook {

namespace {

// ---- the archive and workbook writers' libraries -------------------------

// libzip and libxlsxwriter are loaded on first use, not with the program:
// together with the cryptography library both bring they cost every start
// about 2 ms, and most runs make no report. (The names are those of the
// packages the setup script installs.)
constexpr char kZipLibrary[] = "libzip.so.4";
constexpr char kXlsxLibrary[] = "libxlsxwriter.so.4";

// clang-format off
#define KELVORA_ZIP_FUNCTIONS(X) \
  X(zip_close) \
  X(zip_dir_add) \
  X(zip_discard) \
  X(zip_error_fini) \
  X(zip_error_init) \
  X(zip_error_set) \
  X(zip_error_to_data) \
  X(zip_fclose) \
  X(zip_file_add) \
  X(zip_file_replace) \
  X(zip_fopen_index) \
  X(zip_fread) \
  X(zip_get_num_entries) \
  X(zip_name_locate) \
  X(zip_open) \
  X(zip_open_from_source) \
  X(zip_set_file_compression) \
  X(zip_source_buffer) \
  X(zip_source_buffer_create) \
  X(zip_source_free) \
  X(zip_source_function) \
  X(zip_source_make_command_bitmap) \
  X(zip_stat_index) \
  X(zip_stat_init) \
  X(zip_strerror)
#define KELVORA_XLSX_FUNCTIONS(X) \
  X(format_set_num_format) \
  X(lxw_strerror) \
  X(workbook_add_format) \
  X(workbook_add_worksheet) \
  X(workbook_close) \
  X(workbook_new_opt) \
  X(worksheet_set_column) \
  X(worksheet_write_blank) \
  X(worksheet_write_number) \
  X(worksheet_write_string)
// clang-format on

// The functions this file calls, under their own names.
struct Libraries {
#define KELVORA_MEMBER(name) decltype(&::name) name = nullptr;
  KELVORA_ZIP_FUNCTIONS(KELVORA_MEMBER)
  KELVORA_XLSX_FUNCTIONS(KELVORA_MEMBER)
#undef KELVORA_MEMBER
  QString failure;  // why they could not be loaded; empty once they are
};

Libraries lib;

// Loads both libraries once (the handles stay open for the process's life);
// false with the reason in `error` when one is missing or lacks a function.
bool LoadLibraries(QString& error) {
  static std::once_flag once;
  std::call_once(once, [] {
    const auto open = [](const char* name, void*& handle) {
      handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr)
        lib.failure = QStringLiteral("Не загружена библиотека %1: %2")
                          .arg(QString::fromLatin1(name), QString::fromLocal8Bit(::dlerror()));
      return handle != nullptr;
    };
    const auto find = [](void* handle, const char* library, const char* name, auto& function) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
      if (function == nullptr && lib.failure.isEmpty())
        lib.failure = QStringLiteral("В библиотеке %1 нет функции %2")
                          .arg(QString::fromLatin1(library), QString::fromLatin1(name));
    };
    void* zip = nullptr;
    void* xlsx = nullptr;
    if (!open(kZipLibrary, zip) || !open(kXlsxLibrary, xlsx)) return;
#define KELVORA_FIND_ZIP(name) find(zip, kZipLibrary, #name, lib.name);
#define KELVORA_FIND_XLSX(name) find(xlsx, kXlsxLibrary, #name, lib.name);
    KELVORA_ZIP_FUNCTIONS(KELVORA_FIND_ZIP)
    KELVORA_XLSX_FUNCTIONS(KELVORA_FIND_XLSX)
#undef KELVORA_FIND_ZIP
#undef KELVORA_FIND_XLSX
  });
  if (lib.failure.isEmpty()) return true;
  error = lib.failure;
  return false;
}

constexpr int kMaxRow = 1048576;
constexpr int kMaxCol = 16384;

bool InSheet(int row, int col) { return row >= 1 && row <= kMaxRow && col >= 1 && col <= kMaxCol; }

// ---- zip in memory -------------------------------------------------------

struct Entry {
  std::string name;
  QByteArray data;
  bool changed = false;
};

bool ReadZip(const QByteArray& bytes, std::vector<Entry>& entries, QString& error) {
  if (!LoadLibraries(error)) return false;
  zip_error_t ze;
  lib.zip_error_init(&ze);
  zip_source_t* src =
      lib.zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &ze);
  if (src == nullptr) {
    lib.zip_error_fini(&ze);
    error = QStringLiteral("Недостаточно памяти для чтения книги.");
    return false;
  }
  zip_t* za = lib.zip_open_from_source(src, ZIP_RDONLY, &ze);
  if (za == nullptr) {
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
    Entry e;
    e.name = st.name;
    if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > static_cast<zip_uint64_t>(kMaxEntryBytes)) {
      error = QStringLiteral("Часть книги слишком велика: %1").arg(QString::fromStdString(e.name));
      return false;
    }
    for (const Entry& other : entries) {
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
// the archive is dropped and `error` tells why.
bool CloseZip(zip_t* za, const QString& path, QString& error) {
  if (lib.zip_close(za) == 0) return true;
  error =
      QStringLiteral("Не удалось записать файл %1: %2").arg(path, QString::fromUtf8(lib.zip_strerror(za)));
  lib.zip_discard(za);
  return false;
}

// Writes the entries into a new zip file at `path`.
bool WriteZip(const std::vector<Entry>& entries, const QString& path, QString& error) {
  if (!LoadLibraries(error)) return false;
  int zerr = 0;
  zip_t* za = lib.zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
  if (za == nullptr) {
    error = QStringLiteral("Не удалось создать файл %1.").arg(path);
    return false;
  }
  for (const Entry& e : entries) {
    zip_int64_t idx;
    if (!e.name.empty() && e.name.back() == '/') {
      idx = lib.zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* s =
          lib.zip_source_buffer(za, e.data.constData(), static_cast<zip_uint64_t>(e.data.size()), 0);
      if (s == nullptr) {
        lib.zip_discard(za);
        error = QStringLiteral("Недостаточно памяти для записи книги.");
        return false;
      }
      idx = lib.zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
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

// A whole workbook: a readable zip holding the workbook part and a sheet.
bool LooksWhole(const QString& path, QString& error) {
  QByteArray bytes;
  if (!ReadFile(path, bytes, error)) return false;
  std::vector<Entry> entries;
  if (!ReadZip(bytes, entries, error)) return false;
  bool book = false, sheet = false;
  for (const Entry& e : entries) {
    book = book || e.name == "xl/workbook.xml";
    sheet = sheet || e.name.rfind("xl/worksheets/", 0) == 0;
  }
  if (!book || !sheet) {
    error = QStringLiteral("Записанная книга %1 неполна.").arg(path);
    return false;
  }
  return true;
}

// A unique temporary name in the folder of `path`; the file is created
// empty so that no one else takes the name.
bool ReserveTemporary(const QString& path, QString& tmp, QString& error) {
  const QFileInfo fi(path);
  QTemporaryFile t(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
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

// The mode a file written at `path` gets: the mode of the file it
// replaces, or that of a new file under the user's umask (never the private
// mode of the reserved temporary).
void GiveUsualMode(const QString& tmp, const QString& path) {
  struct stat old {};
  mode_t mode = 0;
  if (::stat(QFile::encodeName(path).constData(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  (void)::chmod(QFile::encodeName(tmp).constData(), mode);
}

// Moves the written temporary over `path` and checks the result.
bool Commit(const QString& tmp, const QString& path, QString& error) {
  if (!LooksWhole(tmp, error)) {
    QFile::remove(tmp);
    return false;
  }
  GiveUsualMode(tmp, path);
  if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
    const int e = errno;
    QFile::remove(tmp);
    error = QStringLiteral("Не удалось сохранить файл %1: %2").arg(path, SystemReason(e, path));
    return false;
  }
  return LooksWhole(path, error);
}

// ---- XML helpers ---------------------------------------------------------

const char* LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon != nullptr ? colon + 1 : name;
}

bool Is(const pugi::xml_node& n, const char* local) {
  return n.type() == pugi::node_element && std::strcmp(LocalName(n.name()), local) == 0;
}

pugi::xml_node Child(const pugi::xml_node& parent, const char* local) {
  for (pugi::xml_node c : parent.children()) {
    if (Is(c, local)) return c;
  }
  return {};
}

// An attribute by its local name (r:id and id alike).
pugi::xml_attribute AttrLocal(const pugi::xml_node& n, const char* local, bool prefixed) {
  for (pugi::xml_attribute a : n.attributes()) {
    const bool hasPrefix = std::strchr(a.name(), ':') != nullptr;
    if (hasPrefix == prefixed && std::strcmp(LocalName(a.name()), local) == 0) return a;
  }
  return {};
}

// The prefix ("x:" or "") that the elements of a part carry.
std::string PrefixOf(const pugi::xml_node& n) {
  const char* name = n.name();
  const char* colon = std::strrchr(name, ':');
  return colon != nullptr ? std::string(name, static_cast<size_t>(colon - name + 1)) : std::string();
}

bool HasDoctype(const QByteArray& data) {
  return data.contains("<!DOCTYPE") || data.contains("<!doctype") || data.contains("<!ENTITY");
}

constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

bool Parse(const Entry& e, pugi::xml_document& doc, QString& error) {
  if (HasDoctype(e.data)) {
    error = QStringLiteral("Книга содержит недопустимое объявление DOCTYPE (%1).")
                .arg(QString::fromStdString(e.name));
    return false;
  }
  const pugi::xml_parse_result r =
      doc.load_buffer(e.data.constData(), static_cast<size_t>(e.data.size()), kParse);
  if (!r) {
    error = QStringLiteral("Книга повреждена (%1: %2).")
                .arg(QString::fromStdString(e.name), QString::fromUtf8(r.description()));
    return false;
  }
  return true;
}

QByteArray Serialize(const pugi::xml_document& doc) {
  struct Writer : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override {
      out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
  } w;
  doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return w.out;
}

// Resolves a relationship target against the folder of the part that owns it.
std::string ResolveTarget(const std::string& baseDir, const std::string& target) {
  std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : baseDir + target;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string p = joined.substr(start, slash - start);
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!p.empty() && p != ".") {
      parts.push_back(p);
    }
    start = slash + 1;
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

std::string DirOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string RelsOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? part : part.substr(slash + 1);
  return dir + "_rels/" + base + ".rels";
}

std::string NumberText(double x) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

// The characters a spreadsheet shows for a value in its widest line (the
// general number form gives a number ten significant digits).
int ShownLength(const CellValue& v) {
  QString shown;
  switch (v.kind) {
    case CellValue::Kind::Text:
      shown = v.text;
      break;
    case CellValue::Kind::Long:
      shown = QString::number(v.whole);
      break;
    case CellValue::Kind::Double:
      shown = std::isfinite(v.real) ? QString::number(v.real, 'g', 10)
                                    : QString::fromStdString(NumberText(v.real));
      break;
    case CellValue::Kind::Empty:
      break;
  }
  int widest = 0;
  for (const QStringView line : QStringView(shown).split(u'\n'))
    widest = std::max(widest, static_cast<int>(line.toUcs4().size()));
  return widest;
}

// A column width (in widths of the digit 0) that holds `chars` characters of
// text: letters, capitals above all, are wider than the digit, and a little
// room keeps the text off the grid lines.
double ColumnWidthFor(int chars) { return std::min(255.0, std::ceil(chars * 1.2) + 2.0); }

// ---- cell comments ---------------------------------------------------------
//
// The comments of a new workbook are written here rather than by the
// workbook library: the library places each comment's box by adding up the
// widths of every column to its left, each width looked up through all the
// column settings, so a sheet whose comments lie thousands of columns to the
// right took seconds to save. Here the columns' left edges are added up once.

// A column's width on screen, pixels, for the default font (digit 7 px wide,
// 5 px of padding), as spreadsheet programs round it.
int ColumnPixels(double width) {
  return width < 1.0 ? static_cast<int>(width * 12.0 + 0.5) : static_cast<int>(width * 7.0 + 0.5) + 5;
}

constexpr int kDefaultColumnPixels = 64;  // width 8.43
constexpr int kRowPixels = 20;            // height 15 pt
constexpr int kNoteWidth = 128;           // a comment box, pixels
constexpr int kNoteHeight = 74;

// Where a comment's box lies: one column right of its cell and one row up
// (the sheet's edges excepted), as spreadsheet programs show it.
struct NoteBox {
  int fromCol, fromX, fromRow, fromY;
  int toCol, toX, toRow, toY;
  std::int64_t left, top;  // pixels from the sheet's top-left corner
};

// `lefts[c]` is the left edge of the 0-based column c, pixels; `pixels[c]`
// its width.
NoteBox PlaceNote(int row, int col, const std::vector<std::int64_t>& lefts, const std::vector<int>& pixels) {
  const auto width = [&](int c) {
    return c < kMaxCol ? pixels[static_cast<size_t>(c)] : kDefaultColumnPixels;
  };
  NoteBox b{};
  b.fromRow = row == 0 ? 0 : row >= kMaxRow - 3 ? row - 4 : row - 1;
  b.fromY = row == 0 ? 2 : row == kMaxRow - 1 ? 14 : row >= kMaxRow - 3 ? 16 : 10;
  b.fromCol = col >= kMaxCol - 3 ? col - 3 : col + 1;
  b.fromX = col >= kMaxCol - 3 ? 49 : 15;
  b.left = lefts[static_cast<size_t>(b.fromCol)] + b.fromX;
  b.top = static_cast<std::int64_t>(b.fromRow) * kRowPixels + b.fromY;
  while (b.fromX >= width(b.fromCol)) {
    b.fromX -= width(b.fromCol);
    ++b.fromCol;
  }
  int w = kNoteWidth + b.fromX;
  int h = kNoteHeight + b.fromY;
  b.toCol = b.fromCol;
  b.toRow = b.fromRow;
  while (w >= width(b.toCol) && b.toCol < kMaxCol) {
    w -= width(b.toCol);
    ++b.toCol;
  }
  while (h >= kRowPixels && b.toRow < kMaxRow) {
    h -= kRowPixels;
    ++b.toRow;
  }
  b.toX = w;
  b.toY = h;
  return b;
}

// Text as XML character data; control characters, which XML cannot hold,
// in the workbook's own _xHHHH_ form.
void AppendEscaped(std::string& out, const QString& text) {
  for (const char c : text.toStdString()) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          char buf[16];
          std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
}

std::string Points(std::int64_t pixels) { return NumberText(static_cast<double>(pixels) * 0.75); }

// The comments part and its drawing; `notes` in row-major order, 0-based.
struct CommentParts {
  std::string comments;
  std::string drawing;
};

CommentParts WriteCommentParts(const std::vector<std::pair<std::pair<int, int>, QString>>& notes,
                               const std::vector<int>& pixels) {
  std::vector<std::int64_t> lefts(static_cast<size_t>(kMaxCol) + 1, 0);
  for (size_t c = 0; c < static_cast<size_t>(kMaxCol); ++c) lefts[c + 1] = lefts[c] + pixels[c];

  CommentParts p;
  p.comments =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>"
      "</author></authors><commentList>";
  // Shape numbers come in blocks of 1,024 (the drawing's id map names the
  // blocks); the first sheet's begin at 1,025.
  std::string blocks;
  for (size_t i = 0; i <= notes.size() / 1024; ++i) blocks += (i ? "," : "") + std::to_string(i + 1);
  p.drawing =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap "
      "v:ext=\"edit\" data=\"" +
      blocks +
      "\"/></o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
      "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" "
      "o:connecttype=\"rect\"/></v:shapetype>";
  size_t n = 0;
  for (const auto& [at, text] : notes) {
    const auto [row, col] = at;
    p.comments += "<comment ref=\"" + (ColumnLetters(col + 1) + QString::number(row + 1)).toStdString() +
                  "\" authorId=\"0\"><text><r><rPr><sz val=\"8\"/><color indexed=\"81\"/><rFont "
                  "val=\"Tahoma\"/><family val=\"2\"/></rPr><t>";
    AppendEscaped(p.comments, text);
    p.comments += "</t></r></text></comment>";

    const NoteBox b = PlaceNote(row, col, lefts, pixels);
    ++n;
    p.drawing += "<v:shape id=\"_x0000_s" + std::to_string(1024 + n) +
                 "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:" + Points(b.left) +
                 "pt;margin-top:" + Points(b.top) + "pt;width:" + Points(kNoteWidth) +
                 "pt;height:" + Points(kNoteHeight) + "pt;z-index:" + std::to_string(n) +
                 ";visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\"><v:fill "
                 "color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/><v:path "
                 "o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\"><div "
                 "style=\"text-align:left\"></div></v:textbox><x:ClientData "
                 "ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>";
    const int anchor[] = {b.fromCol, b.fromX, b.fromRow, b.fromY, b.toCol, b.toX, b.toRow, b.toY};
    for (size_t i = 0; i < std::size(anchor); ++i) p.drawing += (i ? ", " : "") + std::to_string(anchor[i]);
    p.drawing += "</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>" + std::to_string(row) +
                 "</x:Row><x:Column>" + std::to_string(col) + "</x:Column></x:ClientData></v:shape>";
  }
  p.comments += "</commentList></comments>";
  p.drawing += "</xml>";
  return p;
}

// ---- parts deflated side by side -----------------------------------------

// A part deflated before it goes into the archive, which copies it as it
// stands: the archive's own writer would compress one part after the other
// on one thread.
struct Deflated {
  std::string bytes;       // raw deflate data
  std::uint64_t size = 0;  // the part's own length
  uLong crc = 0;           // the part's CRC-32
  std::size_t served = 0;  // what the archive has read of `bytes`
  zip_error_t error{};
};

// Each part is cut into pieces compressed apart, at the fastest level (the
// parts' XML repeats itself: a slower level packs it about as well). Every
// piece but a part's last ends on a byte boundary with a sync flush and no
// final block, so the pieces laid end to end are one deflate stream.
constexpr std::size_t kPieceBytes = std::size_t{1} << 19;

bool DeflatePiece(const char* data, std::size_t n, bool last, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // A sync flush adds an empty stored block (5 bytes) to the bound.
  out.resize(deflateBound(&z, static_cast<uLong>(n)) + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = static_cast<uInt>(n);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool ok = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return ok;
}

// The parts deflated, their pieces compressed on the usable cores.
bool DeflateParts(const std::vector<const std::string*>& parts, std::vector<Deflated>& out) {
  struct Piece {
    std::size_t part, at, n;
    bool last;
    std::string bytes;
    uLong crc = 0;
    bool ok = false;
  };
  std::vector<Piece> pieces;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::size_t size = parts[p]->size();
    const std::size_t count = std::max<std::size_t>(1, (size + kPieceBytes - 1) / kPieceBytes);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = k * kPieceBytes;
      pieces.push_back({p, at, std::min(kPieceBytes, size - at), k + 1 == count, {}, 0, false});
    }
  }
  std::atomic<std::size_t> next{0};
  InParallel(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(UsableCores()), pieces.size())),
             [&](int) {
               for (std::size_t i; (i = next++) < pieces.size();) {
                 Piece& c = pieces[i];
                 const char* data = parts[c.part]->data() + c.at;
                 c.ok = DeflatePiece(data, c.n, c.last, c.bytes);
                 c.crc = crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), c.n);
               }
             });
  out = std::vector<Deflated>(parts.size());
  for (Deflated& d : out) d.crc = crc32_z(0, nullptr, 0);
  for (const Piece& c : pieces) {
    if (!c.ok) return false;
    Deflated& d = out[c.part];
    d.bytes += c.bytes;
    d.crc = crc32_combine(d.crc, c.crc, static_cast<z_off_t>(c.n));
    d.size += c.n;
  }
  return true;
}

// The archive's source of a part deflated beforehand: it reads the part's
// compressed data and takes its method, length and CRC from the stat.
zip_int64_t ServeDeflated(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  Deflated& d = *static_cast<Deflated*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      d.served = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n =
          static_cast<std::size_t>(std::min<zip_uint64_t>(length, d.bytes.size() - d.served));
      std::memcpy(data, d.bytes.data() + d.served, n);
      d.served += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      lib.zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      st->size = d.size;
      st->comp_size = d.bytes.size();
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = static_cast<zip_uint32_t>(d.crc);
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return lib.zip_error_to_data(&d.error, data, length);
    case ZIP_SOURCE_SUPPORTS:
      return lib.zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      lib.zip_error_set(&d.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

bool ReadEntry(zip_t* za, const char* name, std::string& out) {
  const zip_int64_t i = lib.zip_name_locate(za, name, 0);
  if (i < 0) return false;
  zip_file_t* f = lib.zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
  if (f == nullptr) return false;
  out.clear();
  char buf[65536];
  zip_int64_t got = 0;
  while ((got = lib.zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(got));
  lib.zip_fclose(f);
  return got == 0;
}

// Adds the comments and their drawing to the workbook the library wrote at
// `path` (a single sheet without links of its own): the two parts, the
// sheet's links to them, its reference to the drawing, their content types.
bool AddCommentParts(const QString& path, CommentParts parts, QString& error) {
  if (!LoadLibraries(error)) return false;
  int zerr = 0;
  zip_t* za = lib.zip_open(QFile::encodeName(path).constData(), 0, &zerr);
  if (za == nullptr) {
    error = QStringLiteral("Не удалось дописать примечания в книгу %1.").arg(path);
    return false;
  }
  const char* kTypes = "[Content_Types].xml";
  const char* kSheet = "xl/worksheets/sheet1.xml";
  const char* kSheetRels = "xl/worksheets/_rels/sheet1.xml.rels";
  std::string types, sheet;
  size_t typesEnd = std::string::npos, sheetEnd = std::string::npos;
  if (ReadEntry(za, kTypes, types) && ReadEntry(za, kSheet, sheet) &&
      lib.zip_name_locate(za, kSheetRels, 0) < 0) {
    typesEnd = types.rfind("</Types>");
    sheetEnd = sheet.rfind("</worksheet>");
  }
  if (typesEnd == std::string::npos || sheetEnd == std::string::npos ||
      sheet.find("xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"") >
          sheet.find("<sheetData")) {
    lib.zip_discard(za);
    error = QStringLiteral("Книга %1 записана не так, как ожидалось: примечания не добавлены.").arg(path);
    return false;
  }
  types.insert(typesEnd,
               "<Default Extension=\"vml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/><Override "
               "PartName=\"/xl/comments1.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>");
  sheet.insert(sheetEnd, "<legacyDrawing r:id=\"rId1\"/>");
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing\" "
      "Target=\"../drawings/vmlDrawing1.vml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" "
      "Target=\"../comments1.xml\"/></Relationships>";
  const char* names[] = {kTypes, kSheet, kSheetRels, "xl/drawings/vmlDrawing1.vml", "xl/comments1.xml"};
  // The deflated parts stay alive until the archive is closed.
  std::vector<Deflated> deflated;
  if (!DeflateParts({&types, &sheet, &rels, &parts.drawing, &parts.comments}, deflated)) {
    lib.zip_discard(za);
    error = QStringLiteral("Недостаточно памяти для записи книги.");
    return false;
  }
  for (std::size_t i = 0; i < deflated.size(); ++i) {
    const char* name = names[i];
    zip_source_t* src = lib.zip_source_function(za, ServeDeflated, &deflated[i]);
    zip_int64_t index = lib.zip_name_locate(za, name, 0);
    const bool ok = src != nullptr &&
                    (index >= 0 ? lib.zip_file_replace(za, static_cast<zip_uint64_t>(index), src, 0) == 0
                                : (index = lib.zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8)) >= 0);
    if (!ok) {
      if (src != nullptr) lib.zip_source_free(src);
      lib.zip_discard(za);
      error = QStringLiteral("Недостаточно памяти для записи книги.");
      return false;
    }
  }
  return CloseZip(za, path, error);
}

}  // namespace

// ---- addresses ----------------------------------------------------------

QString ColumnLetters(int col) {
  QString s;
  while (col > 0) {
    const int r = (col - 1) % 26;
    s.prepend(QChar('A' + r));
    col = (col - 1) / 26;
  }
  return s;
}

QString AbsoluteAddress(int row, int col) {
  return QStringLiteral("$") + ColumnLetters(col) + QStringLiteral("$") + QString::number(row);
}

std::optional<std::pair<int, int>> ParseAddress(const QString& ref) {
  int i = 0;
  const int n = static_cast<int>(ref.size());
  if (i < n && ref[i] == '$') ++i;
  int col = 0, letters = 0;
  while (i < n && ref[i] >= 'A' && ref[i] <= 'Z' && letters < 3) {
    col = col * 26 + (ref[i].unicode() - 'A' + 1);
    ++i;
    ++letters;
  }
  if (letters == 0) return std::nullopt;
  if (i < n && ref[i] == '$') ++i;
  int row = 0, digits = 0;
  while (i < n && ref[i].isDigit() && digits < 8) {
    row = row * 10 + ref[i].digitValue();
    ++i;
    ++digits;
  }
  if (digits == 0 || i != n || !InSheet(row, col)) return std::nullopt;
  return std::make_pair(row, col);
}

// ---- new workbook ---------------------------------------------------------

void NewWorkbook::Set(int row, int col, const CellValue& value) {
  Cell& c = cells_[{row, col}];
  c.value = value;
  c.hasValue = true;
}

void NewWorkbook::SetComment(int row, int col, const QString& text) {
  Cell& c = cells_[{row, col}];
  c.comment = text;
  c.hasComment = true;
}

bool NewWorkbook::SaveAs(const QString& path, QString& error) const {
  for (const auto& [at, cell] : cells_) {
    if (!InSheet(at.first, at.second)) {
      error = QStringLiteral("Ячейка (%1, %2) вне листа.").arg(at.first).arg(at.second);
      return false;
    }
  }
  if (!LoadLibraries(error)) return false;
  QString tmp;
  if (!ReserveTemporary(path, tmp, error)) return false;

  lxw_workbook_options options{};
  lxw_workbook* wb = lib.workbook_new_opt(QFile::encodeName(tmp).constData(), &options);
  if (wb == nullptr) {
    QFile::remove(tmp);
    error = QStringLiteral("Недостаточно памяти для книги.");
    return false;
  }
  lxw_worksheet* ws = lib.workbook_add_worksheet(wb, "Лист1");
  lxw_format* text = lib.workbook_add_format(wb);
  lib.format_set_num_format(text, "@");

  // Each column as wide as its longest text, so no text is cut by its
  // neighbour; columns of short texts keep the usual width.
  std::map<int, int> widest;
  for (const auto& [at, cell] : cells_) {
    if (cell.hasValue) widest[at.second] = std::max(widest[at.second], ShownLength(cell.value));
  }
  constexpr double kDefaultWidth = 8.43;

  lxw_error failed = LXW_NO_ERROR;
  std::vector<int> pixels(static_cast<size_t>(kMaxCol), kDefaultColumnPixels);
  for (const auto& [col, chars] : widest) {
    const double width = ColumnWidthFor(chars);
    if (width <= kDefaultWidth) continue;
    const auto c = static_cast<lxw_col_t>(col - 1);
    const lxw_error e = lib.worksheet_set_column(ws, c, c, width, nullptr);
    if (e != LXW_NO_ERROR && failed == LXW_NO_ERROR) failed = e;
    pixels[c] = ColumnPixels(width);
  }
  std::vector<std::pair<std::pair<int, int>, QString>> notes;
  for (const auto& [at, cell] : cells_) {
    const auto r = static_cast<lxw_row_t>(at.first - 1);
    const auto c = static_cast<lxw_col_t>(at.second - 1);
    lxw_error e = LXW_NO_ERROR;
    if (cell.hasValue) {
      const CellValue& v = cell.value;
      switch (v.kind) {
        case CellValue::Kind::Text:
          e = lib.worksheet_write_string(ws, r, c, v.text.toUtf8().constData(), text);
          break;
        case CellValue::Kind::Long:
          e = lib.worksheet_write_number(ws, r, c, static_cast<double>(v.whole), text);
          break;
        case CellValue::Kind::Double:
          e = std::isfinite(v.real) ? lib.worksheet_write_number(ws, r, c, v.real, text)
                                    : lib.worksheet_write_string(ws, r, c, NumberText(v.real).c_str(), text);
          break;
        case CellValue::Kind::Empty:
          e = lib.worksheet_write_blank(ws, r, c, text);
          break;
      }
    }
    if (cell.hasComment) notes.push_back({{at.first - 1, at.second - 1}, cell.comment});
    if (e != LXW_NO_ERROR && failed == LXW_NO_ERROR) failed = e;
  }
  const lxw_error closed = lib.workbook_close(wb);
  if (failed == LXW_NO_ERROR) failed = closed;
  if (failed != LXW_NO_ERROR) {
    QFile::remove(tmp);
    error = QStringLiteral("Не удалось записать книгу %1: %2")
                .arg(path, QString::fromUtf8(lib.lxw_strerror(failed)));
    return false;
  }
  if (!notes.empty() && !AddCommentParts(tmp, WriteCommentParts(notes, pixels), error)) {
    QFile::remove(tmp);
    return false;
  }
  return Commit(tmp, path, error);
}

// ---- template -------------------------------------------------------------

struct TemplateWorkbook::Impl {
  std::vector<Entry> entries;
  QString sourcePath;
  QString sheetName;
  std::string sheetPart;
  std::string sheetId;
  pugi::xml_document sheet;
  bool sheetChanged = false;
  // Comment lines by cell, in row-major order.
  std::map<std::pair<int, int>, QStringList> comments;

  Entry* Find(const std::string& name) {
    for (Entry& e : entries) {
      if (e.name == name) return &e;
    }
    return nullptr;
  }

  bool Load(const QByteArray& bytes, QString& error);
  bool DropFromCalcChain(const std::string& ref, QString& error);
  void RemovePart(const std::string& part);
};

TemplateWorkbook::TemplateWorkbook() : d(std::make_unique<Impl>()) {}
TemplateWorkbook::~TemplateWorkbook() = default;

bool TemplateWorkbook::Open(const QString& path, QString& error) {
  QByteArray bytes;
  if (!ReadFile(path, bytes, error)) return false;
  if (!OpenBytes(bytes, error)) return false;
  d->sourcePath = QFileInfo(path).absoluteFilePath();
  return true;
}

bool TemplateWorkbook::OpenBytes(const QByteArray& bytes, QString& error) {
  d = std::make_unique<Impl>();
  if (d->Load(bytes, error)) return true;
  d = std::make_unique<Impl>();
  return false;
}

bool TemplateWorkbook::Impl::Load(const QByteArray& bytes, QString& error) {
  if (!ReadZip(bytes, entries, error)) return false;
  const Entry* book = Find("xl/workbook.xml");
  if (book == nullptr) {
    error = QStringLiteral("Файл не является книгой .xlsx.");
    return false;
  }
  pugi::xml_document bookDoc;
  if (!Parse(*book, bookDoc, error)) return false;
  const pugi::xml_node root = bookDoc.document_element();
  int active = 0;
  if (pugi::xml_node view = Child(Child(root, "bookViews"), "workbookView")) {
    active = view.attribute("activeTab").as_int(0);
  }
  pugi::xml_node chosen;
  int index = 0;
  pugi::xml_node first;
  for (pugi::xml_node s : Child(root, "sheets").children()) {
    if (!Is(s, "sheet")) continue;
    if (!first) first = s;
    if (index++ == active) chosen = s;
  }
  if (!chosen) chosen = first;
  if (!chosen) {
    error = QStringLiteral("В книге нет листов.");
    return false;
  }
  sheetName = QString::fromUtf8(chosen.attribute("name").as_string());
  sheetId = chosen.attribute("sheetId").as_string();
  const std::string rid = AttrLocal(chosen, "id", true).as_string();

  const Entry* bookRels = Find("xl/_rels/workbook.xml.rels");
  pugi::xml_document relsDoc;
  if (bookRels == nullptr || !Parse(*bookRels, relsDoc, error)) {
    if (error.isEmpty()) error = QStringLiteral("Книга повреждена (нет связей книги).");
    return false;
  }
  for (pugi::xml_node r : relsDoc.document_element().children()) {
    if (Is(r, "Relationship") && rid == r.attribute("Id").as_string()) {
      sheetPart = ResolveTarget("xl/", r.attribute("Target").as_string());
    }
  }
  Entry* sheetEntry = sheetPart.empty() ? nullptr : Find(sheetPart);
  if (sheetEntry == nullptr) {
    error = QStringLiteral("Книга повреждена (нет листа «%1»).").arg(sheetName);
    return false;
  }
  if (!Parse(*sheetEntry, sheet, error)) return false;
  if (!Child(sheet.document_element(), "sheetData")) {
    error = QStringLiteral("Книга повреждена (лист «%1» без данных).").arg(sheetName);
    return false;
  }

  // The sheet's comments (none is fine).
  const Entry* sheetRels = Find(RelsOf(sheetPart));
  if (sheetRels == nullptr) return true;
  pugi::xml_document sr;
  if (!Parse(*sheetRels, sr, error)) return false;
  std::string commentsPart;
  for (pugi::xml_node r : sr.document_element().children()) {
    const std::string type = r.attribute("Type").as_string();
    if (Is(r, "Relationship") && type.size() >= 9 && type.compare(type.size() - 9, 9, "/comments") == 0) {
      commentsPart = ResolveTarget(DirOf(sheetPart), r.attribute("Target").as_string());
    }
  }
  const Entry* commentsEntry = commentsPart.empty() ? nullptr : Find(commentsPart);
  if (commentsEntry == nullptr) return true;
  pugi::xml_document cd;
  if (!Parse(*commentsEntry, cd, error)) return false;
  for (pugi::xml_node c : Child(cd.document_element(), "commentList").children()) {
    if (!Is(c, "comment")) continue;
    const auto at = ParseAddress(QString::fromUtf8(c.attribute("ref").as_string()));
    if (!at) continue;
    std::string text;
    // The runs' text in order; phonetic runs are not part of what shows.
    struct Walker : pugi::xml_tree_walker {
      std::string* out;
      bool for_each(pugi::xml_node& n) override {
        if (Is(n, "t")) {
          for (pugi::xml_node p = n.parent(); p; p = p.parent()) {
            if (Is(p, "rPh")) return true;
          }
          *out += n.child_value();
        }
        return true;
      }
    } walker;
    walker.out = &text;
    Child(c, "text").traverse(walker);
    QStringList lines = QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    comments[*at] = lines;
  }
  return true;
}

QString TemplateWorkbook::ActiveSheetName() const { return d->sheetName; }

std::optional<std::pair<int, int>> TemplateWorkbook::Find(const QString& tag) const {
  for (const auto& [at, lines] : d->comments) {
    for (const QString& line : lines) {
      if (line.trimmed() == tag) return at;
    }
  }
  return std::nullopt;
}

void TemplateWorkbook::Impl::RemovePart(const std::string& part) {
  std::erase_if(entries, [&](const Entry& e) { return e.name == part; });
  const std::string partName = "/" + part;
  if (Entry* ct = Find("[Content_Types].xml")) {
    pugi::xml_document doc;
    QString ignored;
    if (Parse(*ct, doc, ignored)) {
      for (pugi::xml_node o : doc.document_element().children()) {
        if (Is(o, "Override") && partName == o.attribute("PartName").as_string()) {
          doc.document_element().remove_child(o);
          ct->data = Serialize(doc);
          ct->changed = true;
          break;
        }
      }
    }
  }
  if (Entry* rels = Find("xl/_rels/workbook.xml.rels")) {
    pugi::xml_document doc;
    QString ignored;
    if (Parse(*rels, doc, ignored)) {
      for (pugi::xml_node r : doc.document_element().children()) {
        if (Is(r, "Relationship") && ResolveTarget("xl/", r.attribute("Target").as_string()) == part) {
          doc.document_element().remove_child(r);
          rels->data = Serialize(doc);
          rels->changed = true;
          break;
        }
      }
    }
  }
}

bool TemplateWorkbook::Impl::DropFromCalcChain(const std::string& ref, QString& error) {
  Entry* chain = Find("xl/calcChain.xml");
  if (chain == nullptr) return true;
  pugi::xml_document doc;
  if (!Parse(*chain, doc, error)) return false;
  pugi::xml_node root = doc.document_element();
  // An entry without a sheet index belongs to the sheet of the entry before.
  std::string current;
  std::vector<pugi::xml_node> drop;
  int left = 0;
  for (pugi::xml_node c : root.children()) {
    if (!Is(c, "c")) continue;
    if (c.attribute("i")) current = c.attribute("i").as_string();
    if (current == sheetId && ref == c.attribute("r").as_string()) {
      drop.push_back(c);
    } else {
      ++left;
    }
  }
  if (drop.empty()) return true;
  if (left == 0) {
    RemovePart("xl/calcChain.xml");
    return true;
  }
  for (pugi::xml_node c : drop) {
    // The next entry may have relied on this one's sheet index.
    pugi::xml_node next = c.next_sibling();
    while (next && !Is(next, "c")) next = next.next_sibling();
    if (c.attribute("i") && next && !next.attribute("i")) {
      next.append_attribute("i") = c.attribute("i").value();
    }
    root.remove_child(c);
  }
  chain->data = Serialize(doc);
  chain->changed = true;
  return true;
}

bool TemplateWorkbook::Set(int row, int col, const CellValue& value, QString& error) {
  if (d->sheetPart.empty()) {
    error = QStringLiteral("Шаблон не открыт.");
    return false;
  }
  if (!InSheet(row, col)) {
    error = QStringLiteral("Ячейка (%1, %2) вне листа.").arg(row).arg(col);
    return false;
  }
  pugi::xml_node root = d->sheet.document_element();
  pugi::xml_node data = Child(root, "sheetData");
  const std::string prefix = PrefixOf(data);
  const std::string ref = (ColumnLetters(col) + QString::number(row)).toStdString();

  // The row: rows without a number follow the one before.
  pugi::xml_node rowNode;
  pugi::xml_node rowBefore;
  int rowNumber = 0;
  for (pugi::xml_node r : data.children()) {
    if (!Is(r, "row")) continue;
    rowNumber = r.attribute("r") ? r.attribute("r").as_int() : rowNumber + 1;
    if (rowNumber == row) {
      rowNode = r;
      break;
    }
    if (rowNumber > row) {
      rowBefore = r;
      break;
    }
  }
  if (!rowNode) {
    rowNode = rowBefore ? data.insert_child_before((prefix + "row").c_str(), rowBefore)
                        : data.append_child((prefix + "row").c_str());
    rowNode.append_attribute("r") = row;
  }

  pugi::xml_node cell;
  pugi::xml_node cellBefore;
  int colNumber = 0;
  for (pugi::xml_node c : rowNode.children()) {
    if (!Is(c, "c")) continue;
    const auto at = ParseAddress(QString::fromUtf8(c.attribute("r").as_string()));
    colNumber = at ? at->second : colNumber + 1;
    if (colNumber == col) {
      cell = c;
      break;
    }
    if (colNumber > col) {
      cellBefore = c;
      break;
    }
  }
  if (!cell) {
    cell = cellBefore ? rowNode.insert_child_before((prefix + "c").c_str(), cellBefore)
                      : rowNode.append_child((prefix + "c").c_str());
    cell.append_attribute("r") = ref.c_str();
    // The row's span hint no longer covers it; it is optional.
    rowNode.remove_attribute("spans");
  }

  bool hadFormula = false;
  for (pugi::xml_node c = cell.first_child(); c;) {
    pugi::xml_node next = c.next_sibling();
    if (Is(c, "f") || Is(c, "v") || Is(c, "is")) {
      hadFormula = hadFormula || Is(c, "f");
      cell.remove_child(c);
    }
    c = next;
  }
  cell.remove_attribute("t");
  pugi::xml_node ext = Child(cell, "extLst");
  auto add = [&](const char* local) {
    const std::string name = prefix + local;
    return ext ? cell.insert_child_before(name.c_str(), ext) : cell.append_child(name.c_str());
  };
  switch (value.kind) {
    case CellValue::Kind::Text: {
      cell.append_attribute("t") = "inlineStr";
      pugi::xml_node t = add("is").append_child((prefix + "t").c_str());
      t.append_attribute("xml:space") = "preserve";
      t.append_child(pugi::node_pcdata).set_value(value.text.toUtf8().constData());
      break;
    }
    case CellValue::Kind::Long:
      add("v").append_child(pugi::node_pcdata).set_value(std::to_string(value.whole).c_str());
      break;
    case CellValue::Kind::Double:
      if (std::isfinite(value.real)) {
        add("v").append_child(pugi::node_pcdata).set_value(NumberText(value.real).c_str());
      } else {
        cell.append_attribute("t") = "inlineStr";
        add("is")
            .append_child((prefix + "t").c_str())
            .append_child(pugi::node_pcdata)
            .set_value(NumberText(value.real).c_str());
      }
      break;
    case CellValue::Kind::Empty:
      break;
  }
  d->sheetChanged = true;
  if (hadFormula && !d->DropFromCalcChain(ref, error)) return false;
  return true;
}

bool TemplateWorkbook::SaveBytes(QByteArray& out, QString& error) const {
  QString tmp;
  QTemporaryFile t(QDir::tempPath() + QStringLiteral("/kelvora-workbook-XXXXXX.xlsx"));
  if (!t.open()) {
    error = QStringLiteral("Нет доступа к временной папке.");
    return false;
  }
  tmp = t.fileName();
  t.close();
  if (!SaveAs(tmp, error)) return false;
  return ReadFile(tmp, out, error);
}

bool TemplateWorkbook::SaveAs(const QString& path, QString& error) const {
  if (d->sheetPart.empty()) {
    error = QStringLiteral("Шаблон не открыт.");
    return false;
  }
  const QFileInfo target(path);
  if (!d->sourcePath.isEmpty() &&
      (target.absoluteFilePath() == d->sourcePath ||
       (target.exists() && target.canonicalFilePath() == QFileInfo(d->sourcePath).canonicalFilePath()))) {
    error = QStringLiteral("Шаблон не может быть перезаписан отчетом.");
    return false;
  }
  std::vector<Entry> entries = d->entries;
  if (d->sheetChanged) {
    for (Entry& e : entries) {
      if (e.name == d->sheetPart) e.data = Serialize(d->sheet);
    }
  }
  QString tmp;
  if (!ReserveTemporary(path, tmp, error)) return false;
  if (!WriteZip(entries, tmp, error)) {
    QFile::remove(tmp);
    return false;
  }
  return Commit(tmp, path, error);
}

}  // namespace workbook
