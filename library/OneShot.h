// Exports: one-shot reads, module information and digital lines.
//
// Each opens a connection to the module, does one thing and releases it
// again. They are meant for the time when no monitoring stream runs.
#pragma once

#include "KelvoraExport.h"

// Reads `frames` frames (1..65,535) of all 32 inputs at 32 kHz in all, ±10 V,
// single-ended, and gives each input's mean code, truncated to a whole
// number: means[i] for input i. Returns 0 or a result code.
KELVORA_API std::int32_t ReadDataChannels(double* means, std::int32_t frames);

// Reads `samples` codes (8..65,535) of input `channel` (0..31) at 10 kHz,
// ±10 V, and gives the mean peak-to-peak value in codes over 8 equal
// segments. Returns 0 or a result code.
KELVORA_API std::int32_t ReadDataVibro(std::int32_t channel, double* value, std::int32_t samples);

// The module's revision letter (one byte) and serial number (16 bytes).
// Returns 0 or a result code (5 when the description cannot be read).
KELVORA_API std::int32_t ReadRevisionADC(char* revision, char* serialNumber);

// The module information as seven texts (Windows-1251, zero-terminated, each
// buffer 1,000 bytes): connection, module, interface, controller, ADC, DAC,
// current ADC parameters. A buffer whose part the module lacks is left as it
// was. Returns 0 or a result code.
KELVORA_API std::int32_t MainInfoE140(char* connection, char* module, char* usbInterface, char* controller,
                                      char* adc, char* dac, char* adcParameters);

// Enables (low byte non-zero) or disables the 16 digital outputs.
// Returns 0, 1, 2, 3, 12 or 24.
KELVORA_API std::int32_t DigitalLinesEnableTtlOut(std::int32_t enable);

// The 16 digital inputs in the low 16 bits. Returns 0, 1, 2, 3, 12 or 25.
KELVORA_API std::int32_t DigitalLinesTtlIn(std::int32_t* lines);

// Sets the 16 digital outputs from the low 16 bits. Returns 0, 1, 2, 3, 12
// or 26.
KELVORA_API std::int32_t DigitalLinesTtlOut(std::int32_t lines);
