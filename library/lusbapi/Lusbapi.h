// The E14-140 module driver interface (libLusbapi.so): a version query, an instance factory by
// device name, and a module interface whose methods return false on failure.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#define LUSBAPI_API extern "C" __attribute__((visibility("default")))

// The driver's version as GetDllVersion reports it: major in the high word.
constexpr std::uint32_t kLusbapiVersion = 0x30004;

// Sizes of the byte blocks exchanged with the module; each has a fixed little-endian layout, read
// and written field by field on both sides.
constexpr std::size_t kAdcParsBytes = 296;
constexpr std::size_t kModuleDescriptionBytes = 6187;
constexpr std::size_t kModuleNameBytes = 16;  // room GetModuleName needs
constexpr int kMaxVirtualSlots = 127;         // virtual slots 0..126

// A device handle; kInvalidLHandle means "no device".
using LHANDLE = void*;
inline const LHANDLE kInvalidLHandle = reinterpret_cast<LHANDLE>(~std::uintptr_t{0});

// Completion record of an asynchronous read. The driver owns the fields while
// the read is pending; the caller asks for the outcome with
// LusbGetOverlappedResult and never reuses the record before completion or
// LusbCancelIo.
struct LOverlapped {
  std::atomic<std::uint32_t> state{0};        // driver-internal: pending, done, cancelled
  std::atomic<std::uint32_t> transferred{0};  // words delivered on completion
};

// A read request passed to ReadData.
struct IoRequestLusbapi {
  std::int16_t* Buffer = nullptr;  // room for NumberOfWordsToPass codes
  std::uint32_t NumberOfWordsToPass = 0;
  std::uint32_t NumberOfWordsPassed = 0;  // 0 on submission
  LOverlapped* Overlapped = nullptr;      // null: the call blocks until done
  std::uint32_t TimeOut = 0;              // ms; a blocking read gives up after it
};

// The module interface returned by CreateLInstance("e140").
class ILE140 {
 public:
  // Opens the module in virtual slot `virtualSlot` (0..126).
  virtual bool OpenLDevice(std::uint16_t virtualSlot) = 0;
  // Closes the module; the instance stays usable for another OpenLDevice.
  virtual bool CloseLDevice() = 0;
  // Closes the module and destroys the instance (also when it fails: the
  // instance must not be used afterwards either way).
  virtual bool ReleaseLInstance() = 0;
  // The device handle for LusbGetOverlappedResult / LusbCancelIo.
  virtual LHANDLE GetModuleHandle() = 0;
  // The module's name, zero-terminated, into at least kModuleNameBytes bytes.
  virtual bool GetModuleName(char* name) = 0;
  // 0 = USB full speed, 1 = high speed.
  virtual bool GetUsbSpeed(std::uint8_t* speed) = 0;
  // The description block, kModuleDescriptionBytes bytes.
  virtual bool GET_MODULE_DESCRIPTION(std::uint8_t* block) = 0;
  // The ADC parameter block, kAdcParsBytes bytes, as the module holds it.
  virtual bool GET_ADC_PARS(std::uint8_t* block) = 0;
  // Programs the ADC from a parameter block; the module may adjust the rate
  // to its clock (GET_ADC_PARS then reads back what it accepted).
  virtual bool SET_ADC_PARS(const std::uint8_t* block) = 0;
  virtual bool START_ADC() = 0;
  virtual bool STOP_ADC() = 0;
  // Submits a read. With an overlapped record it returns at once (true =
  // queued); without one it returns when the words are in or the time-out ran
  // out (false).
  virtual bool ReadData(IoRequestLusbapi* request) = 0;
  virtual bool ENABLE_TTL_OUT(bool enable) = 0;
  virtual bool TTL_IN(std::uint16_t* lines) = 0;
  virtual bool TTL_OUT(std::uint16_t lines) = 0;

 protected:
  virtual ~ILE140() = default;
};

// Error value of LusbGetLastError while an asynchronous read is still running.
constexpr std::uint32_t kErrorIoIncomplete = 996;
constexpr std::uint32_t kErrorOperationAborted = 995;
constexpr std::uint32_t kErrorGenFailure = 31;

LUSBAPI_API std::uint32_t GetDllVersion();
// "e140" gives a module interface; any other name gives null.
LUSBAPI_API void* CreateLInstance(const char* deviceName);

// The platform's overlapped-I/O services for the module's device handle.
// Without waiting (wait = false) an unfinished read fails with
// LusbGetLastError() == kErrorIoIncomplete.
LUSBAPI_API bool LusbGetOverlappedResult(LHANDLE device, LOverlapped* overlapped, std::uint32_t* transferred,
                                         bool wait);
// Cancels every pending read of the device.
LUSBAPI_API bool LusbCancelIo(LHANDLE device);
// The error of the last failing call on this thread.
LUSBAPI_API std::uint32_t LusbGetLastError();
