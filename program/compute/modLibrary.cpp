/*
 * Locates the folder of the two shared objects, opens them with dlopen and resolves exports by
 * name with dlsym. A single static state holds the handles, the error text, the addresses found
 * and the names already reported. KelvoraExportAddress goes through KelvoraLibraryLoaded, so the
 * first lookup also triggers the load. The reporter and the observer are kept outside that state
 * and survive ForgetKelvoraLibrary; a load failure reaches the user only if the reporter was set
 * beforehand.
 */
#include "compute/modLibrary.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <set>
#include <string>

namespace {

struct LibraryState {
  bool tried = false;
  void* driver = nullptr;  // kept open so the library's dependency resolves to it
  void* library = nullptr;
  QString error;
  std::map<std::string, void*> exports;
  std::set<std::string> reportedMissing;
};

LibraryState& LoadedLibrary() {
  static LibraryState s;
  return s;
}

LibraryFailureReporter& Reporter() {
  static LibraryFailureReporter reporter;
  return reporter;
}

void Report(const QString& text) {
  if (Reporter()) Reporter()(text);
}

ExportObserver& Observer() {
  static ExportObserver o;
  return o;
}

QString LastDlError() {
  const char* e = dlerror();
  return e ? QString::fromLocal8Bit(e) : QString();
}

}  // namespace

QString LibraryDir() {
  // An empty variable counts as unset. The current directory serves only while no application
  // object exists, since applicationDirPath needs one.
  const QByteArray env = qgetenv("KELVORA_LIB_DIR");
  if (!env.isEmpty()) return QDir(QString::fromLocal8Bit(env)).absolutePath();
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QDir::currentPath();
}

QString KelvoraLibraryPath() { return QDir(LibraryDir()).filePath(QStringLiteral("libKelvora.so")); }

QString DriverLibraryPath() { return QDir(LibraryDir()).filePath(QStringLiteral("libLusbapi.so")); }

QString LibraryFileName(const QString& name) {
  // A name with a slash is a path and stays as it is. Case is ignored: "KELVORA.DLL" loses its
  // 4-character suffix and matches "Kelvora".
  if (name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive) && !name.contains(QLatin1Char('/'))) {
    const QString base = name.left(name.size() - 4);
    if (base.compare(QStringLiteral("Kelvora"), Qt::CaseInsensitive) == 0)
      return QStringLiteral("libKelvora.so");
    if (base.compare(QStringLiteral("Lusbapi"), Qt::CaseInsensitive) == 0)
      return QStringLiteral("libLusbapi.so");
  }
  return name;
}

bool KelvoraLibraryLoaded() {
  LibraryState& s = LoadedLibrary();
  if (s.tried) return s.library != nullptr;
  // Set before the attempt, so a failure is remembered too and is neither retried nor reported
  // again.
  s.tried = true;

  // The driver first, by absolute path: the library names it as a
  // dependency, and the dynamic loader then reuses the copy already loaded
  // instead of searching for one.
  const QString driverPath = DriverLibraryPath();
  if (QFileInfo(driverPath).isFile())
    s.driver = dlopen(QFile::encodeName(driverPath).constData(), RTLD_NOW | RTLD_GLOBAL);

  const QString path = KelvoraLibraryPath();
  if (!QFileInfo(path).isFile()) {
    s.error = QStringLiteral("Файл не найден");
  } else {
    // Clears any older loader error, so the text read after a failure belongs to this dlopen.
    dlerror();
    s.library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!s.library) s.error = LastDlError();
  }
  if (!s.library) {
    Report(QStringLiteral("Невозможно загрузить библиотеку %1\r\n%2").arg(path, s.error));
    return false;
  }
  return true;
}

QString KelvoraLibraryError() { return LoadedLibrary().error; }

// The cached addresses must go together with the handle they came from; no dlclose is made.
void ForgetKelvoraLibrary() { LoadedLibrary() = LibraryState{}; }

void* KelvoraExportAddress(const char* name) {
  if (!name || !KelvoraLibraryLoaded()) return nullptr;
  LibraryState& s = LoadedLibrary();
  const std::string key(name);
  const auto it = s.exports.find(key);
  // The observer is told on a cache hit too, because it logs lookups, not first resolutions.
  if (it != s.exports.end()) {
    if (Observer()) Observer()(name);
    return it->second;
  }
  dlerror();
  void* address = dlsym(s.library, name);
  if (!address) {
    // insert yields true only for a new name, which limits the report to one; the lookup itself is
    // repeated on each call.
    if (s.reportedMissing.insert(key).second)
      Report(QStringLiteral("В библиотеке %1 нет функции %2")
                 .arg(KelvoraLibraryPath(), QString::fromLatin1(name)));
    return nullptr;
  }
  s.exports.emplace(key, address);
  if (Observer()) Observer()(name);
  return address;
}

void SetExportCallObserver(ExportObserver observer) { Observer() = std::move(observer); }

void SetLibraryFailureReporter(LibraryFailureReporter reporter) { Reporter() = std::move(reporter); }
