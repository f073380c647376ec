// A small writer of klv data files for the tests, written apart from the
// program's reader: its own list of fields per header version (by name,
// with sizes), its own little-endian encoding, and distinctive values in
// every field. The lengths and check offsets it produces are compared with
// the published table of header versions before anything relies on them.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/cp1251.h"

namespace fx {

// One header field, possibly an array. size() is its whole length in bytes: 32 texts of width 50
// take 1600, 100 Doubles take 800. Numeric kinds ignore width and carry 0 there.
struct Item {
  std::string name;
  char kind;  // 'l' Long, 'i' Integer, 's' Single, 'd' Double, 't' text
  int count;  // elements
  int width;  // text bytes per element
  int size() const {
    switch (kind) {
      case 'l':
      case 's':
        return 4 * count;
      case 'i':
        return 2 * count;
      case 'd':
        return 8 * count;
      default:
        return width * count;
    }
  }
};

// The order of the add calls is the byte order of the header, with no padding between fields.
// Length, OffsetOf, Distinct and Header walk this one list, so moving a line shifts the offsets of
// the fields after it in each version that has it.
inline std::vector<Item> LayoutOf(int v) {
  auto L = [](const char* n, int c = 1) { return Item{n, 'l', c, 0}; };
  auto S = [](const char* n, int c = 1) { return Item{n, 's', c, 0}; };
  auto D = [](const char* n, int c = 1) { return Item{n, 'd', c, 0}; };
  auto T = [](const char* n, int w, int c = 1) { return Item{n, 't', c, w}; };
  std::vector<Item> out;
  auto add = [&](const Item& i) { out.push_back(i); };
  // Probe frequencies per channel: 5 up to version 7, 7 for 8 to 18, 16 for 19, 64 from 20. At
  // version 20 the array takes 64 * 32 * 4 = 8192 bytes.
  const int probes = v >= 20 ? 64 : v >= 19 ? 16 : v >= 8 ? 7 : 5;
  const int filters = v >= 9 ? 4 : 3;
  add(T("Signature", 10));
  add(L("VersionMajor"));
  add(L("VersionMinor"));
  add(L("VersionRevision"));
  add(L("Polus"));
  add(L("FreqSety"));
  add(L("NumberRotorRecord"));
  add(D("StepDesc"));
  add(S("SignalDuration"));
  add(L("FreqDesc"));
  if (v >= 3) {
    add(L("FreqDescR"));
    add(D("FreqRotorN"));
    add(D("FreqOneGarmonic"));
  }
  add(T("Station", 50));
  add(L("Agregat"));
  add(T("Mode", 50));
  add(D("RecordDateTime"));
  // From version 16 the channel comes before Imposition, the reverse of the older order, and
  // ViewScan follows.
  if (v >= 16) {
    add(L("FirstChannelActive"));
    add(L("Imposition"));
    add(L("ViewScan"));
  } else {
    add(L("Imposition"));
    add(L("FirstChannelActive"));
  }
  if (v == 5) add(L("BlockSize"));
  if (v >= 6) {
    add(L("BlockSizeFFT"));
    add(L("BlockSizeFFTa"));
    add(L("BlockSizeFFTr"));
  }
  add(L("ChannelOn", 32));
  add(L("ChannelActive", 32));
  add(L("ChannelType", 32));
  add(T("ChannelPlace", 50, 32));
  add(T("ChannelDirect", 25, 32));
  add(S("ChannelKu", 32));
  // Versions 10 to 13 store Longs here and later ones Singles under another name. Both take 128
  // bytes, so a mix-up would spoil the values but not the offsets.
  if (v >= 10 && v <= 13) add(L("ChannelZeroMv", 32));
  if (v >= 14) add(S("ChannelZero", 32));
  if (v >= 13) add(T("ChannelF", 50, 32));
  if (v >= 1) add(S("ChannelKS", 32));
  add(L("ChannelColor", 32));
  if (v >= 2) add(L("ChannelVolume", 32));
  if (v >= 4) add(T("ChannelSensorName", 25, 32));
  if (v >= 5) {
    add(L("ChannelY", 32));
    add(L("ChannelYm", 32));
  }
  if (v >= 11) add(L("ChannelDifferential"));
  add(S("ChannelProbeFreq", probes * 32));
  add(S("ChannelFilter", filters * 32));
  add(L("SignalDataN"));
  if (v >= 2) {
    add(L("InputMode"));
    add(L("SynchroAdType"));
    add(L("SynchroAdMode"));
    add(L("SynchroAdChannel"));
    add(L("SynchroAdPorog"));
  }
  if (v >= 6) add(L("ViewStyle"));
  if (v >= 7) add(T("E140SN", 16));
  // The only two-byte field; it moves what follows by 2, so later fields need not lie on a
  // multiple of 4. Version 17 has seven Longs in its place.
  if (v >= 11 && v <= 16) add(Item{"SolidRecord", 'i', 1, 0});
  if (v >= 17) {
    add(L("ModeRec"));
    add(L("RecTimeHour"));
    add(L("RecTimeMin"));
    add(L("RecTimeSec"));
    add(L("RecTimeHourCycle"));
    add(L("RecTimeMinCycle"));
    add(L("RecTimeSecCycle"));
  }
  if (v >= 11) {
    add(T("SolidFileName", v >= 15 ? 26 : 25));
    add(L("FreqADC"));
  }
  if (v == 7) add(T("RemarkFirst", 1000));
  add(T("Remark", 1000));
  if (v >= 12) {
    add(L("MarkerN"));
    add(D("MarkerDate", 100));
    add(T("MarkerRemark", 50, 100));
    add(L("MarkerColor", 100));
    add(L("MarkerOn", 100));
    add(L("MarkerShift", 100));
  }
  return out;
}

inline int Length(int v) {
  int n = 0;
  for (const Item& i : LayoutOf(v)) n += i.size();
  return n;
}
// Gives the offset of element 0, or -1 when the version lacks the field. Signature takes 10 bytes,
// so VersionMajor is at 10 and VersionMinor at 14.
inline int OffsetOf(int v, const std::string& name) {
  int n = 0;
  for (const Item& i : LayoutOf(v)) {
    if (i.name == name) return n;
    n += i.size();
  }
  return -1;
}

// Field values by name: numbers for numeric fields, UTF-8 texts for texts.
struct Values {
  std::map<std::string, std::vector<double>> num;
  std::map<std::string, std::vector<std::string>> text;
  // at() throws for an unknown name or index, so a misspelt or absent field stops the test instead
  // of being written as zero.
  double N(const std::string& n, int i = 0) const { return num.at(n).at(static_cast<std::size_t>(i)); }
  const std::string& Tx(const std::string& n, int i = 0) const {
    return text.at(n).at(static_cast<std::size_t>(i));
  }
};

// Distinctive values for every field of version v, all within the limits
// a reader accepts. Channels 1, 2 and 5 are on.
inline Values Distinct(int v) {
  // Every field is first filled by rule, then those with limits are overwritten below. The seed
  // grows by one per field: FreqSety, the sixth, gets 7000, and StepDesc, the eighth, gets 9.5.
  // Fractions are multiples of a quarter, which a Single holds exactly, so they can be compared
  // without a tolerance.
  Values x;
  int seed = 1;
  for (const Item& it : LayoutOf(v)) {
    ++seed;
    if (it.kind == 't') {
      auto& t = x.text[it.name];
      for (int e = 0; e < it.count; ++e)
        t.push_back(it.name.substr(0, std::min<std::size_t>(6, static_cast<std::size_t>(it.width - 3))) +
                    std::to_string(e % 100));
    } else {
      auto& n = x.num[it.name];
      for (int e = 0; e < it.count; ++e)
        n.push_back(it.kind == 'l' || it.kind == 'i' ? seed * 1000 + e : seed + e * 0.25 + 0.5);
    }
  }
  auto setAll = [&](const char* name, auto fn) {
    // Leaves without touching the map when the version has no such field; operator[] alone would
    // create an empty entry.
    if (!x.num.count(name)) return;
    auto& n = x.num[name];
    for (std::size_t e = 0; e < n.size(); ++e) n[e] = fn(static_cast<int>(e));
  };
  x.text["Signature"] = {"Kelvora"};
  x.num["VersionMajor"] = {1};
  x.num["VersionMinor"] = {static_cast<double>(v)};
  x.num["Polus"] = {48};
  x.text["Station"] = {"Саяно-Шушенская"};
  // c counts from 0, so indexes 0, 1 and 4 are channels 1, 2 and 5.
  setAll("ChannelOn", [](int c) { return c == 0 || c == 1 || c == 4 ? 1 : 0; });
  setAll("ChannelType", [](int c) { return c == 2 ? 3 : c % 17; });
  setAll("ChannelVolume", [](int c) { return c % 4; });
  // The multiplication binds before the mask, which keeps the colour within 24 bits: c = 1 gives
  // 0x204060, and c = 31 gives 0x2040600, cut to 0x040400.
  setAll("ChannelColor", [](int c) { return 0x102030 * (c + 1) & 0xFCFCFC; });
  x.num["FirstChannelActive"] = {5};
  x.num["Imposition"] = {-1};
  if (x.num.count("ViewScan")) x.num["ViewScan"] = {-1};
  if (x.num.count("InputMode")) {
    x.num["InputMode"] = {2};
    x.num["SynchroAdType"] = {1};
    x.num["SynchroAdMode"] = {1};
    x.num["SynchroAdChannel"] = {7};
    x.num["SynchroAdPorog"] = {-500};
  }
  if (x.num.count("ViewStyle")) x.num["ViewStyle"] = {3};
  if (x.num.count("ModeRec")) x.num["ModeRec"] = {1};
  if (x.num.count("SolidRecord")) x.num["SolidRecord"] = {0};
  if (x.num.count("ChannelDifferential")) x.num["ChannelDifferential"] = {0};
  if (x.num.count("MarkerN")) x.num["MarkerN"] = {3};
  x.num["SignalDataN"] = {64};
  if (x.num.count("FreqADC")) x.num["FreqADC"] = {30000};
  // Remarks: slot i holds "R<i>" in the slot width of the version.
  const int slot = v >= 18 ? 32 : 10;
  // The 27 slots fill 864 bytes from version 18 and 270 before it; the last remark follows
  // directly. Its 19 letters are one byte each in cp1251, so the total of 883 or 289 fits the
  // field of 1000.
  std::string remark;
  for (int i = 0; i < 27; ++i) {
    std::string r = "R" + std::to_string(i);
    r.resize(static_cast<std::size_t>(slot), ' ');
    remark += r;
  }
  remark += "Последнее замечание";
  x.text["Remark"] = {remark};
  if (x.text.count("RemarkFirst")) x.text["RemarkFirst"] = {"FIRST FIELD IGNORED"};
  return x;
}

inline void PutLE(std::vector<std::uint8_t>& out, std::uint64_t u, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// x must hold every field of version v with at least count elements, as Distinct(v) does; a
// missing one throws.
inline std::vector<std::uint8_t> Header(int v, const Values& x) {
  std::vector<std::uint8_t> out;
  for (const Item& it : LayoutOf(v)) {
    for (int e = 0; e < it.count; ++e) {
      if (it.kind == 't') {
        // Converted before it is sized, so width counts cp1251 bytes and not UTF-8 ones; a longer
        // text is cut, a shorter one padded with spaces.
        std::string s = kelvora::Utf8ToCp1251(x.Tx(it.name, e));
        s.resize(static_cast<std::size_t>(it.width), ' ');
        out.insert(out.end(), s.begin(), s.end());
        continue;
      }
      const double d = x.N(it.name, e);
      // The signed cast comes first because converting a negative double straight to unsigned is
      // undefined. -500 becomes the bytes 0C FE FF FF.
      if (it.kind == 'l') PutLE(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(d)), 4);
      if (it.kind == 'i') PutLE(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(d)), 2);
      if (it.kind == 's') {
        const float f = static_cast<float>(d);
        // The bits are copied into an integer so that PutLE fixes the byte order, whatever the
        // machine's own.
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        PutLE(out, u, 4);
      }
      if (it.kind == 'd') {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        PutLE(out, u, 8);
      }
    }
  }
  return out;
}

// A sample code that tells channel and frame apart (frame from 1).
inline std::int16_t Code(int channel, int frame) {
  // Channel 1 runs from 993 down to 552 over 64 frames and channel 2 from 1993 to 1552, so at that
  // length the channels share no value. Channel 32 still fits 16 bits, at 31993.
  return static_cast<std::int16_t>(channel * 1000 - frame * 7);
}

// Channel-major samples: for each enabled channel, its frames 1..n.
inline void AppendChannelMajor(std::vector<std::uint8_t>& out, const std::vector<int>& channels, int n) {
  // The header is not consulted: channels and n must agree with its ChannelOn and SignalDataN.
  // Channels {1, 2} with n = 2 give 993, 986, 1993, 1986.
  for (int c : channels)
    for (int f = 1; f <= n; ++f) PutLE(out, static_cast<std::uint16_t>(Code(c, f)), 2);
}
// Frame-interleaved samples: frame after frame, enabled channels in order.
inline void AppendInterleaved(std::vector<std::uint8_t>& out, const std::vector<int>& channels, int n) {
  // The same channels and n give 993, 1993, 986, 1986 here.
  for (int f = 1; f <= n; ++f)
    for (int c : channels) PutLE(out, static_cast<std::uint16_t>(Code(c, f)), 2);
}

// Binary mode keeps bytes equal to a newline from being translated on Windows, which would shift
// the samples.
inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream o(path, std::ios::binary | std::ios::trunc);
  o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fx
