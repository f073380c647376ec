// Loading the archive and workbook writers' libraries by name.
#include "reports/WorkbookLibraries.h"

#include <mutex>
#include <type_traits>
#include <dlfcn.h>

namespace workbook {

namespace {

// The names are those of the packages the setup script installs.
constexpr char kZipLibrary[] = "libzip.so.4";
constexpr char kXlsxLibrary[] = "libxlsxwriter.so.4";

Libraries loaded;

}  // namespace

// A const view of `loaded`: callers can use the pointers but not reassign them.
const Libraries& lib = loaded;

bool LoadLibraries(QString& error) {
  static std::once_flag once;
  // Concurrent callers wait here until the first has finished, so `failure` is complete when read
  // below. A failed load is not tried again; later calls report the same reason.
  std::call_once(once, [] {
    const auto open = [](const char* name, void*& handle) {
      // RTLD_NOW resolves the library's symbols here, so an unresolved one fails the load instead
      // of a later call.
      handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr)
        loaded.failure = QStringLiteral("Не загружена библиотека %1: %2")
                             .arg(QString::fromLatin1(name), QString::fromLocal8Bit(::dlerror()));
      return handle != nullptr;
    };
    const auto find = [](void* handle, const char* library, const char* name, auto& function) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
      // The first missing function is the one reported; later ones do not overwrite it.
      if (function == nullptr && loaded.failure.isEmpty())
        loaded.failure = QStringLiteral("В библиотеке %1 нет функции %2")
                             .arg(QString::fromLatin1(library), QString::fromLatin1(name));
    };
    void* zip = nullptr;
    void* xlsx = nullptr;
    if (!open(kZipLibrary, zip) || !open(kXlsxLibrary, xlsx)) return;
// Each listed name serves twice: as the string for dlsym and as the member of `loaded` to fill.
#define KELVORA_FIND_ZIP(name) find(zip, kZipLibrary, #name, loaded.name);
#define KELVORA_FIND_XLSX(name) find(xlsx, kXlsxLibrary, #name, loaded.name);
    KELVORA_ZIP_FUNCTIONS(KELVORA_FIND_ZIP)
    KELVORA_XLSX_FUNCTIONS(KELVORA_FIND_XLSX)
#undef KELVORA_FIND_ZIP
#undef KELVORA_FIND_XLSX
  });
  if (loaded.failure.isEmpty()) return true;
  error = loaded.failure;
  return false;
}

}  // namespace workbook
