// The library's connections to the E14-140 through the driver (libLusbapi): the opening steps,
// the two connection slots, the parameter and description blocks, the rate limits, the reads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "KelvoraExport.h"
#include "lusbapi/Lusbapi.h"

namespace kelvora::module {

// The ADC parameter block (296 bytes).
struct AdcParameters {
  std::uint16_t clockSource = 0;                  // 0 internal clock
  std::uint16_t clockOutput = 0;                  // 0 off
  std::uint16_t inputMode = 0;                    // input synchronisation mode
  std::uint16_t syncType = 0;                     // analog synchronisation: 0 by level, 1 by transition
  std::uint16_t syncMode = 0;                     // analog synchronisation mode
  std::uint16_t syncChannel = 0;                  // analog synchronisation channel
  std::int16_t syncThreshold = 0;                 // codes
  std::uint16_t channelCount = 0;                 // codes in one frame
  std::array<std::uint16_t, 128> controlTable{};  // one word per code of the frame
  double adcRateKhz = 0;                          // all channels together
  double interFrameDelayMs = 0;
  double frameRateHz = 0;  // read back only
};

// The block's bytes and back, field by field, little-endian.
std::array<std::uint8_t, kAdcParsBytes> EncodeAdcParameters(const AdcParameters& p);
AdcParameters DecodeAdcParameters(const std::uint8_t* block);

// The fields of the description block that the library reads.
struct ModuleDescription {
  std::string manufacturer, moduleName;
  std::array<char, 16> serial{};  // 16 characters, not zero-terminated
  char revision = 0;
  std::string comment;
  std::uint32_t interfacePresent = 0;
  std::string interfaceName, interfaceComment;
  std::uint32_t controllerPresent = 0;
  std::string controllerName;
  double controllerClockKhz = 0;
  std::string firmwareVersion, firmwareDate, firmwareManufacturer, firmwareAuthor, firmwareComment;
  std::string controllerComment;
  std::uint32_t adcPresent = 0;
  std::string adcName;
  std::array<double, 128> adcOffset{}, adcScale{};  // per gain code
  std::string adcComment;
  std::uint32_t dacPresent = 0;
  std::string dacName;
  std::array<double, 128> dacOffset{}, dacScale{};
  std::string dacComment;
  std::uint32_t digitalPresent = 0;
  std::string digitalName;
  std::uint16_t digitalInputs = 0, digitalOutputs = 0;
  std::string digitalComment;
};

// The description block's fields, read field by field, little-endian.
ModuleDescription DecodeModuleDescription(const std::uint8_t* block);

// A control-table word: gain code * 64 + input (0..31), + 32 for a
// single-ended (common ground) input.
std::uint16_t ControlWord(int gainCode, int input, bool differential);

// The control words of the enabled channels (flag exactly 1), ascending.
std::vector<std::uint16_t> ControlTable(const std::int32_t* enabled, const std::int32_t* gains,
                                        bool differential);

// The channel table a stream starts with: 0, or the code that refuses it.
// The enabled flags (15) and the gain codes (16) must be there, and the
// channel count must be 1..32 and equal to the number of channels switched on
// (15): the module's frame then holds exactly the codes the caller lays out.
std::int32_t CheckChannelTable(std::int32_t n, const std::int32_t* enabled, const std::int32_t* gains);

// 0 when the total ADC rate (kHz) is allowed on a module of this revision
// letter, else 18 (revision "A", above 100 kHz) or 49 (other, above 200).
std::int32_t CheckRateLimit(char revision, double totalKhz);

// The highest total ADC rate of a module of this revision letter, Hz.
std::int64_t RateLimitHz(char revision);

// The total rate (Hz) a stream of `channels` channels at `perChannelHz` each programs the module
// with: rate x channels, or the revision's limit where that exceeds it and the limit's own
// per-channel rate (ChannelRate) is the one asked for.
std::int64_t ProgrammedTotalHz(char revision, std::int32_t perChannelHz, std::int32_t channels);

// The per-channel rate (whole hertz, rounded half to even) a module programmed for `channels`
// channels at `askedTotalHz` runs at: the frame rate of the block it read back (which may differ
// from the rate asked for), or, without one, the rate asked for.
std::int32_t RunningChannelRate(const AdcParameters& readBack, std::int64_t askedTotalHz,
                                std::int32_t channels);

// What the library keeps while it talks to the module through one slot.
struct Connection {
  ILE140* module = nullptr;  // owned by the driver; given back with ReleaseLInstance
  LHANDLE handle = kInvalidLHandle;
  int slot = -1;  // virtual slot that answered
  std::array<char, kModuleNameBytes> name{};
  std::uint8_t usbSpeed = 0;
  std::array<std::uint8_t, kModuleDescriptionBytes> descriptionBlock{};
  ModuleDescription description;
  AdcParameters adc;
  std::array<char, 16> serial{};

  bool IsOpen() const { return module != nullptr; }
};

// The two slots, made at first use: the monitoring slot (the monitoring stream and every one-shot
// export) and the recording slot (recording to a file only).
Connection& MonitoringConnection();
Connection& RecordingConnection();

// The opening steps, each returning 0 or its result code. A failing step
// leaves the connection as it is; the caller releases it.
std::int32_t StepCheckVersion();                                 // 1
std::int32_t StepCreate(Connection& c);                          // 2
std::int32_t StepOpenSlot(Connection& c);                        // 3
std::int32_t StepHandle(Connection& c);                          // 4
std::int32_t StepName(Connection& c, bool compareName);          // 5 (and 6)
std::int32_t StepUsbSpeed(Connection& c);                        // 7
std::int32_t StepDescription(Connection& c, std::int32_t code);  // 8 (5 for the revision query)

// The full sequence, steps 1 to 7. On failure the connection is released
// and the code returned (12 when the release fails too).
std::int32_t OpenFull(Connection& c);
// Steps 1 to 3 (the digital lines).
std::int32_t OpenToSlot(Connection& c);

// Gives the interface back. Returns `code`, or 12 when ReleaseLInstance
// fails. Harmless on a connection that is not open.
std::int32_t Release(Connection& c, std::int32_t code);

// How a wait for an asynchronous read ended.
enum class WaitOutcome {
  kDone,     // the read completed
  kFailed,   // the read failed, or the module stayed silent too long
  kStopped,  // the stop came first: the read is given up, not failed
};

// Polls an asynchronous read every 20 ms until it is done. A free-running module (no input
// synchronisation) must deliver within `timeoutMs` of the wait's start, else kFailed; a
// synchronised one may wait for its trigger without limit. Once `stop` (may be null) is set the
// wait ends: a read completed by then is done, any other is given up (kStopped).
WaitOutcome WaitRequest(LHANDLE handle, LOverlapped* overlapped, std::uint32_t timeoutMs, bool freeRunning,
                 const std::atomic<bool>* stop);

// The two overlapped reads of a stream, one per half of its read buffer; owned by the stream's
// state, not its thread, since a read the driver still holds may complete after the thread ends.
struct StreamReads {
  LOverlapped overlapped[2];
  IoRequestLusbapi request[2];
  bool pending[2] = {false, false};  // submitted, outcome not yet seen
  std::uint32_t timeoutMs = 0;

  // Points the reads at the two halves of `buffer` (2 * `words` codes).
  void Prepare(std::int16_t* buffer, std::size_t words, std::uint32_t timeout);
  bool Submit(ILE140* module, int i);
  // WaitRequest on read i; a completed read is no longer pending.
  WaitOutcome Wait(LHANDLE handle, int i, std::uint32_t silenceMs, bool freeRunning, const std::atomic<bool>* stop);
  // Run before the connection is released, once the thread has ended: a
  // read still pending is cancelled again and given its time-out to end.
  void Settle(LHANDLE handle);
};

// The read time-out of a block: trunc(frames / rate + 1000) ms, rate in kHz.
std::uint32_t RequestTimeoutMs(double frames, double rateKhz);

// Has `stop` run once when the library is unloaded or the process exits, however often it is
// registered, before every static object made before the call is destroyed. Called once a
// stream's thread has started, so a host that ends without stopping it still joins the thread.
void StopAtUnload(void (*stop)());

}  // namespace kelvora::module
