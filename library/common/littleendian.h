// Little-endian fields of the binary formats (data files, WAVE files, the
// module's parameter and description blocks), read and written byte by
// byte at an offset, whatever the machine's own byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelvora::le {

// Nothing here checks bounds: the caller must have the field's full width inside the buffer, for
// the writers as well.
inline std::uint16_t U16(const std::uint8_t* b, std::size_t off = 0) {
  return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}
// The unsigned pattern is reinterpreted as two's complement, so the bytes FE FF read as -2.
inline std::int16_t I16(const std::uint8_t* b, std::size_t off = 0) {
  return static_cast<std::int16_t>(U16(b, off));
}
// Each byte is widened to 32 unsigned bits before its shift; left as a promoted int, a top byte of
// 0x80 or more would be shifted into the sign bit.
inline std::uint32_t U32(const std::uint8_t* b, std::size_t off = 0) {
  return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
         (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}
inline std::int32_t I32(const std::uint8_t* b, std::size_t off = 0) {
  return static_cast<std::int32_t>(U32(b, off));
}
inline std::uint64_t U64(const std::uint8_t* b, std::size_t off = 0) {
  return static_cast<std::uint64_t>(U32(b, off)) | (static_cast<std::uint64_t>(U32(b, off + 4)) << 32);
}
// The bits are assembled as an integer and copied over, so the buffer needs no alignment and no
// pointer to it is cast to float. This relies on float being 32 bits wide, as the copy takes
// sizeof v bytes.
inline float F32(const std::uint8_t* b, std::size_t off = 0) {
  const std::uint32_t bits = U32(b, off);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
inline double F64(const std::uint8_t* b, std::size_t off = 0) {
  const std::uint64_t bits = U64(b, off);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

inline void PutU16(std::uint8_t* b, std::size_t off, std::uint16_t v) {
  b[off] = static_cast<std::uint8_t>(v);
  b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutI16(std::uint8_t* b, std::size_t off, std::int16_t v) {
  PutU16(b, off, static_cast<std::uint16_t>(v));
}
// The lowest byte goes first: 0x12345678 is stored as 78 56 34 12.
inline void PutU32(std::uint8_t* b, std::size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutI32(std::uint8_t* b, std::size_t off, std::int32_t v) {
  PutU32(b, off, static_cast<std::uint32_t>(v));
}
inline void PutU64(std::uint8_t* b, std::size_t off, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutF32(std::uint8_t* b, std::size_t off, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof v);
  PutU32(b, off, bits);
}
// Copies the value's bits unchanged, so F64 reads back the same double, the sign of a zero
// included.
inline void PutF64(std::uint8_t* b, std::size_t off, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof v);
  PutU64(b, off, bits);
}

}  // namespace kelvora::le
