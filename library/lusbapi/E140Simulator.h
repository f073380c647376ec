// The simulated E14-140 behind this build of the driver, and what tests and tools may look at on
// the simulated device.
#pragma once

#include <array>
#include <cstdint>

#include "Lusbapi.h"

namespace e140sim {

// The environment variable KELVORA_E140_SIM names an INI file; when it
// is unset or the file is missing the defaults below apply. The file is read
// again at every CreateLInstance, so a change takes effect with the next
// connection. Keys (all optional):
//
//   [Module]
//   Slot=0               virtual slot that answers (0..126), or "none"
//   Name=E140            name reported by GetModuleName
//   Revision=B           revision letter ("A": at most 100 kHz, otherwise 200)
//   Serial=E140SIM00001  serial number (up to 16 characters)
//   UsbSpeed=1           0 full speed, 1 high speed
//   DllVersion=0x30004   what GetDllVersion reports
//   Dac=1                DAC present in the description
//   Clock=1              time scale: 1 real time, N = N times faster,
//                        0 = instant (every read completes when asked)
//   Pattern=signals      "signals" (the inputs below) or "counter": every
//                        word streamed is its own index since START_ADC,
//                        modulo 65,536, so a lost, doubled or reordered word
//                        shows at once
//   [Corrections]        ADC corrections per gain code 0..3 (blank-separated);
//   AdcOffset=...        the simulated ADC is built so that the corrected
//   AdcScale=...         code (code + offset) * scale is the ideal code
//   DacOffset=...  DacScale=...
//   [Inputs]             generator of input i (0..31): terms joined by ';',
//   In<i>=...            volts at the input, frequencies in Hz, phases in
//                        degrees:
//                          dc V | sine A F [phase] | square A F [duty]
//                          | noise sigma | marker A F [width] [phase]
//                        "marker" is a pulse of A volts once per period,
//                        `width` a fraction of the period (default 0.02).
//                        Inputs not given keep the default hydro-unit set:
//                        a phase marker at 1.39 Hz on input 0, runout and
//                        vibration channels with harmonics on inputs 1..10,
//                        low noise on the rest.
//   [Fail]               <Method>=N: the N-th call of that method on an
//                        instance and every later one fail (1 = always).
//                        Methods: CreateLInstance, OpenLDevice,
//                        GetModuleHandle, GetModuleName, GetUsbSpeed,
//                        GET_MODULE_DESCRIPTION, GET_ADC_PARS, SET_ADC_PARS,
//                        START_ADC, STOP_ADC, ReadData, ENABLE_TTL_OUT,
//                        TTL_IN, TTL_OUT, ReleaseLInstance,
//                        GetOverlappedResult, CancelIo
//   [Hang]
//   ReadData=N           from the N-th submitted read on, the module stops
//                        answering: reads are accepted but never complete
//   [Ttl]
//   In=0x0000            the 16 input lines
//   Loopback=0           1: the inputs read back the output latch
constexpr const char* kConfigEnv = "KELVORA_E140_SIM";

// Module instances created and not yet released.
__attribute__((visibility("default"))) int LiveInstances();

// Module instances created since the process began (each one connection).
__attribute__((visibility("default"))) long InstancesMade();

// The digital outputs as the device holds them (they survive a connection).
struct TtlState {
  bool outputsEnabled = false;
  std::uint16_t outputs = 0;
};
__attribute__((visibility("default"))) TtlState Ttl();

// The last parameter block that SET_ADC_PARS accepted, as the caller wrote it.
__attribute__((visibility("default"))) std::array<std::uint8_t, kAdcParsBytes> LastProgrammedAdcPars();

// Writes the module has made into read records (request or completion
// record) lying on the stack of the thread that submitted them, after that
// thread had ended. Counts over the life of the process; any is a fault of
// the caller, which must keep its records alive while a read is pending.
__attribute__((visibility("default"))) long WritesIntoEndedThreads();

// Back to power-on: outputs disabled and cleared, no block programmed.
__attribute__((visibility("default"))) void ResetDevice();

}  // namespace e140sim
