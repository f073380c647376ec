// The E-502 module: finding the first one on USB and reading its information record through the
// vendor's libraries x502api and e502api, resolved by name at the first detection.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Never acquires; a missing library or function counts as no E-502 (DetectE502 gives 1, a log
// line). Records are byte arrays read at fixed offsets; tests put a table in (SetE502Api).

// A USB device record and the device information record, as the vendor library fills them.
inline constexpr std::size_t kX502DevRecordBytes = 264;
inline constexpr std::size_t kX502InfoBytes = 668;
using X502DevRecord = std::array<std::uint8_t, kX502DevRecordBytes>;
using X502Info = std::array<std::uint8_t, kX502InfoBytes>;

// Offsets of the fields the program reads.
namespace x502 {
inline constexpr std::size_t kRecName = 4;     // 32 bytes, zero-terminated
inline constexpr std::size_t kRecSerial = 36;  // 32 bytes, zero-terminated
inline constexpr std::size_t kTextBytes = 32;
inline constexpr std::size_t kRecFlags = 132;      // unsigned 32-bit
inline constexpr std::size_t kInfoFpgaVer = 68;    // unsigned 16-bit: major in the high byte
inline constexpr std::size_t kInfoPldaVer = 70;    // analog-part FPGA version
inline constexpr std::size_t kInfoBoardRev = 71;   // board revision
inline constexpr std::size_t kInfoMcuVer = 72;     // unsigned 32-bit: four bytes, most significant first
inline constexpr std::size_t kInfoMac = 76;        // six bytes
inline constexpr std::size_t kInfoAdcCalib = 192;  // six (offset, scale) pairs of doubles
inline constexpr std::size_t kInfoDacCalib = 544;  // two (offset, scale) pairs of doubles
}  // namespace x502

// Results of the last detection.
extern std::int32_t E502DevCount;               // records in E502DevList, 0, or the vendor's negative code
extern std::vector<X502DevRecord> E502DevList;  // element 0 always there after a detection
extern X502Info E502Info;                       // the last record read successfully

// The vendor functions the program calls. A module object is an opaque
// pointer of the vendor library.
struct E502Api {
  // Fills up to `size` records; the number written or a negative code; the
  // number of devices found in *devCount.
  std::function<std::int32_t(X502DevRecord* list, std::uint32_t size, std::uint32_t flags,
                             std::uint32_t* devCount)>
      UsbGetDevRecordsList;
  std::function<void*()> Create;
  std::function<std::int32_t(void* module, const X502DevRecord* record)> OpenByDevRecord;
  std::function<std::int32_t(void* module, X502Info* info)> GetDevInfo;
  std::function<std::int32_t(void* module)> Close;
  std::function<std::int32_t(void* module)> Free;
  std::function<std::int32_t(X502DevRecord* list, std::uint32_t count)> FreeDevRecordList;
  // A zero-terminated text of the vendor library (never freed), or nullptr.
  std::function<const char*(std::int32_t code)> GetErrorString;
};

// Uses these functions instead of the vendor libraries (tests); nullptr
// goes back to the libraries.
void SetE502Api(const E502Api* api);

// Looks for an E-502: 0 when one was listed, opened and its information
// read into E502Info; 1 when none is connected (or the vendor libraries
// are missing); -1 when the list could not be had (a message was shown);
// otherwise the vendor code of the failed open (a message was shown) or of
// the failed information request. ADCName is "E502" as soon as one is
// listed.
std::int32_t DetectE502();
// Hands the list back to the vendor library when it holds records.
void ReleaseE502DevList();
// Fills the list with the connected devices: the number of records (0 or
// more) or the vendor's negative code. The list always keeps at least
// element 0 (zeroed when there is nothing).
std::int32_t GetE502UsbDevList(std::vector<X502DevRecord>& list, std::int32_t flags);
// Gives the list's records back to the vendor library.
std::int32_t FreeX502DevList(std::vector<X502DevRecord>& list, std::int32_t count);

// Text of the system's code page (Windows-1251) up to the first zero byte.
QString FixedCharsToString(const std::uint8_t* bytes, std::size_t size);
// A zero-terminated text at an address; empty for nullptr.
QString CStringToString(const char* text);
// The vendor's text for an error code.
QString GetX502ErrorText(std::int32_t code);

// Fields of the records.
QString E502DeviceName(const X502DevRecord& record);
QString E502Serial(const X502DevRecord& record);
std::uint32_t E502Flags(const X502DevRecord& record);
