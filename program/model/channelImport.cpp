/*
 * Decides from the first bytes of a file whether a channel can be taken from it, and where that
 * channel's samples begin. The checks run from signature to version to header, and the first
 * failure ends them, since the header is parsed by the current version's layout.
 */
#include "model/channelImport.h"

namespace kelvora::chimport {

Source CheckSource(const std::uint8_t* data, std::size_t size, std::int64_t fileLength) {
  Source s;
  klv::Preamble p;
  if (!klv::ParsePreamble(data, size, p) || klv::Text(p.Signature) != klv::kSignature) {
    s.refusal = Refusal::NotKelvora;
    return s;
  }
  s.versionMajor = p.VersionMajor;
  s.versionMinor = p.VersionMinor;
  if (p.VersionMinor < klv::kCurrentVersion) {
    s.refusal = Refusal::OlderVersion;
    return s;
  }
  if (p.VersionMinor > klv::kCurrentVersion) {
    s.refusal = Refusal::NewerVersion;
    return s;
  }
  const klv::Layout& layout = *klv::LayoutOf(klv::kCurrentVersion);
  if (!klv::ParseHeader(data, size, layout, s.header)) {
    s.refusal = Refusal::BadHeader;
    s.reason = klv::ValidateHeader(s.header, layout, static_cast<std::int64_t>(size));
    return s;
  }
  s.reason = klv::ValidateHeader(s.header, layout, fileLength, &s.facts);
  if (!s.reason.empty()) {
    s.refusal = Refusal::BadHeader;
    return s;
  }
  // The header and facts stay filled in with this refusal.
  if (s.facts.continuous) s.refusal = Refusal::Continuous;
  return s;
}

std::int64_t ChannelOffset(const klv::KlvHeader& header, int s) {
  if (s < 1 || s > klv::kChannels || header.ChannelOn[static_cast<std::size_t>(s - 1)] != 1) return -1;
  std::int64_t before = 0;
  // Disabled channels take no room: with 1, 3 and 5 on and SignalDataN 1000, channel 5 starts 2 *
  // 1000 * 2 = 4000 bytes behind the header.
  for (int c = 1; c < s; ++c)
    if (header.ChannelOn[static_cast<std::size_t>(c - 1)] == 1) ++before;
  return klv::kHeaderLength + before * header.SignalDataN * 2;
}

}  // namespace kelvora::chimport
