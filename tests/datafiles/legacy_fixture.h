// Writers of ЗЕНТ-16 (zen) and ДОРВИ-8 (dor) files for the tests, made from
// the published layouts field by field (offsets written out here, not taken
// from the program), little-endian.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <functional>

#include "common/cp1251.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "record_snapshot.h"

namespace legacy {

inline void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int bytes) {
  // A field past the end grows the buffer with zeros, and one inside it is overwritten in place,
  // so fields can be put in any order.
  if (b.size() < at + static_cast<std::size_t>(bytes)) b.resize(at + static_cast<std::size_t>(bytes), 0);
  for (int i = 0; i < bytes; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutI16(std::vector<std::uint8_t>& b, std::size_t at, std::int16_t v) {
  Put(b, at, static_cast<std::uint16_t>(v), 2);
}
inline void PutI32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
  Put(b, at, static_cast<std::uint32_t>(v), 4);
}
inline void PutF32(std::vector<std::uint8_t>& b, std::size_t at, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  Put(b, at, u, 4);
}
inline void PutF64(std::vector<std::uint8_t>& b, std::size_t at, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  Put(b, at, u, 8);
}
inline void PutText(std::vector<std::uint8_t>& b, std::size_t at, const std::string& utf8, std::size_t width,
                    char pad = ' ') {
  // Width counts cp1251 bytes. No length is stored with the text; where a layout has a length
  // byte, the caller writes it.
  std::string s = kelvora::Utf8ToCp1251(utf8);
  s.resize(width, pad);
  if (b.size() < at + width) b.resize(at + width, 0);
  std::memcpy(b.data() + at, s.data(), width);
}

// ---- ЗЕНТ-16 --------------------------------------------------------------

struct ZenBlock {
  int channel = 1;
  std::string name = "Канал";
  int type = 5;
  float ku = 2.0f;
  float scale = 1.25f;
  std::vector<std::uint8_t> samples;
};

// The defaults make a consistent file. Setting stationLength, samplesPerChannel or blockCount
// changes only the number stored in the header, not the text or blocks written, which is how a
// test makes the two disagree.
struct ZenSpec {
  std::string station = "Волжская ГЭС";
  int stationLength = -1;  // -1: the text's own length
  std::string mode = "Холостой ход";
  std::int16_t agregat = 3;
  std::int16_t poles = 24;
  float rpm = 250.0f;
  std::int16_t revolutions = 4;
  double date = 40000.25;
  float rotation = 2.0f;  // revolutions a second
  // INT32_MIN rather than -1, so that 0 and small negative counts can be written as they are.
  static constexpr std::int32_t kAuto = INT32_MIN;
  std::int32_t samplesPerChannel = kAuto;  // kAuto: the first block's sample count
  int blockCount = -1;                     // -1: the number of blocks
  std::array<std::int32_t, 201> marks{};
  std::array<float, 64> probes{};  // channel 1..16 x probe 1..4, probe fastest
  float remark0 = 1.5f, remark8 = 8.25f, remark12 = 12.5f, remark3 = 3.75f, remark1 = 0.5f;
  std::int32_t remark2 = 123456;
  std::int16_t remark24 = 24, remark7 = -7, remark10 = -12;
  std::vector<ZenBlock> blocks;
};

inline std::vector<std::uint8_t> MakeZen(const ZenSpec& z) {
  // The fixed header is 1416 bytes and the blocks are appended after it; header bytes not set
  // below stay zero.
  std::vector<std::uint8_t> b(1416, 0);
  const std::string station = kelvora::Utf8ToCp1251(z.station);
  const std::string mode = kelvora::Utf8ToCp1251(z.mode);
  // The length byte stands before the text and counts cp1251 bytes: the default station gives 12,
  // though its UTF-8 form is 23 bytes long.
  b[16] =
      static_cast<std::uint8_t>(z.stationLength >= 0 ? z.stationLength : static_cast<int>(station.size()));
  PutText(b, 17, z.station, 40);
  b[57] = static_cast<std::uint8_t>(mode.size());
  PutText(b, 58, z.mode, 40);
  PutI16(b, 260, z.agregat);
  PutI16(b, 262, z.poles);
  PutF32(b, 264, z.rpm);
  PutF32(b, 272, z.remark0);
  PutI32(b, 280, z.remark2);
  PutI16(b, 284, z.remark24);
  PutI16(b, 286, z.remark7);
  PutI16(b, 288, z.remark10);
  PutI16(b, 292, z.revolutions);
  PutF64(b, 296, z.date);
  PutF32(b, 308, 99.0f);
  PutF32(b, 316, z.rotation);
  b[322] = static_cast<std::uint8_t>(z.blockCount >= 0 ? z.blockCount : static_cast<int>(z.blocks.size()));
  // Only the first block sets the count, and no blocks give 0. Blocks of other lengths are still
  // written whole.
  const std::int32_t n = z.samplesPerChannel != ZenSpec::kAuto
                             ? z.samplesPerChannel
                             : (z.blocks.empty() ? 0 : static_cast<std::int32_t>(z.blocks[0].samples.size()));
  PutI32(b, 324, n);
  // Channel c, probe p, both from 1, is element (c - 1) * 4 + p - 1: channel 2, probe 3 is element
  // 6, at 328 + 24 = 352. The array ends at 584, where the marks begin.
  for (int i = 0; i < 64; ++i)
    PutF32(b, 328 + 4 * static_cast<std::size_t>(i), z.probes[static_cast<std::size_t>(i)]);
  for (int k = 0; k < 201; ++k)
    PutI32(b, 584 + 4 * static_cast<std::size_t>(k), z.marks[static_cast<std::size_t>(k)]);
  PutF32(b, 1392, z.remark8);
  PutF32(b, 1396, z.remark12);
  PutF32(b, 1400, z.remark3);
  PutF32(b, 1404, z.remark1);
  for (const ZenBlock& blk : z.blocks) {
    // Taken before the buffer grows, since the block's offsets count from here. Samples start at
    // 668 but the block adds 669 bytes to their size, so one zero byte follows them. With 1024
    // samples the first block starts at 1416 and the next at 3109.
    const std::size_t at = b.size();
    b.resize(at + 669 + blk.samples.size(), 0);
    b[at] = static_cast<std::uint8_t>(blk.channel);
    const std::string name = kelvora::Utf8ToCp1251(blk.name);
    b[at + 1] = static_cast<std::uint8_t>(name.size());
    PutText(b, at + 2, blk.name, 80);
    b[at + 83] = static_cast<std::uint8_t>(blk.type);
    PutF32(b, at + 84, blk.ku);
    PutF32(b, at + 108, blk.scale);
    std::memcpy(b.data() + at + 668, blk.samples.data(), blk.samples.size());
  }
  return b;
}

// ---- ДОРВИ-8 --------------------------------------------------------------

struct DorRecord {
  int channel = 1;
  int year = 2004, first = 15, second = 3, hour = 10, minute = 20, secondOfMinute = 30;
  std::string name = "Подшипник";
  // When false, the rest of the 256 bytes is filled with 'x', so the name runs up to the samples
  // with no terminator.
  bool nameNul = true;  // a NUL after the name
  float divisor = 2.0f;
  float divisorEarly = 5.0f;  // at offset 37, replaced by the one at 1,877
  std::array<std::uint8_t, 1024> samples{};
};

struct DorSpec {
  std::uint8_t agregat = 2;
  float frequencyStep = 0.25f;
  float rpm = 150.0f;
  float remark0 = 1.5f, remark8 = 8.5f, remark2 = 2.25f, remark10 = 10.5f, remark12 = 12.75f, runout = 0.125f;
  std::string mode = "Номинальный режим";
  std::array<float, 21> probes{};  // channel 1..7 x probe 1..3, probe fastest
  std::array<std::int32_t, 40> marks{};
  std::vector<DorRecord> records;
  int activeChannel = -1;  // -1: the first record's channel (the same byte)
  // Trailer.
  std::string station = "Саратовская ГЭС";
  std::uint8_t trailerFirstByte = 0;  // when it is not the station's first byte
  // trailerFirstByte is used only when this is true; it then replaces the first byte of the
  // station text.
  bool stationFromByte = false;
  std::array<std::uint8_t, 7> types{1, 0, 14, 15, 5, 2, 3};
  std::array<float, 7> ku{10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 60.0f, 70.0f};
};

inline std::vector<std::uint8_t> MakeDor(const DorSpec& d) {
  // The header ends where the 40 marks do: 396 + 160 = 556. The records start there.
  std::vector<std::uint8_t> b(556, 0);
  b[2] = d.agregat;
  PutF32(b, 10, d.frequencyStep);
  b[16] = 99;
  PutF32(b, 26, d.remark0);
  PutF32(b, 30, d.remark8);
  PutF32(b, 34, d.remark2);
  PutF32(b, 46, d.rpm);
  PutF32(b, 50, d.remark10);
  PutF32(b, 54, d.remark12);
  PutF32(b, 58, d.runout);
  PutText(b, 62, d.mode, 56, '\0');
  // Three probes per channel here: channel 2, probe 1 is element 3, at 142 + 12 = 154.
  for (int i = 0; i < 21; ++i)
    PutF32(b, 142 + 4 * static_cast<std::size_t>(i), d.probes[static_cast<std::size_t>(i)]);
  for (int k = 0; k < 40; ++k)
    PutI32(b, 396 + 4 * static_cast<std::size_t>(k), d.marks[static_cast<std::size_t>(k)]);
  for (const DorRecord& r : d.records) {
    // Records have a fixed size, so record k, from 0, starts at 556 + 1885 * k.
    const std::size_t at = b.size();
    b.resize(at + 1885, 0);
    b[at] = static_cast<std::uint8_t>(r.channel);
    Put(b, at + 1, static_cast<std::uint16_t>(r.year), 2);
    // This and the next four values take one byte each at every second offset; the bytes between
    // them stay zero.
    b[at + 3] = static_cast<std::uint8_t>(r.first);
    b[at + 5] = static_cast<std::uint8_t>(r.second);
    b[at + 7] = static_cast<std::uint8_t>(r.hour);
    b[at + 9] = static_cast<std::uint8_t>(r.minute);
    b[at + 11] = static_cast<std::uint8_t>(r.secondOfMinute);
    PutF32(b, at + 37, r.divisorEarly);
    PutF32(b, at + 41, 3.0f);
    PutText(b, at + 85, r.name, 256, r.nameNul ? '\0' : 'x');
    std::memcpy(b.data() + at + 341, r.samples.data(), 1024);
    PutF32(b, at + 1877, r.divisor);
    PutF32(b, at + 1881, 4.0f);
  }
  // The trailer follows the last record, so its place depends on their number: 2441 after one. Its
  // seven Singles from 88 end exactly at 116.
  const std::size_t tr = b.size();
  b.resize(tr + 116, 0);
  PutText(b, tr, d.station, 35, '\0');
  if (d.stationFromByte) b[tr] = d.trailerFirstByte;
  for (int c = 0; c < 7; ++c) {
    b[tr + 81 + static_cast<std::size_t>(c)] = d.types[static_cast<std::size_t>(c)];
    PutF32(b, tr + 88 + 4 * static_cast<std::size_t>(c), d.ku[static_cast<std::size_t>(c)]);
  }
  // Done last, because the record loop has already written the first record's channel to this
  // byte. Without records it is the first byte of the trailer.
  if (d.activeChannel >= 0) b[556] = static_cast<std::uint8_t>(d.activeChannel);
  return b;
}

// ---- Refusals ---------------------------------------------------------------

// A malformed file: made from a good spec by `edit`, then cut by `cut`;
// the message names the file and holds `reason`.
template <class Spec>
struct RefusalCase {
  const char* name;
  std::function<void(Spec&)> edit;
  std::function<void(std::vector<std::uint8_t>&)> cut;
  const char* reason;
};

// For cases spoilt by edit alone: calling an empty std::function would throw.
inline void NoCut(std::vector<std::uint8_t>&) {}

// Writes the bytes to `path`, imports them over a recognisable record and
// expects a refusal with one critical message and the record as it was.
inline void ExpectRefused(const std::vector<std::uint8_t>& bytes, const QString& path, bool (*import)(),
                          const char* reason) {
  // ASSERT_ macros return from this helper only, so the calling test goes on after such a failure.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  // Closed before the import so that the buffered bytes are on disk when it reads them.
  f.close();
  FillRecognisableRecord();
  // import takes no arguments, so the path is handed over here, and before the snapshot so that
  // this assignment cannot count as a change made by the import.
  PathFileData = path;
  const RecordSnapshot before = RecordSnapshot::Take();
  // Cleared just before the import, so the count of one below covers its messages alone.
  dialogs::Script::ClearShown();
  EXPECT_FALSE(import());
  EXPECT_TRUE(before == RecordSnapshot::Take());
  // Stops here when no message was shown, since back() on an empty list is undefined.
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  const auto& box = dialogs::Script::ShownDialogs().back();
  EXPECT_EQ(box.icon(), vbCritical);
  EXPECT_TRUE(box.text.contains(path)) << box.text.toStdString();
  EXPECT_TRUE(box.text.contains(QString::fromUtf8(reason))) << box.text.toStdString();
}

}  // namespace legacy
