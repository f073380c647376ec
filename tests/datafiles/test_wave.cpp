// WAVE import and export.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

#include "core/modDialogs.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileWave.h"
#include "klv_fixture.h"
#include "model/modGlobal.h"

namespace {

// The tests' own WAVE writer: RIFF header with the given fields, then data.
std::vector<std::uint8_t> Wave(int channels, int rate, int bits, const std::vector<std::uint8_t>& data,
                               int fmtSize = 16, std::int32_t dataSize = -1) {
  // With the default 16-byte fmt body the fields land at fixed offsets: format tag at 20, channels
  // at 22, rate at 24, the data identifier at 36, its size at 40 and the samples at 44. Tests that
  // patch single bytes of the result depend on these offsets.
  std::vector<std::uint8_t> b;
  auto id = [&](const char* s) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(s[i]));
  };
  id("RIFF");
  // The 36 is what follows the size field ahead of the samples: 4 bytes for WAVE, 8 + 16 for the
  // fmt chunk and 8 for the data chunk's header.
  fx::PutLE(b, 36 + data.size(), 4);
  id("WAVE");
  id("fmt ");
  fx::PutLE(b, static_cast<std::uint32_t>(fmtSize), 4);
  fx::PutLE(b, 1, 2);
  fx::PutLE(b, static_cast<std::uint16_t>(channels), 2);
  fx::PutLE(b, static_cast<std::uint32_t>(rate), 4);
  fx::PutLE(b, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
  fx::PutLE(b, static_cast<std::uint16_t>(channels * bits / 8), 2);
  fx::PutLE(b, static_cast<std::uint16_t>(bits), 2);
  for (int i = 16; i < fmtSize; ++i) b.push_back(0);
  id("data");
  // A non-negative dataSize replaces the true length, so a test can declare 8 bytes where only 6
  // follow. Zero is a usable override, which is why the default is -1.
  fx::PutLE(b, static_cast<std::uint32_t>(dataSize >= 0 ? dataSize : static_cast<std::int32_t>(data.size())),
            4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// The ramp climbs by 3 a frame, so neighbouring frames differ and a code tells which source frame
// it came from. Long ramps wrap, as only the low 16 bits are kept.
std::vector<std::uint8_t> Mono16(int frames) {
  std::vector<std::uint8_t> d;
  for (int i = 0; i < frames; ++i) fx::PutLE(d, static_cast<std::uint16_t>(i * 3 - 1000), 2);
  return d;
}

// The n-byte little-endian number at byte `at` of a file's bytes.
std::uint32_t LittleEndian(const QByteArray& b, int at, int n) {
  std::uint32_t v = 0;
  // Bytes are taken from the highest down. The cast to unsigned stops a char of 0x80 or more from
  // being sign-extended over the bytes already gathered.
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

// The record lives in globals that outlast a test, so the fixture resets them before each one and
// gives it a fresh temporary directory for its files.
class WaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    Polus = 72;
    FreqSety = 50;
    FreqDesc = 2677;
    SignalDataN = 16;
    Station = "ГЭС";
    BlockSizeFFT = 1048576;
    // All channels start switched on, so an import that switches off the absent ones can be told
    // from a refused one that changes nothing.
    for (int c = 1; c <= 32; ++c) ChannelOn(c) = 1;
    // Channel 9 gets a marker value that the refusal test looks for again at frame 16.
    for (int f = 1; f <= 16; ++f) SignalData(9, f) = 99;
  }
  // ImportWave takes its path from PathFileData, not from an argument. Each call overwrites the
  // same in.wav, so a test may import several times.
  bool Import(const std::vector<std::uint8_t>& bytes) {
    const std::string p = dir.filePath("in.wav").toStdString();
    fx::WriteFile(p, bytes);
    PathFileData = QString::fromStdString(p);
    return ImportWave();
  }
  QTemporaryDir dir;
};

// Stretching 1,000 frames to 1,024 scales the rate alike, 8000 * 1024 / 1000 = 8192, so the
// duration stays 1000 / 8000 = 0.125 s.
TEST_F(WaveTest, MonoFileIsStretchedToAPowerOfTwo) {
  ASSERT_TRUE(Import(Wave(1, 8000, 16, Mono16(1000))));
  EXPECT_EQ(SignalDataN, 1024);
  EXPECT_EQ(FreqDesc, 8192);
  EXPECT_DOUBLE_EQ(TimeRecord, 0.125);
  EXPECT_EQ(ChannelsOnCount, 1);
  EXPECT_EQ(ChannelType(1), 5);
  EXPECT_FLOAT_EQ(ChannelKu(1), 1.0f);
  EXPECT_EQ(ChannelActive(1), 1);
  EXPECT_EQ(ChannelOn(2), 0);
  EXPECT_EQ(ModeRec, 2);
  EXPECT_EQ(Station, "ГЭС");  // the measurement object stays
  int repeats = 0;
  for (int i = 1; i <= 1024; ++i) {
    // The step is 1000 / 1024, which a double holds exactly, so floor gives no rounding surprises:
    // frame 2 takes source 0 again and frame 3 takes source 1.
    const int k = static_cast<int>(std::floor((i - 1) * 0.9765625));
    ASSERT_EQ(SignalData(1, i), k * 3 - 1000) << i;
    if (i > 1 && SignalData(1, i) == SignalData(1, i - 1)) ++repeats;
  }
  // 1,024 frames drawn from 1,000 distinct codes must repeat a neighbour exactly 24 times, which
  // shows that no source frame was dropped.
  EXPECT_EQ(repeats, 24);
}

TEST_F(WaveTest, ExactPowerOfTwoAndEightBitStereo) {
  ASSERT_TRUE(Import(Wave(1, 44100, 16, Mono16(1024))));
  EXPECT_EQ(FreqDesc, 44100);
  EXPECT_EQ(SignalData(1, 1024), 1023 * 3 - 1000);
  // 8-bit WAVE samples are unsigned with silence at 128, so 128 is subtracted. The bytes are
  // interleaved: 0 and 128 form frame 1 of channels 1 and 2, 255 and 7 form frame 2.
  ASSERT_TRUE(Import(Wave(2, 1000, 8, {0, 128, 255, 7})));
  EXPECT_EQ(SignalDataN, 2);
  EXPECT_EQ(SignalData(1, 1), -128);
  EXPECT_EQ(SignalData(2, 1), 0);
  EXPECT_EQ(SignalData(1, 2), 127);
  EXPECT_EQ(SignalData(2, 2), 7 - 128);
  EXPECT_EQ(ChannelsOnCount, 2);
}

TEST_F(WaveTest, EveryChannelGoesToItsOwnCodesTakenWholeOrStretched) {
  // Three channels of 16 bits: sample j of frame i is 100 i + j - 300. Eight
  // frames are taken as they are, six stretched to eight.
  for (const int frames : {8, 6}) {
    std::vector<std::uint8_t> d;
    for (int i = 0; i < frames; ++i)
      for (int j = 0; j < 3; ++j) fx::PutLE(d, static_cast<std::uint16_t>(100 * i + j - 300), 2);
    // Overwriting the codes keeps the results of the 8-frame pass from satisfying the checks of
    // the 6-frame pass.
    for (int f = 1; f <= 8; ++f)
      for (int k = 1; k <= 3; ++k) SignalData(k, f) = 555;
    ASSERT_TRUE(Import(Wave(3, 8000, 16, d))) << frames;
    ASSERT_EQ(SignalDataN, 8);
    EXPECT_EQ(ChannelsOnCount, 3);
    for (int i = 0; i < 8; ++i) {
      // With 6 frames the sources are 0, 0, 1, 2, 3, 3, 4, 5, so frames 0 and 3 are the ones
      // doubled.
      const int source = i * frames / 8;  // floor(i * frames / 8), exact here
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(SignalData(j + 1, i + 1), 100 * source + j - 300)
            << frames << " frame " << i << " channel " << j;
    }
  }
}

TEST_F(WaveTest, LongFileIsThinnedAfterAWarning) {
  // The size message is only a warning: the import still succeeds, keeping 1,048,576 of the
  // 3,000,000 frames.
  ASSERT_TRUE(Import(Wave(1, 48000, 16, Mono16(3000000))));
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].text, "Файл слишком большой!");
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].icon(), vbExclamation);
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].title, "Внимание");
  EXPECT_EQ(SignalDataN, 1048576);
  for (int i : {2, 1000, 1048576}) {
    // The step is 3000000 / 1048576. Frame 2 takes source 2 and expects -994; for the later frames
    // k * 3 - 1000 can leave the 16-bit range, so the expected value is wrapped as Mono16 wraps
    // it.
    const int k = static_cast<int>(std::floor((i - 1) * 2.86102294921875));
    EXPECT_EQ(SignalData(1, i), static_cast<std::int16_t>(k * 3 - 1000));
  }
}

TEST_F(WaveTest, PadChunkIsSkippedOnce) {
  std::vector<std::uint8_t> b = Wave(1, 1000, 16, {});
  // Cutting at 36 keeps the RIFF header and the fmt chunk and drops the data header, so another
  // chunk can stand in its place.
  b.resize(36);
  b.insert(b.end(), {'P', 'A', 'D', ' '});
  fx::PutLE(b, 2004, 4);
  // The PAD body fills bytes 44 to 2047, which puts the data header at 2048 and the first sample
  // at 2056.
  b.resize(44 + 2004, 0xAA);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  fx::PutLE(b, 4, 4);
  // Unequal bytes show a swapped byte order, and 0xFFFF must read as -1, which shows that samples
  // are signed. Two frames are already a power of two, so nothing is stretched.
  fx::PutLE(b, 0x0102, 2);
  fx::PutLE(b, 0xFFFF, 2);
  ASSERT_EQ(b.size(), 2056u + 4);
  ASSERT_TRUE(Import(b));
  EXPECT_EQ(SignalData(1, 1), 0x0102);
  EXPECT_EQ(SignalData(1, 2), -1);
}

TEST_F(WaveTest, BadFilesAreRefusedAndMemoryStays) {
  auto padTruncated = [] {
    // The patched file is 52 bytes long, and a PAD body of 8 bytes from offset 44 ends exactly
    // there.
    std::vector<std::uint8_t> b = Wave(1, 1000, 16, Mono16(4));
    b[36] = 'P', b[37] = 'A', b[38] = 'D', b[39] = ' ';
    return b;  // the pad size (8) points at a chunk header that is not wholly there
  };
  struct Case {
    std::vector<std::uint8_t> bytes;
    QString text;
  };
  std::vector<std::uint8_t> notRiff = Wave(1, 1000, 16, Mono16(4));
  notRiff[0] = 'X';
  std::vector<std::uint8_t> notWave = Wave(1, 1000, 16, Mono16(4));
  notWave[8] = 'X';
  std::vector<std::uint8_t> notFmt = Wave(1, 1000, 16, Mono16(4));
  notFmt[12] = 'L', notFmt[13] = 'I', notFmt[14] = 'S', notFmt[15] = 'T';
  std::vector<std::uint8_t> cyrillicId = Wave(1, 1000, 16, Mono16(4));
  // These are Windows-1251 letters; the message must quote the identifier decoded, not as raw
  // bytes.
  cyrillicId[12] = 0xC4, cyrillicId[13] = 0xC0, cyrillicId[14] = 0xD2, cyrillicId[15] = 0xC0;  // "ДАТА"
  std::vector<std::uint8_t> notPcm = Wave(1, 1000, 16, Mono16(4));
  // Byte 20 is the low byte of the format tag, where 1 is PCM and 3 is floating point.
  notPcm[20] = 3;
  // Each entry spoils one thing and keeps the rest plausible. The 33-channel file holds one whole
  // frame, so only the channel count is at fault, while 3 samples in 2 channels make 6 bytes, not
  // a multiple of the 4-byte frame.
  const Case cases[] = {
      {{}, "Файл слишком короткий."},
      {notRiff, "Файл не RIFF формата."},
      {notWave, "Файл не WAVE формата."},
      {notFmt, "Файл неизвестного формата: LIST"},
      {cyrillicId, "Файл неизвестного формата: ДАТА"},
      {notPcm, "Файл не PCM формата."},
      {Wave(1, 1000, 16, Mono16(4), 18), "Файл неизвестного формата."},
      {Wave(1, 1000, 24, Mono16(6)), "Файл неподдерживаемого 24-битного формата."},
      {Wave(0, 1000, 16, Mono16(4)), "Неподдерживаемое количество каналов: 0"},
      {Wave(33, 1000, 16, Mono16(33)), "Неподдерживаемое количество каналов: 33"},
      {Wave(2, 1000, 16, Mono16(3)), "Некорректный размер данных."},
      {Wave(1, 1000, 16, Mono16(2), 16, 0), "Некорректный размер данных."},
      {Wave(1, 1000, 16, Mono16(3), 16, 8), "Некорректный размер данных."},  // data cut off
      {Wave(1, 0, 16, Mono16(4)), "Некорректная частота дискретизации."},
      {padTruncated(), "Некорректная структура файла."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    dialogs::Script::ClearShown();
    // The size and rate are noted before each attempt, because a refusal must leave the record in
    // memory as it was.
    const std::int32_t n = SignalDataN, rate = FreqDesc;
    EXPECT_FALSE(Import(c.bytes));
    ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
    EXPECT_EQ(dialogs::Script::ShownDialogs()[0].text, c.text);
    EXPECT_EQ(dialogs::Script::ShownDialogs()[0].title, "Ошибка");
    EXPECT_EQ(dialogs::Script::ShownDialogs()[0].icon(), vbCritical);
    EXPECT_EQ(SignalDataN, n);
    EXPECT_EQ(FreqDesc, rate);
    EXPECT_EQ(ChannelOn(32), 1);
    EXPECT_EQ(SignalData(9, 16), 99);
  }
  dialogs::Script::ClearShown();
  PathFileData = dir.filePath("nothing.wav");
  EXPECT_FALSE(ImportWave());
  EXPECT_EQ(dialogs::Script::ShownDialogs().at(0).text, "Файл не найден.");
}

TEST_F(WaveTest, ExportOfTheRecordAndOfTheSound) {
  // Gaps between the chosen channels show that the file packs the channels that are on side by
  // side, in rising order: 1, 4, 9.
  for (int c = 1; c <= 32; ++c) ChannelOn(c) = (c == 1 || c == 4 || c == 9) ? 1 : 0;
  CountChannelsOn();
  SignalDataN = 4096;
  FreqDesc = 2000;
  for (int f = 1; f <= 4096; ++f)
    for (int c : {1, 4, 9}) SignalData(c, f) = fx::Code(c, f);
  PathFileData = dir.filePath("out.wav");
  ASSERT_TRUE(ExportWave());
  QFile f(PathFileData);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.readAll();
  auto u = [&b](int at, int n) { return LittleEndian(b, at, n); };
  // 4,096 frames of 3 channels at 2 bytes each make 24,576 bytes.
  ASSERT_EQ(b.size(), 44 + 24576);
  EXPECT_EQ(b.left(4), "RIFF");
  EXPECT_EQ(u(4, 4), 24612u);
  EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
  EXPECT_EQ(u(16, 4), 16u);
  EXPECT_EQ(u(20, 2), 1u);
  EXPECT_EQ(u(22, 2), 3u);
  EXPECT_EQ(u(24, 4), 2000u);
  EXPECT_EQ(u(28, 4), 12000u);
  EXPECT_EQ(u(32, 2), 6u);
  EXPECT_EQ(u(34, 2), 16u);
  EXPECT_EQ(b.mid(36, 4), "data");
  EXPECT_EQ(u(40, 4), 24576u);
  // Nine frames of 6 bytes precede frame 10, and channel 9 is third in a frame, 4 bytes in.
  EXPECT_EQ(static_cast<std::int16_t>(u(44 + 6 * 9 + 4, 2)), fx::Code(9, 10));
  EXPECT_EQ(static_cast<std::int16_t>(u(44 + 2, 2)), fx::Code(4, 1));

  ActiveChannel = 4;
  // The zero code is subtracted before the gain, which is 32 here: (50 - 10) * 32 = 1280. The
  // second sample would reach 2000 * 32 = 64000 and is held at 32767 instead of wrapping.
  ChannelMax(4) = 1000;
  ChannelZeroCode(4) = 10;
  SignalData(4, 1) = 50;
  SignalData(4, 2) = 10 + 2000;  // beyond the 16-bit range after the gain
  const QString sound = dir.filePath("Kelvora.wav");
  ASSERT_TRUE(ExportWaveSound(sound, 11025));
  QFile s(sound);
  ASSERT_TRUE(s.open(QIODevice::ReadOnly));
  const QByteArray sb = s.readAll();
  ASSERT_EQ(sb.size(), 44 + 4096 * 2);
  // The low byte is masked because char may be signed; the high byte keeps its sign to give the
  // sample's.
  EXPECT_EQ(static_cast<std::int16_t>((sb[44] & 0xFF) | sb[45] << 8), 1280);
  EXPECT_EQ(static_cast<std::int16_t>((sb[46] & 0xFF) | sb[47] << 8), 32767);
  // A maximum of zero cannot be divided by; the sample then comes out with no gain, as 50 - 10 =
  // 40.
  ChannelMax(4) = 0;
  ASSERT_TRUE(ExportWaveSound(sound, 11025));
  s.close();
  ASSERT_TRUE(s.open(QIODevice::ReadOnly));
  EXPECT_EQ(static_cast<std::int16_t>((s.read(46)[44] & 0xFF)), 40);
}

// A record whose arrays end in frames nobody recorded (a block of a
// continuous recording, 3,000 of 4,096 frames): the file holds the recorded
// frames only, and opened again the record lasts as long as it was recorded.
TEST_F(WaveTest, ExportWritesTheRecordedFramesOnly) {
  for (int c = 1; c <= 32; ++c) ChannelOn(c) = (c == 2 || c == 5) ? 1 : 0;
  CountChannelsOn();
  SignalDataN = 4096;
  FreqDesc = 2000;
  for (int f = 1; f <= 4096; ++f)
    for (int c : {2, 5}) SignalData(c, f) = f <= 3000 ? fx::Code(c, f) : 0;
  SetSignalDataNRecorded(3000);
  PathFileData = dir.filePath("block.wav");
  ASSERT_TRUE(ExportWave());
  QFile f(PathFileData);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.readAll();
  auto u = [&b](int at, int n) { return LittleEndian(b, at, n); };
  // 3,000 frames of 2 channels at 2 bytes each; the 1,096 unrecorded frames add nothing to the
  // file.
  ASSERT_EQ(b.size(), 44 + 3000 * 2 * 2);
  EXPECT_EQ(u(4, 4), 36u + 12000u);
  EXPECT_EQ(u(40, 4), 12000u);
  // The last frame in the file is recorded frame 3,000.
  EXPECT_EQ(static_cast<std::int16_t>(u(44 + 4 * 2999, 2)), fx::Code(2, 3000));
  EXPECT_EQ(static_cast<std::int16_t>(u(44 + 4 * 2999 + 2, 2)), fx::Code(5, 3000));
  // The sound of a channel likewise.
  ActiveChannel = 2;
  const QString sound = dir.filePath("Kelvora.wav");
  ASSERT_TRUE(ExportWaveSound(sound, 11025));
  EXPECT_EQ(QFileInfo(sound).size(), 44 + 3000 * 2);

  // The sound went to a path of its own, so PathFileData still names block.wav. The scaled rate,
  // 2000 * 4096 / 3000 = 2730.67, must become whole, which shifts the duration by less than 0.0004
  // s and explains the tolerance below.
  ASSERT_TRUE(ImportWave());
  // 3,000 frames at 2,000 Hz, stretched to 4,096 at the rate rounded to a
  // whole number: not the 2.048 s of the arrays.
  EXPECT_NEAR(TimeRecord, 1.5, 1e-3);
}

}  // namespace

namespace {
// Seeds for the WAVE fuzz target, written only when asked.
TEST(WaveFixtures, WriteFuzzSeeds) {
  const char* dir = std::getenv("KELVORA_FUZZ_SEED_DIR");
  // The skip also returns from the test, so the string below is not built from a null pointer.
  if (dir == nullptr) GTEST_SKIP() << "KELVORA_FUZZ_SEED_DIR not set";
  const std::string d(dir);
  fx::WriteFile(d + "/mono16.wav", Wave(1, 8000, 16, Mono16(100)));
  fx::WriteFile(d + "/stereo8.wav", Wave(2, 1000, 8, {0, 128, 255, 7, 1, 2}));
  std::vector<std::uint8_t> pad = Wave(1, 1000, 16, {});
  pad.resize(36);
  pad.insert(pad.end(), {'P', 'A', 'D', ' '});
  fx::PutLE(pad, 4, 4);
  // A 4-byte PAD body ends at 48, where the data header follows. This small seed takes a fuzzer
  // straight to the chunk-skipping path.
  pad.resize(48, 0);
  pad.insert(pad.end(), {'d', 'a', 't', 'a'});
  fx::PutLE(pad, 4, 4);
  fx::PutLE(pad, 0x0102, 2);
  fx::PutLE(pad, 0xFFFF, 2);
  fx::WriteFile(d + "/pad.wav", pad);
}
}  // namespace

namespace {

// The duration an import shows reads back as that number after a save and
// an open (the header stores a Single: 4.096 s is 4.09600019... there).
TEST_F(WaveTest, AnImportedDurationReadsBackAsShown) {
  // 16,384 is a power of two, so the rate stays 4000 and the duration is exactly the quotient
  // below.
  ASSERT_TRUE(Import(Wave(1, 4000, 16, Mono16(16384))));
  ASSERT_EQ(FreqDesc, 4000);
  ASSERT_EQ(SignalDataN, 16384);
  const double shown = 16384.0 / 4000;  // 4.096
  EXPECT_EQ(TimeRecord, shown);
  const QString saved = dir.filePath("wave.klv");
  PathFileData = saved;
  ASSERT_TRUE(SaveDataFile());
  ReportActive = true;
  ReminderConvertFile = false;
  // Zeroing the duration makes sure the value checked later comes from the opened file.
  TimeRecord = 0;
  PathFileData = saved;
  const bool opened = OpenDataFile();
  // The flag is reset before the assertion, since a failed ASSERT leaves the test at once and
  // would pass the flag on to later tests.
  ReportActive = false;
  ASSERT_TRUE(opened);
  EXPECT_EQ(TimeRecord, shown);
  EXPECT_EQ(RecordedFrameCount(), 16384);
  // Saved again, the header holds the same Single.
  QFile f(saved);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  ASSERT_TRUE(SaveDataFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The comparison is by bytes, so even a last-bit drift of the stored duration over a save, open
  // and save would show.
  EXPECT_EQ(f.readAll().mid(42, 4), before.mid(42, 4));
}

}  // namespace
