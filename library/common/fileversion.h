// The file version that each of our shared libraries carries in its file:
// four 16-bit little-endian words (major, minor, revision, build) in an ELF
// section named ".kelvora_version". The program reads it from the file
// without loading the library (GetFileVersion).
#pragma once

#include <cstdint>

#define KELVORA_VERSION_SECTION ".kelvora_version"

#define KELVORA_DECLARE_FILE_VERSION(a, b, c, d)                                           \
  extern "C" __attribute__((section(KELVORA_VERSION_SECTION), used, visibility("hidden"))) \
  const std::uint16_t kelvora_file_version[4] = {a, b, c, d}
