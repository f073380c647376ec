/*
 * Finds E-502 modules on USB through functions resolved at run time and reads the information
 * record of the first one. Vendor calls go through the table that Api() returns, either the one
 * given to SetE502Api or the one loaded from the two libraries on first need. DetectE502 runs the
 * whole sequence: release the old list, list the devices, create a module object, open the first
 * record, read, close, free. Its results stay in the globals below, which the record and text
 * helpers then turn into strings and numbers.
 */
#include "acquisition/modE502.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/cp1251.h"
#include "common/littleendian.h"
#include "core/modDialogs.h"
#include "model/base/modClock.h"
#include "model/modGlobalCore.h"
#include "model/modLog.h"

std::int32_t E502DevCount = 0;
std::vector<X502DevRecord> E502DevList;
X502Info E502Info{};

namespace {

// The vendor libraries and the functions taken from them.
struct VendorLibraries {
  // Set before the load is attempted, so a failed load and its log line are not repeated at every
  // call.
  bool tried = false;
  bool complete = false;
  E502Api api;
};

VendorLibraries& Vendor() {
  static VendorLibraries v;
  return v;
}

// Only the pointer is kept: the table must outlive its use here, until SetE502Api replaces it.
const E502Api* g_testApi = nullptr;

void LogE502(const QString& what) { WriteLog(LogStamp(Now()) + QStringLiteral(", E502: ") + what); }

// Signatures of the vendor functions as the program calls them.
using UsbListFn = std::int32_t(void* list, std::uint32_t size, std::uint32_t flags, std::uint32_t* devCount);
using CreateFn = void*();
using OpenFn = std::int32_t(void* module, const void* record);
using InfoFn = std::int32_t(void* module, void* info);
using HandleFn = std::int32_t(void* module);
using FreeListFn = std::int32_t(void* list, std::uint32_t count);
using ErrorTextFn = const char*(std::int32_t code);

// Loads both libraries and resolves the eight functions; false (and one
// log line naming what is missing) when anything is missing.
bool LoadVendorLibraries(E502Api& api) {
  const char* const names[] = {"libe502api.so", "libx502api.so"};
  void* libs[2] = {};
  for (int i = 0; i < 2; ++i) {
    // RTLD_NOW makes a library with unresolved functions fail here and not at a later call;
    // RTLD_LOCAL keeps its symbols out of the lookups of other libraries.
    libs[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
    if (!libs[i]) {
      LogE502(
          QStringLiteral("библиотека %1 не загружена, модуль E-502 не ищется").arg(QLatin1String(names[i])));
      return false;
    }
  }
  // The libraries stay loaded for the rest of the run: the functions below
  // point into them.
  QString missing;
  // Tries libe502api first, then libx502api. All the names are looked up even after a failure, but
  // only the first missing one is kept for the log.
  auto find = [&](const char* name) -> void* {
    for (void* lib : libs)
      if (void* f = dlsym(lib, name)) return f;
    if (missing.isEmpty()) missing = QLatin1String(name);
    return nullptr;
  };
  auto* list = reinterpret_cast<UsbListFn*>(find("E502_UsbGetDevRecordsList"));
  auto* create = reinterpret_cast<CreateFn*>(find("X502_Create"));
  auto* openFn = reinterpret_cast<OpenFn*>(find("X502_OpenByDevRecord"));
  auto* info = reinterpret_cast<InfoFn*>(find("X502_GetDevInfo"));
  auto* closeFn = reinterpret_cast<HandleFn*>(find("X502_Close"));
  auto* freeFn = reinterpret_cast<HandleFn*>(find("X502_Free"));
  auto* freeList = reinterpret_cast<FreeListFn*>(find("X502_FreeDevRecordList"));
  auto* errorText = reinterpret_cast<ErrorTextFn*>(find("X502_GetErrorString"));
  if (!missing.isEmpty()) {
    LogE502(QStringLiteral("в библиотеках нет функции %1, модуль E-502 не ищется").arg(missing));
    return false;
  }
  // The table is filled only after every name was found, so a failed load leaves it empty. The
  // lambdas copy the function pointers and hold nothing of this call's locals.
  api.UsbGetDevRecordsList = [list](X502DevRecord* l, std::uint32_t size, std::uint32_t flags,
                                    std::uint32_t* count) { return list(l, size, flags, count); };
  api.Create = [create] { return create(); };
  api.OpenByDevRecord = [openFn](void* m, const X502DevRecord* r) { return openFn(m, r); };
  api.GetDevInfo = [info](void* m, X502Info* i) { return info(m, i); };
  api.Close = [closeFn](void* m) { return closeFn(m); };
  api.Free = [freeFn](void* m) { return freeFn(m); };
  api.FreeDevRecordList = [freeList](X502DevRecord* l, std::uint32_t n) { return freeList(l, n); };
  api.GetErrorString = [errorText](std::int32_t code) { return errorText(code); };
  return true;
}

bool Complete(const E502Api& a) {
  return a.UsbGetDevRecordsList && a.Create && a.OpenByDevRecord && a.GetDevInfo && a.Close && a.Free &&
         a.FreeDevRecordList && a.GetErrorString;
}

// The functions in force, or nullptr when there are none.
const E502Api* Api() {
  // An incomplete test table counts as no library at all; the real libraries are not tried in its
  // place.
  if (g_testApi) return Complete(*g_testApi) ? g_testApi : nullptr;
  VendorLibraries& v = Vendor();
  if (!v.tried) {
    v.tried = true;
    v.complete = LoadVendorLibraries(v.api);
  }
  return v.complete ? &v.api : nullptr;
}

}  // namespace

void SetE502Api(const E502Api* api) {
  g_testApi = api;
  // Back to the libraries: they are looked for again at the next call.
  if (!api && !Vendor().complete) Vendor().tried = false;
}

// A field filled to its last byte needs no zero: all `size` bytes are then the text.
QString FixedCharsToString(const std::uint8_t* bytes, std::size_t size) {
  if (!bytes) return QString();
  const auto* end = std::find(bytes, bytes + size, std::uint8_t{0});
  const std::string_view raw(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
  return QString::fromStdString(kelvora::Cp1251ToUtf8(raw));
}

QString CStringToString(const char* text) {
  if (!text) return QString();
  const std::size_t n = std::strlen(text);
  if (n == 0) return QString();
  return QString::fromStdString(kelvora::Cp1251ToUtf8(std::string_view(text, n)));
}

QString GetX502ErrorText(std::int32_t code) {
  const E502Api* api = Api();
  return api ? CStringToString(api->GetErrorString(code)) : QString();
}

QString E502DeviceName(const X502DevRecord& record) {
  return FixedCharsToString(record.data() + x502::kRecName, x502::kTextBytes);
}

QString E502Serial(const X502DevRecord& record) {
  return FixedCharsToString(record.data() + x502::kRecSerial, x502::kTextBytes);
}

std::uint32_t E502Flags(const X502DevRecord& record) {
  return kelvora::le::U32(record.data(), x502::kRecFlags);
}

std::int32_t FreeX502DevList(std::vector<X502DevRecord>& list, std::int32_t count) {
  const E502Api* api = Api();
  if (!api || list.empty() || count <= 0) return 0;
  // The count is capped at the records really held: 5 asked for with 3 in the list hands back 3.
  const auto n =
      static_cast<std::uint32_t>(std::min<std::size_t>(static_cast<std::size_t>(count), list.size()));
  return api->FreeDevRecordList(list.data(), n);
}

void ReleaseE502DevList() {
  // A negative count is an error code of the last listing, so there is nothing to hand back.
  // Zeroing the count afterwards makes a second call do nothing, while the vector keeps its
  // elements.
  if (E502DevCount <= 0) return;
  FreeX502DevList(E502DevList, E502DevCount);
  E502DevCount = 0;
}

std::int32_t GetE502UsbDevList(std::vector<X502DevRecord>& list, std::int32_t flags) {
  list.assign(1, X502DevRecord{});
  const E502Api* api = Api();
  if (!api) return 0;
  const auto f = static_cast<std::uint32_t>(flags);
  std::uint32_t found = 0;
  // The first call passes size 0 and only learns how many devices there are; the second fills a
  // list of that size. With 2 found but 1 written, the list is cut to 1 and 1 is returned.
  std::int32_t r = api->UsbGetDevRecordsList(list.data(), 0, f, &found);
  if (r < 0) return r;
  if (found == 0) return 0;
  list.assign(found, X502DevRecord{});
  r = api->UsbGetDevRecordsList(list.data(), found, f, &found);
  if (r <= 0) {
    // Drops whatever the failed or empty second call may have written, leaving one zeroed element.
    list.assign(1, X502DevRecord{});
    return r;
  }
  // Never more records than the list holds.
  if (static_cast<std::size_t>(r) < list.size()) list.resize(static_cast<std::size_t>(r));
  return static_cast<std::int32_t>(list.size());
}

std::int32_t DetectE502() {
  const E502Api* api = Api();
  if (!api) return 1;
  // Must come before the new listing, which overwrites the vector and with it the records the
  // library has to get back.
  ReleaseE502DevList();
  E502DevCount = GetE502UsbDevList(E502DevList, 0);
  if (E502DevCount == 0) return 1;
  if (E502DevCount < 0) {
    MsgBox(QStringLiteral("Ошибка получения списка USB-устройтв: ") + GetX502ErrorText(E502DevCount),
           vbOKOnly);
    return -1;
  }
  ADCName = QStringLiteral("E502");
  void* module = api->Create();
  if (!module) {
    LogE502(QStringLiteral("объект модуля не создан"));
    return 1;
  }
  const std::int32_t opened = api->OpenByDevRecord(module, &E502DevList[0]);
  if (opened != 0) {
    MsgBox(QStringLiteral("Ошибка открытия модуля: ") + GetX502ErrorText(opened), vbOKOnly);
    // The module was never opened, so it is freed without a Close.
    api->Free(module);
    return opened;
  }
  X502Info info{};
  const std::int32_t read = api->GetDevInfo(module, &info);
  // The record is read into a local first, so a failed read leaves the last good E502Info
  // untouched.
  if (read == 0) E502Info = info;
  // Close still needs the module object, so Free comes last. Both run whether or not the read
  // succeeded, and the read's code is what the caller gets.
  api->Close(module);
  api->Free(module);
  return read;
}
