#include "core/modStart.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLockFile>
#include <QPointer>
#include <QThread>
#include <QTranslator>
#include <QWidget>
#include <array>
#include <clocale>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <unistd.h>

#include "model/base/KeptWorkers.h"
#include "model/base/modClock.h"
#include "core/FrontRequests.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "compute/modLibrary.h"
#include "model/modLog.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "core/modHost.h"

// ---- File version -----------------------------------------------------------------
//
// The version lives in the ELF section ".kelvora_version" of the library
// file: four 16-bit little-endian words, major, minor, revision, build. The
// file is read field by field with every offset checked against its size,
// so a truncated or foreign file simply has no version.

namespace {

constexpr char kVersionSection[] = ".kelvora_version";
constexpr std::uint32_t kShtNobits = 8;
constexpr std::uint16_t kShnXindex = 0xffff;
// Limits against hostile files: far above any real library.
constexpr std::uint64_t kMaxSections = 1u << 20;
constexpr std::uint64_t kMaxNameTable = 16u << 20;

class ElfReader {
 public:
  explicit ElfReader(QFile& f) : f_(f), size_(static_cast<std::uint64_t>(f.size())) {}

  bool Read(std::uint64_t offset, std::uint64_t length, QByteArray& out) {
    if (offset > size_ || length > size_ - offset) return false;
    if (!f_.seek(static_cast<qint64>(offset))) return false;
    out = f_.read(static_cast<qint64>(length));
    return static_cast<std::uint64_t>(out.size()) == length;
  }
  std::uint64_t size() const { return size_; }

 private:
  QFile& f_;
  std::uint64_t size_;
};

std::uint64_t LeField(const QByteArray& b, int offset, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[offset + i]);
  return v;
}

struct SectionHeader {
  std::uint32_t name = 0;
  std::uint32_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t link = 0;
};

SectionHeader ParseSection(const QByteArray& b, int at, bool is64) {
  SectionHeader s;
  s.name = static_cast<std::uint32_t>(LeField(b, at + 0, 4));
  s.type = static_cast<std::uint32_t>(LeField(b, at + 4, 4));
  if (is64) {
    s.offset = LeField(b, at + 24, 8);
    s.size = LeField(b, at + 32, 8);
    s.link = static_cast<std::uint32_t>(LeField(b, at + 40, 4));
  } else {
    s.offset = LeField(b, at + 16, 4);
    s.size = LeField(b, at + 20, 4);
    s.link = static_cast<std::uint32_t>(LeField(b, at + 24, 4));
  }
  return s;
}

std::optional<std::array<std::uint16_t, 4>> ReadVersionSection(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  ElfReader r(f);

  QByteArray ident;
  if (!r.Read(0, 16, ident)) return std::nullopt;
  if (ident[0] != '\x7f' || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') return std::nullopt;
  const int cls = ident[4];
  if (cls != 1 && cls != 2) return std::nullopt;
  if (ident[5] != 1) return std::nullopt;  // little-endian files only
  const bool is64 = cls == 2;

  QByteArray eh;
  if (!r.Read(0, is64 ? 64 : 52, eh)) return std::nullopt;
  const std::uint64_t shoff = is64 ? LeField(eh, 0x28, 8) : LeField(eh, 0x20, 4);
  const std::uint64_t shentsize = LeField(eh, is64 ? 0x3A : 0x2E, 2);
  std::uint64_t shnum = LeField(eh, is64 ? 0x3C : 0x30, 2);
  std::uint64_t shstrndx = LeField(eh, is64 ? 0x3E : 0x32, 2);
  const std::uint64_t minEntry = is64 ? 64 : 40;
  if (shoff == 0 || shentsize < minEntry) return std::nullopt;

  // Extended numbering: the real counts sit in section header 0.
  if (shnum == 0 || shstrndx == kShnXindex) {
    QByteArray first;
    if (!r.Read(shoff, minEntry, first)) return std::nullopt;
    const SectionHeader s0 = ParseSection(first, 0, is64);
    if (shnum == 0) shnum = s0.size;
    if (shstrndx == kShnXindex) shstrndx = s0.link;
  }
  if (shnum == 0 || shnum > kMaxSections || shstrndx >= shnum) return std::nullopt;
  if (shnum > r.size() / shentsize) return std::nullopt;

  QByteArray table;
  if (!r.Read(shoff, shnum * shentsize, table)) return std::nullopt;
  auto section = [&](std::uint64_t i) { return ParseSection(table, static_cast<int>(i * shentsize), is64); };

  const SectionHeader names = section(shstrndx);
  if (names.type == kShtNobits || names.size == 0 || names.size > kMaxNameTable) return std::nullopt;
  QByteArray nameTable;
  if (!r.Read(names.offset, names.size, nameTable)) return std::nullopt;

  const QByteArray wanted(kVersionSection, sizeof(kVersionSection));  // with its terminating zero
  for (std::uint64_t i = 1; i < shnum; ++i) {
    const SectionHeader s = section(i);
    if (s.name >= static_cast<std::uint64_t>(nameTable.size())) continue;
    if (nameTable.mid(s.name, wanted.size()) != wanted) continue;
    if (s.type == kShtNobits || s.size < 8) return std::nullopt;
    QByteArray words;
    if (!r.Read(s.offset, 8, words)) return std::nullopt;
    std::array<std::uint16_t, 4> v{};
    for (int k = 0; k < 4; ++k)
      v[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(LeField(words, 2 * k, 2));
    return v;
  }
  return std::nullopt;
}

}  // namespace

bool LoadQtTranslations() {
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  auto translator = std::make_unique<QTranslator>(app);
  if (!translator->load(QStringLiteral("qt_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  (void)translator.release();  // the application owns it
  return true;
}

void UseCNumericConvention() { std::setlocale(LC_NUMERIC, "C"); }

QByteArray ChoosePlatform(const QByteArray& waylandDisplay, const QByteArray& display,
                          const QByteArray& qpaPlatform) {
  if (!qpaPlatform.isEmpty() || waylandDisplay.isEmpty() || display.isEmpty()) return QByteArray();
  return QByteArrayLiteral("xcb");
}

void PreferX11UnderWayland() {
  const QByteArray platform =
      ChoosePlatform(qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM"));
  if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
}

QString GetFileVersion(const QString& fileName) {
  if (fileName.trimmed().isEmpty()) return QString();
  QString path = LibraryFileName(fileName);
  if (!path.contains(QLatin1Char('/'))) path = QDir(LibraryDir()).filePath(path);
  if (!QFileInfo(path).isFile()) return QString();
  const auto v = ReadVersionSection(path);
  if (!v) return QString();
  QStringList parts;
  for (std::uint16_t w : *v) parts << QString::number(static_cast<std::int16_t>(w));
  return parts.join(QLatin1Char('.'));
}

void CheckLibraryVersions() {
  struct Check {
    QString path;
    const char* required;
  };
  const Check checks[] = {
      {KelvoraLibraryPath(), kRequiredLibraryVersion},
      {DriverLibraryPath(), kRequiredDriverVersion},
  };
  for (const Check& c : checks) {
    // The texts name the file as it lies here and the folder it must be in.
    const QFileInfo file(c.path);
    const QString name = file.fileName();
    const QString required = QString::fromLatin1(c.required);
    const QString v = GetFileVersion(c.path);
    if (v.isEmpty()) {
      MsgBox(QStringLiteral("Невозможно найти файл ") + name + QStringLiteral("\r\n") +
                 QStringLiteral("Данный файл должен находится в папке программы ") +
                 QDir::toNativeSeparators(file.absolutePath()) + QStringLiteral(" и иметь версию ") +
                 required,
             vbCritical, QStringLiteral("Ошибка"));
    } else if (v != required) {
      MsgBox(QStringLiteral("Несовместимая версия библиотеки ") + name + QStringLiteral("\r\n") +
                 QStringLiteral("Текущая версия ") + v + QStringLiteral("\r\n") +
                 QStringLiteral("Необходимая версия ") + required,
             vbExclamation, MessageText(5));
    }
  }
}

void TellLibraryFailuresInBoxes() {
  SetLibraryFailureReporter([](const QString& text) { MsgBox(text, vbCritical, QStringLiteral("Ошибка")); });
}

void StartProgram() {
  // The system's fonts are gathered on a worker (a few milliseconds) while
  // the settings, the tables and the main window's menus are made; the
  // first text laid out waits for them if it comes first.
  (void)OnKeptWorker([] { (void)QFontDatabase::families(); });
  // So are the main window's pictures, which wait for the fonts first.
  Host().DrawMainPicturesAhead();
  // A settings file that cannot be written is told once, when it first fails.
  SetSettingsFailureReporter(
      [](const QString& message) { MsgBox(message, vbCritical, QStringLiteral("Ошибка")); });
  LoadLanguage();
  SolidBlockCurrent = 1;
  LogProgramOn();
  InitTables();
  Host().LoadMain();
}

// ---- Command line -------------------------------------------------------------------

QString CommandLineText(const QStringList& arguments) {
  return arguments.mid(1).join(QLatin1Char(' ')).trimmed();
}

QString CommandLineFilePath(const QString& commandLine) {
  QString s = commandLine.trimmed();
  if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
    s = s.mid(1, s.size() - 2);
  return s;
}

// ---- Single instance ----------------------------------------------------------------

namespace {

struct InstanceState {
  std::unique_ptr<QLockFile> lock;
  std::unique_ptr<FrontRequestListener> server;
  std::function<void()> handler;
};

InstanceState& Instance() {
  static InstanceState s;
  return s;
}

QString InstanceKey() { return SingleInstanceServerName(SettingsFilePath()); }

void (*gStartWindowRaise)() = nullptr;

void DefaultActivation() {
  if (Host().Window()) {
    Host().BringToFront();
    return;
  }
  if (gStartWindowRaise != nullptr) gStartWindowRaise();
}

void Activate() {
  const auto& h = Instance().handler;
  if (h)
    h();
  else
    DefaultActivation();
}

// The socket of the front requests: in the temporary folder, named by the
// key.
QString RequestPath(const QString& key) { return QDir(QDir::tempPath()).filePath(key); }

void Listen(const QString& key) {
  // We hold the lock, so a socket file left behind by a copy that died is
  // stale and goes. Without a socket the program runs on without the front
  // request.
  Instance().server = FrontRequestListener::Listen(RequestPath(key), [] { Activate(); });
}

// Asks the running copy to come to the front; bounded waits, since a copy
// that has just taken the lock may not listen yet and a hung one never will.
void RequestFront(const QString& key) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (SendFrontRequest(RequestPath(key), 300)) return;
    QThread::msleep(100);
  }
}

}  // namespace

// One name per user and settings file: copies that share a settings file
// are one program.
QString SingleInstanceServerName(const QString& settingsFilePath) {
  const QString settings = QFileInfo(settingsFilePath).absoluteFilePath();
  QCryptographicHash h(QCryptographicHash::Sha1);
  h.addData(QByteArray::number(static_cast<qulonglong>(getuid())));
  h.addData(QByteArrayLiteral("|"));
  h.addData(settings.toUtf8());
  return QStringLiteral("kelvora-") + QString::fromLatin1(h.result().toHex().left(16));
}

void LogHandedOverPathDropped(const QString& why, const QString& path) {
  WriteLog(LogStamp(Now()) + QStringLiteral(", Handed-over file ignored (") + why + QStringLiteral("): ") +
           path);
}

namespace {

std::function<void()>& HandOverWaitObserver() {
  static std::function<void()> observer;
  return observer;
}

}  // namespace

void SetHandOverWaitObserver(std::function<void()> observer) { HandOverWaitObserver() = std::move(observer); }

QString HandOverFile(const QString& commandLine) {
  const QString path = CommandLineFilePath(commandLine);
  if (path.isEmpty()) return QString();
  // Relative to the folder the second copy was started in, which the
  // running copy does not know.
  const QFileInfo fi(QDir::current(), path);
  if (!fi.exists() || !fi.isFile()) return QString();
  const QString absolute = fi.absoluteFilePath();
  // A path another copy handed over just before is not written over while
  // the running copy has still to take it (it does at every tick of its
  // once-a-second look, busy or not); one it never takes is told in the log.
  const QString section = QStringLiteral("Config"), key = QStringLiteral("PathFileToOpen");
  QElapsedTimer waited;
  waited.start();
  for (QString earlier = GetSetting(section, key); !earlier.isEmpty() && earlier != absolute;
       earlier = GetSetting(section, key)) {
    if (waited.elapsed() >= kHandOverWaitMs) {
      LogHandedOverPathDropped(QStringLiteral("replaced by a later one before it was taken"), earlier);
      break;
    }
    if (HandOverWaitObserver()) HandOverWaitObserver()();
    QThread::msleep(50);
  }
  SaveSetting(section, key, absolute);
  FlushSettings();
  return absolute;
}

bool HandOverToRunningCopy(const QStringList& arguments) {
  InstanceState& st = Instance();
  if (st.lock) return false;  // this process is the running copy already

  const QString key = InstanceKey();
  auto lock = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(key + QStringLiteral(".lock")));
  // Never stale by age: only a lock whose owner has died is taken over.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) {
    st.lock = std::move(lock);
    Listen(key);
    return false;
  }
  if (lock->error() != QLockFile::LockFailedError) {
    // No lock can be taken here at all (temporary folder not writable):
    // run without the single-instance guard rather than not at all.
    return false;
  }

  // Second copy: the running copy comes to the front, then gets the file.
  RequestFront(key);
  HandOverFile(CommandLineText(arguments));
  return true;
}

void SetActivationHandler(std::function<void()> handler) { Instance().handler = std::move(handler); }

void SetStartWindowRaise(void (*raise)()) { gStartWindowRaise = raise; }

void ReleaseSingleInstance() {
  InstanceState& st = Instance();
  st.server.reset();
  if (st.lock) st.lock->unlock();
  st.lock.reset();
}
