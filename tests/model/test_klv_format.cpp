// The byte layout of the 21 header versions, field by field, and the format
// helpers that need no globals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "datafiles/klv_fixture.h"
#include "model/klvFormat.h"

using namespace kelvora;

namespace {

// The two offsets help to place a change of layout. From version 12 to 13 the length and both
// offsets grow by 1600, so the new bytes lie ahead of SignalDataN. From 11 to 12 the length grows
// by 7004 while the offsets stay, so those bytes follow the start of Remark.
struct VersionRow {
  int version, length, signalDataNAt, remarkAt;
};
// The published table of header versions: length and two check offsets.
const VersionRow kVersions[] = {
    {0, 5238, 4234, 4238},     {1, 5366, 4362, 4366},   {2, 5514, 4490, 4514},   {3, 5534, 4510, 4534},
    {4, 6334, 5310, 5334},     {5, 6594, 5570, 5594},   {6, 6606, 5578, 5606},   {7, 7622, 5578, 6622},
    {8, 6878, 5834, 5878},     {9, 7006, 5962, 6006},   {10, 7134, 6090, 6134},  {11, 7169, 6094, 6169},
    {12, 14173, 6094, 6169},   {13, 15773, 7694, 7769}, {14, 15773, 7694, 7769}, {15, 15774, 7694, 7770},
    {16, 15778, 7698, 7774},   {17, 15804, 7698, 7800}, {18, 15804, 7698, 7800}, {19, 16956, 8850, 8952},
    {20, 23100, 14994, 15096},
};

TEST(KlvLayout, LengthsAndCheckOffsetsMatchTheVersionTable) {
  for (const VersionRow& r : kVersions) {
    SCOPED_TRACE(r.version);
    // The tests' own writer first, so that the fixtures can be trusted.
    EXPECT_EQ(fx::Length(r.version), r.length);
    EXPECT_EQ(fx::OffsetOf(r.version, "SignalDataN"), r.signalDataNAt);
    EXPECT_EQ(fx::OffsetOf(r.version, "Remark"), r.remarkAt);
    const klv::Layout* l = klv::LayoutOf(r.version);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->length, r.length);
    EXPECT_EQ(l->OffsetOf(klv::Field::SignalDataN), r.signalDataNAt);
    EXPECT_EQ(l->OffsetOf(klv::Field::Remark), r.remarkAt);
  }
  // Versions run from 0 to 20. Any other number gives a null pointer, which a caller must check
  // for before using the layout.
  EXPECT_EQ(klv::LayoutOf(21), nullptr);
  EXPECT_EQ(klv::LayoutOf(-1), nullptr);
}

TEST(KlvLayout, EveryFieldSitsWhereTheWriterPutsIt) {
  for (int v = 0; v <= 20; ++v) {
    SCOPED_TRACE(v);
    const klv::Layout& l = *klv::LayoutOf(v);
    const auto items = fx::LayoutOf(v);
    // The loop below indexes both lists with one counter, so unequal sizes must end the test here.
    ASSERT_EQ(l.fields.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(klv::FieldName(l.fields[i].field), items[i].name);
      // The library's stored offset is held against the one the test writer works out for itself,
      // so an error in either shows up as a difference.
      EXPECT_EQ(l.offsets[i], fx::OffsetOf(v, items[i].name)) << items[i].name;
    }
  }
}

TEST(KlvLayout, Version20OffsetsOfTheCurrentHeader) {
  // The fields are packed without padding: StepDesc is eight bytes wide and starts at 34, which is
  // no multiple of eight. The distance to the next entry is the size of a field, so ChannelOn
  // takes 334 - 206 = 128 bytes, four for each of the 32 channels.
  const std::pair<const char*, int> table[] = {
      {"Signature", 0},
      {"VersionMajor", 10},
      {"VersionMinor", 14},
      {"VersionRevision", 18},
      {"Polus", 22},
      {"FreqSety", 26},
      {"NumberRotorRecord", 30},
      {"StepDesc", 34},
      {"SignalDuration", 42},
      {"FreqDesc", 46},
      {"FreqDescR", 50},
      {"FreqRotorN", 54},
      {"FreqOneGarmonic", 62},
      {"Station", 70},
      {"Agregat", 120},
      {"Mode", 124},
      {"RecordDateTime", 174},
      {"FirstChannelActive", 182},
      {"Imposition", 186},
      {"ViewScan", 190},
      {"BlockSizeFFT", 194},
      {"BlockSizeFFTa", 198},
      {"BlockSizeFFTr", 202},
      {"ChannelOn", 206},
      {"ChannelActive", 334},
      {"ChannelType", 462},
      {"ChannelPlace", 590},
      {"ChannelDirect", 2190},
      {"ChannelKu", 2990},
      {"ChannelZero", 3118},
      {"ChannelF", 3246},
      {"ChannelKS", 4846},
      {"ChannelColor", 4974},
      {"ChannelVolume", 5102},
      {"ChannelSensorName", 5230},
      {"ChannelY", 6030},
      {"ChannelYm", 6158},
      {"ChannelDifferential", 6286},
      {"ChannelProbeFreq", 6290},
      {"ChannelFilter", 14482},
      {"SignalDataN", 14994},
      {"InputMode", 14998},
      {"SynchroAdType", 15002},
      {"SynchroAdMode", 15006},
      {"SynchroAdChannel", 15010},
      {"SynchroAdPorog", 15014},
      {"ViewStyle", 15018},
      {"E140SN", 15022},
      {"ModeRec", 15038},
      {"RecTimeHour", 15042},
      {"RecTimeMin", 15046},
      {"RecTimeSec", 15050},
      {"RecTimeHourCycle", 15054},
      {"RecTimeMinCycle", 15058},
      {"RecTimeSecCycle", 15062},
      {"SolidFileName", 15066},
      {"FreqADC", 15092},
      {"Remark", 15096},
      {"MarkerN", 16096},
      {"MarkerDate", 16100},
      {"MarkerRemark", 16900},
      {"MarkerColor", 21900},
      {"MarkerOn", 22300},
      {"MarkerShift", 22700},
  };
  for (const auto& [name, offset] : table) EXPECT_EQ(fx::OffsetOf(20, name), offset) << name;
  // Equal counts show that the table leaves out no field of the version.
  EXPECT_EQ(fx::LayoutOf(20).size(), std::size(table));
}

TEST(KlvHeaderCodec, EveryVersionRoundTripsByteForByte) {
  for (int v = 0; v <= 20; ++v) {
    SCOPED_TRACE(v);
    const auto bytes = fx::Header(v, fx::Distinct(v));
    klv::KlvHeader h;
    ASSERT_TRUE(klv::ParseHeader(bytes.data(), bytes.size(), *klv::LayoutOf(v), h));
    // Equal bytes mean that parsing loses nothing: any part of the header that KlvHeader did not
    // hold would come back changed.
    EXPECT_EQ(klv::SerializeHeader(h, *klv::LayoutOf(v)), bytes);
    // A buffer one byte short must be refused, not read in part.
    EXPECT_FALSE(klv::ParseHeader(bytes.data(), bytes.size() - 1, *klv::LayoutOf(v), h));
  }
}

TEST(KlvHeaderCodec, FieldsLandInTheirMembers) {
  // Version 15 still has Imposition before FirstChannelActive, version 16 the other way round.
  for (int v : {15, 16, 20}) {
    SCOPED_TRACE(v);
    const fx::Values x = fx::Distinct(v);
    const auto bytes = fx::Header(v, x);
    klv::KlvHeader h;
    ASSERT_TRUE(klv::ParseHeader(bytes.data(), bytes.size(), *klv::LayoutOf(v), h));
    // The two neighbours hold different values, 5 and -1, so reading them in the wrong order would
    // fail here.
    EXPECT_EQ(h.FirstChannelActive, 5);
    EXPECT_EQ(h.Imposition, -1);
    EXPECT_EQ(h.Polus, 48);
    EXPECT_EQ(h.FreqSety, x.N("FreqSety"));
    EXPECT_DOUBLE_EQ(h.StepDesc, x.N("StepDesc"));
    // The header keeps this value in single precision, so the expected number is narrowed in the
    // same way before comparing.
    EXPECT_FLOAT_EQ(h.SignalDuration, static_cast<float>(x.N("SignalDuration")));
    EXPECT_EQ(klv::Text(h.Station), "Саяно-Шушенская");
    EXPECT_EQ(klv::Text(h.ChannelPlace[31]), x.Tx("ChannelPlace", 31));
    EXPECT_FLOAT_EQ(h.ChannelKu[7], static_cast<float>(x.N("ChannelKu", 7)));
    EXPECT_EQ(h.ChannelYm[9], x.N("ChannelYm", 9));
    EXPECT_EQ(h.SignalDataN, 64);
    EXPECT_EQ(h.SynchroAdPorog, -500);
    EXPECT_EQ(h.MarkerN, 3);
    EXPECT_DOUBLE_EQ(h.MarkerDate[99], x.N("MarkerDate", 99));
    EXPECT_EQ(h.MarkerShift[42], x.N("MarkerShift", 42));
    // The number of probe values per channel depends on the version, so the flat index is worked
    // out from the layout. With 64 values, the last one of channel 3 is 2 * 64 + 63 = 191.
    const int probes = klv::LayoutOf(v)->probeCount;
    // Channel 3's last probe value: the value index runs fastest.
    EXPECT_FLOAT_EQ(h.ChannelProbeFreq[2][static_cast<std::size_t>(probes - 1)],
                    static_cast<float>(x.N("ChannelProbeFreq", 2 * probes + probes - 1)));
    // Each channel has four filter values, so the last one of channel 32 has the flat index 31 * 4
    // + 3 = 127.
    EXPECT_FLOAT_EQ(h.ChannelFilter[31][3], static_cast<float>(x.N("ChannelFilter", 31 * 4 + 3)));
  }
}

TEST(KlvTexts, FixedWidthFieldsAndRemarks) {
  const std::string sixty(60, 'x');
  EXPECT_EQ(klv::Fixed(sixty, 50), std::string(50, 'x'));
  // The width is counted in bytes of the stored text, whatever the number of letters.
  EXPECT_EQ(klv::Fixed("Волжская", 50).size(), 50u);
  EXPECT_EQ(klv::Fixed("abcde", 50), "abcde" + std::string(45, ' '));
  EXPECT_EQ(klv::Text(klv::Fixed("  ГЭС  ", 50)), "ГЭС");
  // RawText keeps the padding, here 26 - 7 = 19 blanks, while Text strips blanks on both sides.
  EXPECT_EQ(klv::RawText(klv::Fixed("Kelvora", 26)), "Kelvora" + std::string(19, ' '));

  std::array<std::string, klv::kRemarkCount> r;
  r[0] = std::string(32, 'a');
  r[3] = std::string(40, 'b');
  r[27] = std::string(136, 'z');
  const std::string packed = klv::PackRemarks(r);
  // The first 27 remarks get 32 bytes each, 864 in all, and the last one takes the remaining 136,
  // which makes 1000.
  ASSERT_EQ(packed.size(), 1000u);
  EXPECT_EQ(packed.substr(0, 32), std::string(32, 'a'));
  // Slot 3 begins at 3 * 32 = 96. Its 40 characters are cut to 32 so that they cannot run into
  // slot 4.
  EXPECT_EQ(packed.substr(96, 32), std::string(32, 'b'));
  EXPECT_EQ(packed.substr(864, 136), std::string(136, 'z'));
  const auto back = klv::UnpackRemarks(packed, 32);
  EXPECT_EQ(back[3], std::string(32, 'b'));
  EXPECT_EQ(back[27], std::string(136, 'z'));
  // A remark that was never set is packed as blanks and comes back empty.
  EXPECT_EQ(back[5], "");

  std::string ten(1000, ' ');
  ten.replace(20, 4, "abcd");      // slot 2
  ten.replace(270, 6, "последн");  // the last remark from position 271
  // The second argument is the slot width. With a width of 10, slot 2 begins at position 20.
  const auto old = klv::UnpackRemarks(ten, 10);
  EXPECT_EQ(old[2], "abcd");
}

TEST(KlvFrames, CountAndBufferLengthOfContinuousRecords) {
  const std::int64_t h = 23100;
  struct Row {
    std::int64_t frames;
    std::int32_t buffer, blocks;
  };
  // The buffer is the next power of two above the frame count, even when the count is itself one:
  // 4096 gives 8192, and 1 gives 2. It is capped at 1048576, and longer records are divided into
  // blocks of that size, so 1500000 frames need two. Exactly 2097152 frames also fill two, with no
  // empty third.
  const Row rows[] = {{1500000, 1048576, 2}, {2097152, 1048576, 2}, {3000, 4096, 1},
                      {4096, 8192, 1},       {1048576, 1048576, 1}, {1, 2, 1}};
  for (const Row& r : rows) {
    // A frame has one two-byte sample for each of the three channels, so six bytes; the header
    // length is taken off first.
    const auto fc = klv::CountFrames(h + r.frames * 3 * 2, h, 3);
    EXPECT_EQ(fc.bufferFrames, r.buffer) << r.frames;
    EXPECT_EQ(fc.blocks, r.blocks) << r.frames;
    EXPECT_DOUBLE_EQ(fc.frames, static_cast<double>(r.frames));
  }
  // 601 bytes of 6-byte frames: 100 whole frames and one byte of the next.
  EXPECT_NEAR(klv::CountFrames(h + 601, h, 3).frames, 601.0 / 6.0, 1e-12);
}

TEST(KlvValidate, RefusesValuesTheDataModelCannotHold) {
  const klv::Layout& l = *klv::LayoutOf(20);
  // A header that passes validation, made once; the edits below each work on a copy of it.
  const auto good = [] {
    klv::KlvHeader h;
    const auto bytes = fx::Header(20, fx::Distinct(20));
    klv::ParseHeader(bytes.data(), bytes.size(), *klv::LayoutOf(20), h);
    return h;
  }();
  // 64 frames of three two-byte samples are 384 bytes, exactly what the header claims. Raising
  // SignalDataN to 65 would need 390 and must be refused.
  const std::int64_t len = 23100 + 64 * 3 * 2;
  klv::HeaderFacts facts;
  // An empty string means the header is accepted; any other text is a refusal. The facts argument
  // is optional, and several calls below leave it out.
  EXPECT_EQ(klv::ValidateHeader(good, l, len, &facts), "");
  EXPECT_EQ(facts.channelsOn, 3);
  EXPECT_FALSE(facts.continuous);

  using Edit = void (*)(klv::KlvHeader&);
  // Each edit spoils a single field, so a refusal can be put down to that field. Several values
  // lie just past a limit, such as 101 markers, channel 33 or -32769, one below the 16-bit range.
  const Edit edits[] = {
      [](klv::KlvHeader& h) { h.Polus = 0; },
      [](klv::KlvHeader& h) { h.MarkerN = 101; },
      [](klv::KlvHeader& h) { h.MarkerN = -1; },
      [](klv::KlvHeader& h) { h.SynchroAdPorog = 40000; },
      [](klv::KlvHeader& h) { h.InputMode = -32769; },
      [](klv::KlvHeader& h) { h.SignalDataN = 1048577; },
      [](klv::KlvHeader& h) { h.SignalDataN = 0; },
      [](klv::KlvHeader& h) { h.SignalDataN = 65; },  // more samples than the file holds
      [](klv::KlvHeader& h) { h.ChannelOn.fill(0); },
      [](klv::KlvHeader& h) { h.FirstChannelActive = 0; },
      [](klv::KlvHeader& h) { h.FirstChannelActive = 33; },
      [](klv::KlvHeader& h) { h.ChannelType[31] = 17; },
      [](klv::KlvHeader& h) { h.ChannelType[0] = -1; },
      [](klv::KlvHeader& h) { h.ChannelVolume[4] = 4; },
      [](klv::KlvHeader& h) { h.ViewStyle = 11; },
      [](klv::KlvHeader& h) { h.FreqDescR = 0; },
      [](klv::KlvHeader& h) { h.FreqDescR = -1000; },
  };
  for (std::size_t i = 0; i < std::size(edits); ++i) {
    klv::KlvHeader h = good;
    edits[i](h);
    EXPECT_NE(klv::ValidateHeader(h, l, len), "") << "edit " << i;
  }
  // This file is one byte shorter than the header alone.
  EXPECT_NE(klv::ValidateHeader(good, l, 23099), "");
  // Continuous: at least one whole frame behind the header.
  klv::KlvHeader c = good;
  // ModeRec 0 makes the record continuous. SignalDataN still says 64, yet six bytes of data, one
  // frame, are enough: the stored count is not held against the file length in this mode.
  c.ModeRec = 0;
  EXPECT_NE(klv::ValidateHeader(c, l, 23100 + 5), "");
  EXPECT_EQ(klv::ValidateHeader(c, l, 23100 + 6, &facts), "");
  EXPECT_TRUE(facts.continuous);
  // A continuous recording's rate is its module rate's: the measurement
  // rate it stored is not read.
  c.FreqDescR = 0;
  EXPECT_EQ(klv::ValidateHeader(c, l, 23100 + 6), "");
}

}  // namespace

// Seeds for the fuzz targets: one file of every header version (the first
// channel-major, the others also continuous). Written only when asked.
TEST(KlvFixtures, WriteFuzzSeeds) {
  const char* dir = std::getenv("KELVORA_FUZZ_SEED_DIR");
  // Without the variable the test is reported as skipped and writes nothing, so an ordinary run
  // leaves no files behind.
  if (dir == nullptr) GTEST_SKIP() << "KELVORA_FUZZ_SEED_DIR not set";
  for (int v = 0; v <= 20; ++v) {
    fx::Values x = fx::Distinct(v);
    // The count in the header has to agree with the four frames appended below.
    x.num["SignalDataN"] = {4};
    auto b = fx::Header(v, x);
    fx::AppendChannelMajor(b, {1, 2, 5}, 4);
    fx::WriteFile(std::string(dir) + "/v" + std::to_string(v) + ".klv", b);
    if (v >= 17) {
      x.num["ModeRec"] = {0};
      auto c = fx::Header(v, x);
      // Nine frames follow although the header still says four; for a continuous record the frame
      // count comes from the file length.
      fx::AppendInterleaved(c, {1, 2, 5}, 9);
      fx::WriteFile(std::string(dir) + "/v" + std::to_string(v) + "c.klv", c);
    }
  }
}
