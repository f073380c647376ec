// Fuzzes the data-file reader: preamble, the header of the version the
// bytes claim, the checks that guard the data model, and the library's
// block reader on the same bytes as a file.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BlockReader.h"
#include "model/klvFormat.h"

using namespace kelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  klv::Preamble pre;
  if (!klv::ParsePreamble(data, size, pre)) return 0;
  (void)klv::Text(pre.Signature);
  const klv::Layout* layout = klv::LayoutOf(pre.VersionMinor);
  if (layout == nullptr)
    layout = klv::LayoutOf(static_cast<int>(static_cast<unsigned>(pre.VersionMinor) % 21));
  klv::KlvHeader h;
  if (!klv::ParseHeader(data, size, *layout, h)) return 0;
  (void)klv::UnpackRemarks(h.Remark, layout->remarkSlot);
  (void)klv::Text(h.Station);
  (void)klv::RawText(h.SolidFileName);
  klv::HeaderFacts facts;
  if (!klv::ValidateHeader(h, *layout, static_cast<std::int64_t>(size), &facts).empty()) return 0;
  if (!facts.continuous) return 0;
  const klv::FrameCount fc =
      klv::CountFrames(static_cast<std::int64_t>(size), layout->length, facts.channelsOn);
  if (fc.bufferFrames <= 0) return 0;

  // The block reader on the same bytes, through an anonymous in-memory file.
  const int fd = memfd_create("klv", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) == static_cast<ssize_t>(size)) {
    const std::int32_t frames = std::min<std::int32_t>(fc.bufferFrames, 4096);
    std::vector<std::int16_t> signal(static_cast<std::size_t>(frames) * 32);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::int32_t decimation = 1 + static_cast<std::int32_t>(h.ViewStyle & 3);
    ReadSolidBlock(frames, facts.channelsOn, layout->length, 1, path.c_str(), h.ChannelDifferential,
                   h.ChannelOn.data(), signal.data(), decimation);
  }
  close(fd);
  return 0;
}
