// The file version each of our shared libraries carries: four 16-bit little-endian words (major,
// minor, revision, build) in the ELF section ".kelvora_version", read without loading the library.
#pragma once

#include <cstdint>

#define KELVORA_VERSION_SECTION ".kelvora_version"

#define KELVORA_DECLARE_FILE_VERSION(a, b, c, d)                                           \
  extern "C" __attribute__((section(KELVORA_VERSION_SECTION), used, visibility("hidden"))) \
  const std::uint16_t kelvora_file_version[4] = {a, b, c, d}
