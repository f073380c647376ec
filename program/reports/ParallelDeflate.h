// Parts of an archive deflated on the usable cores before the archive takes
// them as they stand.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace workbook {

// One part deflated: raw deflate data with the part's length and CRC-32.
struct Deflated {
  std::string bytes;       // raw deflate data
  std::uint64_t size = 0;  // the part's own length
  uLong crc = 0;           // the part's CRC-32
  std::size_t served = 0;  // what the archive has read of `bytes`
  zip_error_t error{};
};

// Deflates each of `parts` (one entry of `out` per part, in their order) in
// pieces on the calling thread and the kept workers, and returns when all
// are done; false without the memory for it.
bool DeflateParts(const std::vector<const std::string*>& parts, std::vector<Deflated>& out);

// A source for the open archive `za` that hands it `part` deflated as it
// stands, method, length and CRC given; `part` must outlive the archive's
// close. Null without memory. The archive's libraries must be loaded.
zip_source_t* DeflatedSource(zip_t* za, Deflated& part);

}  // namespace workbook
