// Parts of an archive deflated in pieces on the usable cores, and the
// archive's source that takes them as they stand.
#include "reports/ParallelDeflate.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "model/base/KeptWorkers.h"
#include "reports/WorkbookLibraries.h"

namespace workbook {

namespace {

// Each part is cut into pieces compressed apart, at the fastest level (the
// parts' XML repeats itself: a slower level packs it about as well). Every
// piece but a part's last ends on a byte boundary with a sync flush and no
// final block, so the pieces laid end to end are one deflate stream.
constexpr std::size_t kPieceBytes = std::size_t{1} << 19;

bool DeflatePiece(const char* data, std::size_t n, bool last, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // A sync flush adds an empty stored block (5 bytes) to the bound.
  out.resize(deflateBound(&z, static_cast<uLong>(n)) + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = static_cast<uInt>(n);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool ok = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return ok;
}

// The archive's source of a part deflated beforehand: it reads the part's
// compressed data and takes its method, length and CRC from the stat.
zip_int64_t ServeDeflated(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  Deflated& d = *static_cast<Deflated*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      d.served = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n =
          static_cast<std::size_t>(std::min<zip_uint64_t>(length, d.bytes.size() - d.served));
      std::memcpy(data, d.bytes.data() + d.served, n);
      d.served += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      lib.zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      st->size = d.size;
      st->comp_size = d.bytes.size();
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = static_cast<zip_uint32_t>(d.crc);
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return lib.zip_error_to_data(&d.error, data, length);
    case ZIP_SOURCE_SUPPORTS:
      return lib.zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      lib.zip_error_set(&d.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

bool DeflateParts(const std::vector<const std::string*>& parts, std::vector<Deflated>& out) {
  struct Piece {
    std::size_t part, at, n;
    bool last;
    std::string bytes;
    uLong crc = 0;
    bool ok = false;
  };
  std::vector<Piece> pieces;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::size_t size = parts[p]->size();
    const std::size_t count = std::max<std::size_t>(1, (size + kPieceBytes - 1) / kPieceBytes);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = k * kPieceBytes;
      pieces.push_back({p, at, std::min(kPieceBytes, size - at), k + 1 == count, {}, 0, false});
    }
  }
  std::atomic<std::size_t> next{0};
  InParallel(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(UsableCores()), pieces.size())),
             [&](int) {
               for (std::size_t i; (i = next++) < pieces.size();) {
                 Piece& c = pieces[i];
                 const char* data = parts[c.part]->data() + c.at;
                 c.ok = DeflatePiece(data, c.n, c.last, c.bytes);
                 c.crc = crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(data), c.n);
               }
             });
  out = std::vector<Deflated>(parts.size());
  for (Deflated& d : out) d.crc = crc32_z(0, nullptr, 0);
  for (const Piece& c : pieces) {
    if (!c.ok) return false;
    Deflated& d = out[c.part];
    d.bytes += c.bytes;
    d.crc = crc32_combine(d.crc, c.crc, static_cast<z_off_t>(c.n));
    d.size += c.n;
  }
  return true;
}

zip_source_t* DeflatedSource(zip_t* za, Deflated& part) {
  return lib.zip_source_function(za, ServeDeflated, &part);
}

}  // namespace workbook
