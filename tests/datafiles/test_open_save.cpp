// Opening data files of every header version into the data model, refusing
// bad files without touching it, and saving records.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <tuple>

#include "core/frmWait.h"
#include "compute/modAccount.h"
#include "core/frmWarning.h"
#include "core/modDialogs.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "klv_fixture.h"
#include "model/klvFormat.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "model/modRegistry.h"
#include "model/modVersion.h"
#include "model/sampleLayout.h"

namespace {

const std::vector<int> kOn = {1, 2, 5};  // channels the fixtures enable

class OpenSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    ReportActive = true;  // no notice window in the tests
    ReminderConvertFile = false;
    SaveProbe = SaveFilter = false;
    Polus = 72;
    FreqSety = 50;
    FreqDesc = 2677;
    FreqDescR = 2677;  // the setup's rate, as the settings give it at every start
    SignalDataN = 16;
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = 1;
      ChannelType(c) = 1;
      ChannelKu(c) = 10;
      for (int k = 1; k <= 64; ++k) ChannelProbeFreq(k, c) = -1;
      for (int k = 1; k <= 4; ++k) ChannelFilter(k, c) = -1;
    }
    for (int f = 1; f <= 64; ++f)
      for (int c = 1; c <= 32; ++c) SignalData(c, f) = static_cast<std::int16_t>(-f - c);
    RecTimeHour = 7;
    RecTimeMin = 8;
    RecTimeSec = 9;
    ModeRec = 1;
    // A record that saving accepts: an active channel and FFT blocks.
    ActiveChannel = 1;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 1048576;
  }
  std::string Path(const char* name) { return dir.filePath(name).toStdString(); }
  bool Open(const std::string& path) {
    PathFileData = QString::fromStdString(path);
    return OpenDataFile();
  }
  // The one message shown since the last call, or empty.
  QString LastText() {
    const auto& s = dialogs::Script::ShownDialogs();
    return s.empty() ? QString() : s.back().text;
  }
  std::string WriteVersion(int v, const fx::Values& x, int frames, bool interleaved = false) {
    auto b = fx::Header(v, x);
    if (interleaved)
      fx::AppendInterleaved(b, kOn, frames);
    else
      fx::AppendChannelMajor(b, kOn, frames);
    const std::string p = Path(("v" + std::to_string(v) + ".klv").c_str());
    fx::WriteFile(p, b);
    return p;
  }
  QTemporaryDir dir;
};

// What a refused file must leave exactly as it was.
struct Snapshot {
  std::int32_t polus, freqDesc, n, modeRec, markerN, active, blocks;
  QString station, e140, viewScanKey;
  std::vector<std::int32_t> on, type;
  std::vector<float> ku, probe;
  std::vector<std::int16_t> samples;
  bool viewScan;
  static Snapshot Take() {
    Snapshot s{Polus,
               FreqDesc,
               SignalDataN,
               ModeRec,
               MarkerN,
               ActiveChannel,
               SolidBlockCount,
               Station,
               E140SN,
               GetSetting("Config", "ViewScan", "none"),
               {},
               {},
               {},
               {},
               {},
               ViewScan};
    for (int c = 1; c <= 32; ++c) {
      s.on.push_back(ChannelOn(c));
      s.type.push_back(ChannelType(c));
      s.ku.push_back(ChannelKu(c));
      s.probe.push_back(ChannelProbeFreq(1, c));
    }
    s.samples.assign(SignalData.data(), SignalData.data() + 32 * 64);
    return s;
  }
  bool operator==(const Snapshot& o) const {
    return polus == o.polus && freqDesc == o.freqDesc && n == o.n && modeRec == o.modeRec &&
           markerN == o.markerN && active == o.active && blocks == o.blocks && station == o.station &&
           e140 == o.e140 && viewScanKey == o.viewScanKey && on == o.on && type == o.type && ku == o.ku &&
           probe == o.probe && samples == o.samples && viewScan == o.viewScan;
  }
};

TEST_F(OpenSave, Version20EveryFieldReachesTheDataModel) {
  const fx::Values x = fx::Distinct(20);
  ASSERT_TRUE(Open(WriteVersion(20, x, 64)));
  EXPECT_EQ(HeaderRecordLength, 23100);
  EXPECT_EQ(FileVersionMajor, 1);
  EXPECT_EQ(FileVersionMinor, 20);
  EXPECT_EQ(FileVersionRevision, x.N("VersionRevision"));
  EXPECT_EQ(Polus, 48);
  EXPECT_EQ(FreqSety, x.N("FreqSety"));
  EXPECT_EQ(NumberRotorRecord, x.N("NumberRotorRecord"));
  EXPECT_EQ(FreqDesc, x.N("FreqDesc"));
  EXPECT_EQ(FreqDescR, x.N("FreqDescR"));
  EXPECT_DOUBLE_EQ(FreqRotorN, x.N("FreqRotorN"));
  EXPECT_DOUBLE_EQ(FreqOneGarmonic, x.N("FreqOneGarmonic"));
  EXPECT_DOUBLE_EQ(TimeRecord, static_cast<float>(x.N("SignalDuration")));
  EXPECT_EQ(Station, "Саяно-Шушенская");
  EXPECT_EQ(Agregat, x.N("Agregat"));
  EXPECT_EQ(Mode, QString::fromStdString(x.Tx("Mode")));
  EXPECT_DOUBLE_EQ(RecordDateTime, x.N("RecordDateTime"));
  EXPECT_EQ(ActiveChannel, 5);
  EXPECT_TRUE(Imposition);
  EXPECT_TRUE(ViewScan);
  EXPECT_EQ(GetSetting("Config", "ViewScan"), "True");
  EXPECT_EQ(BlockSizeFFT, x.N("BlockSizeFFT"));
  EXPECT_EQ(BlockSizeFFTa, x.N("BlockSizeFFTa"));
  EXPECT_EQ(BlockSizeFFTr, x.N("BlockSizeFFTr"));
  for (int c = 1; c <= 32; ++c) {
    SCOPED_TRACE(c);
    const int i = c - 1;
    EXPECT_EQ(ChannelOn(c), x.N("ChannelOn", i));
    EXPECT_EQ(ChannelActive(c), x.N("ChannelActive", i));
    EXPECT_EQ(ChannelType(c), x.N("ChannelType", i));
    EXPECT_EQ(ChannelPlace(c), QString::fromStdString(x.Tx("ChannelPlace", i)));
    EXPECT_EQ(ChannelDirect(c), QString::fromStdString(x.Tx("ChannelDirect", i)));
    EXPECT_FLOAT_EQ(ChannelKu(c),
                    x.N("ChannelType", i) == 3 ? 1.25f : static_cast<float>(x.N("ChannelKu", i)));
    EXPECT_FLOAT_EQ(ChannelZero(c), static_cast<float>(x.N("ChannelZero", i)));
    EXPECT_EQ(ChannelF(c), QString::fromStdString(x.Tx("ChannelF", i)));
    EXPECT_FLOAT_EQ(ChannelKS(c), static_cast<float>(x.N("ChannelKS", i)));
    // The channel number in the two low bits of each colour byte.
    const std::int32_t col = static_cast<std::int32_t>(x.N("ChannelColor", i));
    EXPECT_EQ(ChannelColor(c), col | (c & 3) | ((c >> 2 & 3) << 8) | ((c >> 4 & 3) << 16));
    EXPECT_EQ(ChannelVolume(c), x.N("ChannelVolume", i));
    EXPECT_EQ(ChannelSensorName(c), QString::fromStdString(x.Tx("ChannelSensorName", i)));
    EXPECT_EQ(ChannelY(c), x.N("ChannelY", i));
    EXPECT_EQ(ChannelYm(c), x.N("ChannelYm", i));
    for (int k = 1; k <= 64; ++k)
      EXPECT_FLOAT_EQ(ChannelProbeFreq(k, c), x.N("ChannelProbeFreq", i * 64 + k - 1));
    for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(ChannelFilter(k, c), x.N("ChannelFilter", i * 4 + k - 1));
  }
  EXPECT_EQ(SignalDataN, 64);
  EXPECT_EQ(ChannelsOnCount, 3);
  EXPECT_EQ(ChannelDifferential, 0);
  EXPECT_EQ(InputMode, 2);
  EXPECT_EQ(SynchroAdType, 1);
  EXPECT_EQ(SynchroAdMode, 1);
  EXPECT_EQ(SynchroAdChannel, 7);
  EXPECT_EQ(SynchroAdPorog, -500);
  EXPECT_EQ(ViewStyle, 3);
  EXPECT_EQ(E140SN, QString::fromStdString(x.Tx("E140SN")));
  EXPECT_EQ(ModeRec, 1);
  EXPECT_EQ(RecTimeHour, x.N("RecTimeHour"));
  EXPECT_EQ(RecTimeSecCycle, x.N("RecTimeSecCycle"));
  EXPECT_EQ(SolidFileName, QString::fromStdString(x.Tx("SolidFileName")) +
                               QString(26 - static_cast<int>(x.Tx("SolidFileName").size()), u' '));
  EXPECT_EQ(FreqADC, 30000);
  EXPECT_EQ(Remark(0), "R0");
  EXPECT_EQ(Remark(26), "R26");
  EXPECT_EQ(Remark(27), "Последнее замечание");
  EXPECT_EQ(MarkerN, 3);
  EXPECT_DOUBLE_EQ(MarkerDate(3), x.N("MarkerDate", 2));
  EXPECT_EQ(MarkerRemark(2).str(), QString::fromStdString(x.Tx("MarkerRemark", 1)).leftJustified(50, u' '));
  EXPECT_EQ(MarkerColor(1), x.N("MarkerColor", 0));
  EXPECT_EQ(MarkerOn(3), x.N("MarkerOn", 2));
  EXPECT_EQ(MarkerShift(2), x.N("MarkerShift", 1));
  EXPECT_EQ(MarkerDate(4), 0);  // entries behind MarkerN keep the defaults
  EXPECT_EQ(MarkerColor(100), 0);
  EXPECT_EQ(SolidBlockCount, 0);
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, 64);
  for (int f : {1, 33, 64})
    for (int c : kOn) EXPECT_EQ(SignalData(c, f), fx::Code(c, f));
  EXPECT_EQ(SignalData(3, 1), -4);  // channels that are off keep their samples
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

TEST_F(OpenSave, OlderVersionsKeepTheirTraps) {
  for (int v = 0; v <= 19; ++v) {
    SCOPED_TRACE(v);
    SetUp();
    fx::Values x = fx::Distinct(v);
    if (v == 5) x.num["BlockSize"] = {4096};
    if (v >= 10 && v <= 13) x.num["ChannelZeroMv"][1] = 12;
    if (v == 16) x.num["ViewScan"] = {-1};
    ASSERT_TRUE(Open(WriteVersion(v, x, 64)));
    EXPECT_EQ(HeaderRecordLength, fx::Length(v));
    EXPECT_EQ(FileVersionMinor, v);
    EXPECT_EQ(ActiveChannel, 5);  // never swapped with Imposition
    EXPECT_TRUE(Imposition);
    EXPECT_EQ(Polus, 48);
    EXPECT_EQ(Remark(0), "R0");
    EXPECT_EQ(Remark(13), "R13");
    EXPECT_EQ(Remark(27), "Последнее замечание");
    EXPECT_EQ(ModeRec, v >= 17 ? 1 : 2);
    EXPECT_EQ(E140SN, v >= 7 ? QString::fromStdString(x.Tx("E140SN")) : QString("?"));
    EXPECT_EQ(ViewScan, v >= 16);
    EXPECT_EQ(GetSetting("Config", "ViewScan"), v >= 16 ? "True" : "False");
    EXPECT_EQ(MarkerN, v >= 12 ? 3 : 0);
    EXPECT_EQ(ViewStyle, v >= 6 ? 3 : 1);
    EXPECT_EQ(SynchroAdChannel, v >= 2 ? 7 : 32);
    EXPECT_EQ(ChannelY(4), v >= 5 ? x.N("ChannelY", 3) : 1000000);
    EXPECT_EQ(BlockSizeFFTa, v == 5 ? 4096 : v >= 6 ? x.N("BlockSizeFFTa") : 1048576);
    EXPECT_EQ(SolidFileName,
              v >= 11 ? QString::fromStdString(x.Tx("SolidFileName")).leftJustified(v >= 15 ? 26 : 25, u' ')
                      : QString("Kelvora"));
    if (v >= 10 && v <= 13) {
      EXPECT_FLOAT_EQ(ChannelZero(2), 12.0f);
    }
    if (v >= 14) {
      EXPECT_FLOAT_EQ(ChannelZero(2), static_cast<float>(x.N("ChannelZero", 1)));
    }
    if (v < 10) {
      EXPECT_FLOAT_EQ(ChannelZero(2), 0.0f);
    }
    EXPECT_EQ(ChannelF(1), v >= 13 ? QString::fromStdString(x.Tx("ChannelF", 0)) : QString());
    // Probe values as many as the version holds; the rest keep what they held.
    const int probes = v >= 19 ? 16 : v >= 8 ? 7 : 5;
    EXPECT_FLOAT_EQ(ChannelProbeFreq(probes, 2), x.N("ChannelProbeFreq", probes + probes - 1));
    EXPECT_FLOAT_EQ(ChannelProbeFreq(probes + 1, 2), -1.0f);
    EXPECT_FLOAT_EQ(ChannelFilter(4, 1), v >= 9 ? x.N("ChannelFilter", 3) : -1.0f);
    // Planned durations come from the file only from version 17 on.
    EXPECT_EQ(RecTimeHour, v >= 17 ? x.N("RecTimeHour") : 7);
    EXPECT_EQ(SignalData(5, 64), fx::Code(5, 64));
  }
}

TEST_F(OpenSave, SolidRecordAndModeRecChooseTheSampleArrangement) {
  fx::Values x = fx::Distinct(11);
  x.num["SolidRecord"] = {-1};
  ASSERT_TRUE(Open(WriteVersion(11, x, 3000, true)));
  EXPECT_EQ(ModeRec, 0);
  EXPECT_EQ(SignalDataN, 4096);
  EXPECT_EQ(SolidBlockCount, 1);
  EXPECT_EQ(FileHeaderSize, 7169);
  EXPECT_DOUBLE_EQ(FileFrames, 3000);
  EXPECT_EQ(FreqDesc, 10000);  // 30,000 Hz over 3 channels
  EXPECT_EQ(FreqDescR, 10000);
  // The window is the recorded frames; the arrays' frames behind them are
  // zero padding.
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, 3000);
  EXPECT_EQ(SignalData(2, 3000), fx::Code(2, 3000));
  EXPECT_EQ(SignalData(5, 1), fx::Code(5, 1));
  EXPECT_EQ(SignalData(5, 3001), 0);
  EXPECT_EQ(SignalData(1, 4096), 0);
}

TEST_F(OpenSave, ContinuousRatesRoundHalfToEven) {
  struct Row {
    std::vector<int> on;
    std::int32_t adc, rate;
  };
  const Row rows[] = {{{1, 2, 3, 4}, 100000, 25000},
                      {{1, 2, 3}, 100000, 33333},
                      {{1, 2, 3, 4, 5, 6}, 100000, 16667},
                      {{1, 2}, 32001, 16000}};
  for (const Row& r : rows) {
    fx::Values x = fx::Distinct(20);
    x.num["ModeRec"] = {0};
    x.num["FreqADC"] = {static_cast<double>(r.adc)};
    for (int c = 0; c < 32; ++c) x.num["ChannelOn"][static_cast<std::size_t>(c)] = 0;
    for (int c : r.on) x.num["ChannelOn"][static_cast<std::size_t>(c - 1)] = 1;
    auto b = fx::Header(20, x);
    fx::AppendInterleaved(b, r.on, 10);
    fx::WriteFile(Path("rate.klv"), b);
    ASSERT_TRUE(Open(Path("rate.klv")));
    EXPECT_EQ(FreqDesc, r.rate);
    EXPECT_EQ(SignalDataN, 16);
  }
}

TEST_F(OpenSave, SharedProbeAndFilterSettingsSurviveOpening) {
  SaveProbe = SaveFilter = true;
  ChannelProbeFreq(1, 2) = 123.5f;
  ChannelFilter(2, 2) = 7.5f;
  ASSERT_TRUE(Open(WriteVersion(20, fx::Distinct(20), 64)));
  EXPECT_FLOAT_EQ(ChannelProbeFreq(1, 2), 123.5f);
  EXPECT_FLOAT_EQ(ChannelFilter(2, 2), 7.5f);
}

TEST_F(OpenSave, ConversionReminder) {
  ReportActive = true;
  ReminderConvertFile = true;
  ASSERT_TRUE(Open(WriteVersion(19, fx::Distinct(19), 64)));
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  const auto& box = dialogs::Script::ShownDialogs().back();
  EXPECT_EQ(box.text, "Файл версии 1.19 успешно конвертирован до текущей версии 1.20");
  EXPECT_EQ(box.title, "Конвертор");
  EXPECT_EQ(box.icon(), vbInformation);
  dialogs::Script::ClearShown();
  ASSERT_TRUE(Open(WriteVersion(20, fx::Distinct(20), 64)));
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  fx::Values two = fx::Distinct(20);
  two.num["VersionMajor"] = {2};
  ASSERT_TRUE(Open(WriteVersion(20, two, 64)));
  EXPECT_EQ(LastText(), "Файл версии 2.20 успешно конвертирован до текущей версии 1.20");
}

TEST_F(OpenSave, BadFilesAreRefusedAndMemoryStaysAsItWas) {
  struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
    QString text;  // the exact message, or a part of it
  };
  auto withHeader = [](std::function<void(fx::Values&)> edit, int frames = 64) {
    return [edit, frames] {
      fx::Values x = fx::Distinct(20);
      edit(x);
      auto b = fx::Header(20, x);
      fx::AppendChannelMajor(b, kOn, frames);
      return b;
    };
  };
  const QString notKlv = "Указанный файл не является файлом данных Kelvora!";
  const Case cases[] = {
      {"empty", [] { return std::vector<std::uint8_t>{}; }, notKlv},
      {"signature", withHeader([](fx::Values& x) { x.text["Signature"] = {"Kelvorb"}; }), notKlv},
      {"v21", withHeader([](fx::Values& x) { x.num["VersionMinor"] = {21}; }),
       "Файл данных неизвестной или старшей версии (v1.21).\r\nЗагрузка невозможна!"},
      {"v-1", withHeader([](fx::Values& x) { x.num["VersionMinor"] = {-1}; }),
       "Файл данных неизвестной или старшей версии (v1.-1).\r\nЗагрузка невозможна!"},
      {"truncated header",
       [] {
         auto b = fx::Header(20, fx::Distinct(20));
         b.resize(20000);
         return b;
       },
       "заголов"},
      {"truncated samples", withHeader([](fx::Values&) {}, 63), "обрезан"},
      {"polus 0", withHeader([](fx::Values& x) { x.num["Polus"] = {0}; }), "полюсов"},
      {"markers 101", withHeader([](fx::Values& x) { x.num["MarkerN"] = {101}; }), "маркеров"},
      {"type 17", withHeader([](fx::Values& x) { x.num["ChannelType"][9] = 17; }), "тип канала 10"},
      {"range 4", withHeader([](fx::Values& x) { x.num["ChannelVolume"][0] = 4; }), "диапазон"},
      {"view style 11", withHeader([](fx::Values& x) { x.num["ViewStyle"] = {11}; }), "вид"},
      {"active 33", withHeader([](fx::Values& x) { x.num["FirstChannelActive"] = {33}; }), "активного"},
      {"threshold 40000", withHeader([](fx::Values& x) { x.num["SynchroAdPorog"] = {40000}; }), "синхрониз"},
      {"frames 2^20+1", withHeader([](fx::Values& x) { x.num["SignalDataN"] = {1048577}; }), "длина"},
      {"no channel", withHeader([](fx::Values& x) {
         for (auto& v : x.num["ChannelOn"]) v = 0;
       }),
       "каналов"},
      {"rate 0", withHeader([](fx::Values& x) { x.num["FreqDesc"] = {0}; }), "частота дискретизации"},
      {"rate negative", withHeader([](fx::Values& x) { x.num["FreqDesc"] = {-8000}; }),
       "частота дискретизации"},
      {"continuous without a rate", withHeader([](fx::Values& x) {
         x.num["ModeRec"] = {0};
         x.num["FreqADC"] = {0};
       }),
       "частота дискретизации"},
      {"continuous rate below one a channel", withHeader([](fx::Values& x) {
         x.num["ModeRec"] = {0};
         x.num["FreqADC"] = {1};
       }),
       "частота дискретизации"},
      {"FFT block negative", withHeader([](fx::Values& x) { x.num["BlockSizeFFT"] = {-4096}; }), "БПФ"},
      {"FFT analysis block -1", withHeader([](fx::Values& x) { x.num["BlockSizeFFTa"] = {-1}; }), "БПФ"},
      {"FFT block above 2^20", withHeader([](fx::Values& x) { x.num["BlockSizeFFTr"] = {2097152}; }), "БПФ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveSetting("Config", "ViewScan", "True");
    const Snapshot before = Snapshot::Take();
    fx::WriteFile(Path("bad.klv"), c.make());
    dialogs::Script::ClearShown();
    EXPECT_FALSE(Open(Path("bad.klv")));
    ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
    const auto& box = dialogs::Script::ShownDialogs().back();
    EXPECT_TRUE(box.text == c.text || box.text.contains(c.text)) << box.text.toStdString();
    if (box.text != c.text) {
      EXPECT_TRUE(box.text.contains("bad.klv"));
    }  // names the file
    EXPECT_EQ(box.icon(), vbCritical);
    EXPECT_EQ(box.title, "Открытие");
    EXPECT_TRUE(before == Snapshot::Take());
  }
}

// A record is read whole before it replaces the one in memory: a read that
// fails after some stretches of the samples were read leaves every code as
// it was; one read whole replaces the frames it holds, and the frames
// behind it and the slots of channels that are off keep theirs. Small
// records (read at once and copied into place) and large ones (read on a
// thread of their own, whose pages take the record's place) alike.
TEST_F(OpenSave, SamplesReplaceTheRecordOnlyOnceReadWhole) {
  constexpr std::int32_t kStretch = samplelayout::kChunkFrames;
  constexpr std::int32_t kHeld = 6 * kStretch;  // frames in memory before
  const std::int64_t stretch = 2 * kStretch;    // bytes of one channel's stretch
  const struct {
    const char* what;
    std::vector<int> on;
    std::int32_t frames;
    std::int64_t failAfter;  // bytes read before the disk fails; -1: never
  } cases[] = {
      {"32 channels, failing in the second stretch", {}, kStretch + kStretch / 4, 33 * stretch},
      {"3 channels, failing in the last stretch", kOn, 3 * kStretch + kStretch / 2 + 1, 10 * stretch},
      {"32 channels, whole", {}, kStretch + kStretch / 4, -1},
      {"3 channels, whole, ending inside a page", kOn, 3 * kStretch + kStretch / 2 + 1, -1},
      {"32 channels, 22 MiB, failing in the fifth stretch", {}, 5 * kStretch + kStretch / 2, 140 * stretch},
      {"32 channels, 22 MiB, whole", {}, 5 * kStretch + kStretch / 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> on = c.on;
    if (on.empty())
      for (int ch = 1; ch <= 32; ++ch) on.push_back(ch);
    bool stored[33] = {};
    for (const int ch : on) stored[ch] = true;
    fx::Values x = fx::Distinct(20);
    for (int ch = 1; ch <= 32; ++ch)
      x.num["ChannelOn"][static_cast<std::size_t>(ch - 1)] = stored[ch] ? 1 : 0;
    x.num["SignalDataN"] = {static_cast<double>(c.frames)};
    auto bytes = fx::Header(20, x);
    fx::AppendChannelMajor(bytes, on, c.frames);
    fx::WriteFile(Path("long.klv"), bytes);

    for (std::int32_t f = 1; f <= kHeld; ++f)
      for (int ch = 1; ch <= 32; ++ch) SignalData(ch, f) = static_cast<std::int16_t>(f * 7 - ch);
    const Snapshot before = Snapshot::Take();
    const std::vector<std::int16_t> held(SignalData.data(), SignalData.data() + std::size_t{32} * kHeld);
    dialogs::Script::ClearShown();
    samplelayout::FailReadsAfter(c.failAfter, EIO);
    const bool opened = Open(Path("long.klv"));
    samplelayout::FailReadsAfter(-1, 0);
    EXPECT_EQ(opened, c.failAfter < 0) << LastText().toStdString();
    if (!opened) {
      EXPECT_EQ(LastText(), QString("Файл %1 не может быть открыт: %2.")
                                .arg(QString::fromStdString(Path("long.klv")), qt_error_string(EIO)));
      EXPECT_TRUE(before == Snapshot::Take());
    }
    int wrong = 0;
    for (std::int32_t f = 1; f <= kHeld; ++f)
      for (int ch = 1; ch <= 32; ++ch) {
        const bool read = opened && f <= c.frames && stored[ch];
        const std::int16_t want =
            read ? fx::Code(ch, f) : held[static_cast<std::size_t>(f - 1) * 32 + ch - 1];
        if (SignalData(ch, f) != want && ++wrong <= 3)
          ADD_FAILURE() << "frame " << f << " channel " << ch << ": " << SignalData(ch, f) << ", expected "
                        << want;
      }
  }
}

// The start's read ahead: the open of the file it read takes its samples
// instead of reading them again; a file replaced after the read, a record
// in memory written since (whose codes the channels that are off keep), or
// another file is read by the open itself.
TEST_F(OpenSave, AnOpenTakesTheReadAheadOnlyWhereItWouldReadTheSameSamples) {
  constexpr std::int32_t kN = 5000;
  auto record = [&](const std::string& path, int shift) {
    fx::Values x = fx::Distinct(20);
    for (int ch = 1; ch <= 32; ++ch)
      x.num["ChannelOn"][static_cast<std::size_t>(ch - 1)] =
          std::find(kOn.begin(), kOn.end(), ch) != kOn.end() ? 1 : 0;
    x.num["SignalDataN"] = {static_cast<double>(kN)};
    auto b = fx::Header(20, x);
    for (const int ch : kOn)
      for (std::int32_t f = 1; f <= kN; ++f)
        fx::PutLE(b, static_cast<std::uint16_t>(fx::Code(ch, f) + shift), 2);
    fx::WriteFile(path, b);
  };
  auto hold = [](int k) {
    for (std::int32_t f = 1; f <= kN; ++f)
      for (int ch = 1; ch <= 32; ++ch) SignalData(ch, f) = static_cast<std::int16_t>(f * k - ch);
    SignalData.MarkAllChanged();
  };
  const std::string first = Path("first.klv"), other = Path("other.klv");
  const struct Case {
    const char* what;
    std::function<void()> between;  // after the read ahead has read
    std::string opened;
    int shift;  // of the samples the open must give
    int held;   // the record's codes the channels that are off keep
    int reads;  // sample reads in all
  } cases[] = {
      {"the same file", [] {}, first, 0, 7, 1},
      {"the file replaced",
       [&] {
         record(Path("new.klv"), 50);
         ASSERT_EQ(std::rename(Path("new.klv").c_str(), first.c_str()), 0);
       },
       first, 50, 7, 2},
      {"the record written", [&] { hold(3); }, first, 0, 3, 2},
      {"another file", [] {}, other, 100, 7, 2},
  };
  std::atomic<int> reads{0};
  SetSampleReadObserver([&] { ++reads; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record(first, 0);
    record(other, 100);
    hold(7);
    reads = 0;
    ReadStartFileAhead(QString::fromStdString(first));
    WaitForStartFileReadAhead();
    c.between();
    ASSERT_TRUE(Open(c.opened)) << LastText().toStdString();
    EXPECT_EQ(reads.load(), c.reads);
    int wrong = 0;
    for (std::int32_t f = 1; f <= kN; ++f)
      for (int ch = 1; ch <= 32; ++ch) {
        const bool stored = std::find(kOn.begin(), kOn.end(), ch) != kOn.end();
        const auto want = static_cast<std::int16_t>(stored ? fx::Code(ch, f) + c.shift : f * c.held - ch);
        if (SignalData(ch, f) != want && ++wrong <= 3)
          ADD_FAILURE() << "frame " << f << " channel " << ch << ": " << SignalData(ch, f) << ", expected "
                        << want;
      }
    // The channel maxima the read ahead gathered as it read are those of
    // the record now in memory.
    AccountChannelMaxima();
    for (const int ch : kOn) {
      std::int64_t dev = 0, sum = 0;
      for (std::int32_t f = 1; f <= kN; ++f) {
        dev = std::max<std::int64_t>(dev, std::llabs(SignalData(ch, f) - std::int64_t{ChannelZeroCode(ch)}));
        sum += SignalData(ch, f);
      }
      EXPECT_EQ(ChannelMax(ch), dev) << "channel " << ch;
      EXPECT_FLOAT_EQ(ChannelMean(ch), static_cast<float>(static_cast<double>(sum) / kN)) << "channel " << ch;
      EXPECT_EQ(ChannelLast(ch), SignalData(ch, kN) - ChannelZeroCode(ch)) << "channel " << ch;
    }
  }
  SetSampleReadObserver({});
}

// "Нет" of the spectrum analyser stores an FFT block of 0: such a record
// saves, and files of every version that hold it open.
TEST_F(OpenSave, AnFftBlockOfNothingSavesAndOpens) {
  for (const int v : {5, 6, 20}) {
    SCOPED_TRACE(v);
    fx::Values x = fx::Distinct(v);
    for (const char* f : {"BlockSize", "BlockSizeFFT", "BlockSizeFFTa", "BlockSizeFFTr"})
      if (x.num.count(f)) x.num[f] = {0};
    EXPECT_TRUE(Open(WriteVersion(v, x, 64)));
    EXPECT_EQ(BlockSizeFFT, 0);
    EXPECT_EQ(BlockSizeFFTa, 0);
    EXPECT_EQ(BlockSizeFFTr, 0);
  }
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());

  for (const auto& [fft, analysis, recording] : {std::tuple{0, 0, 0}, std::tuple{4096, 0, 1048576}}) {
    SCOPED_TRACE(analysis);
    BlockSizeFFT = fft;
    BlockSizeFFTa = analysis;
    BlockSizeFFTr = recording;
    ModeRec = 1;
    SignalDataN = 64;
    PathFileData = QString::fromStdString(Path("none.klv"));
    ASSERT_TRUE(SaveDataFile()) << LastText().toStdString();
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 77;
    ASSERT_TRUE(Open(Path("none.klv"))) << LastText().toStdString();
    EXPECT_EQ(BlockSizeFFT, fft);
    EXPECT_EQ(BlockSizeFFTa, analysis);
    EXPECT_EQ(BlockSizeFFTr, recording);
  }
}

TEST_F(OpenSave, RefusalClosesTheWaitWindowAndKeepsTheNotice) {
  // Outside a report the reading notice goes up; a refusal or the conversion
  // notice takes the wait window down so that the box is not hidden, while
  // the reading notice stays for the refresh step to clear.
  ReportActive = false;
  fx::Values x = fx::Distinct(20);
  x.text["Signature"] = {"Kelvorb"};
  auto b = fx::Header(20, x);
  fx::AppendChannelMajor(b, kOn, 64);
  fx::WriteFile(Path("notklv.klv"), b);
  frmWait::Load();
  ASSERT_TRUE(WaitLoaded);
  EXPECT_FALSE(Open(Path("notklv.klv")));
  EXPECT_EQ(LastText(), "Указанный файл не является файлом данных Kelvora!");
  EXPECT_FALSE(WaitLoaded);
  EXPECT_TRUE(WarningLoaded);
  ASSERT_NE(frmWarning::Instance(), nullptr);
  ASSERT_FALSE(frmWarning::Instance()->Lines().empty());
  EXPECT_EQ(frmWarning::Instance()->Lines()[0].text, "Подождите, идет чтение файла ...");

  ReminderConvertFile = true;
  frmWait::Load();
  ASSERT_TRUE(Open(WriteVersion(19, fx::Distinct(19), 64)));
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().title, "Конвертор");
  EXPECT_FALSE(WaitLoaded);
  EXPECT_FALSE(WarningLoaded);  // a finished opening clears its notice
}

TEST_F(OpenSave, SaveThenOpenGivesBackEveryFieldAndSample) {
  ModeRec = 2;
  SignalDataN = 32768;
  for (int c = 1; c <= 32; ++c) ChannelOn(c) = (c == 3 || c == 7) ? 1 : 0;
  for (int f = 1; f <= SignalDataN; ++f) {
    SignalData(3, f) = static_cast<std::int16_t>(f * 3);
    SignalData(7, f) = static_cast<std::int16_t>(-f);
  }
  Station = QString(60, u'С');
  Mode = "Холостой ход";
  Imposition = true;
  ViewScan = false;
  ActiveChannel = 7;
  ChannelType(3) = 5;
  ChannelKu(3) = 2.5f;
  ChannelSensorName(7) = "  датчик  ";
  ChannelProbeFreq(64, 32) = 99.25f;
  Remark(0) = QString(32, u'р');
  Remark(3) = QString(40, u'x');
  Remark(27) = QString(136, u'я');
  MarkerN = 3;
  MarkerDate(3) = 45000.5;
  MarkerRemark(3) = QString("метка");
  MarkerShift(1) = -12;
  E140SN = "1A2B";
  InputMode = 3;
  SynchroAdPorog = -8192;
  RecordDateTime = 45123.25;
  PathFileData = QString::fromStdString(Path("saved.klv"));
  ASSERT_TRUE(SaveDataFile());

  QFile f(PathFileData);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_EQ(bytes.size(), 23100 + 131072);
  EXPECT_EQ(bytes.left(10), QByteArray("Kelvora   "));
  auto i16 = [&](int at) { return static_cast<std::int16_t>((bytes[at] & 0xFF) | (bytes[at + 1] << 8)); };
  auto i32 = [&](int at) {
    return static_cast<std::int32_t>((bytes[at] & 0xFF) | (bytes[at + 1] & 0xFF) << 8 |
                                     (bytes[at + 2] & 0xFF) << 16 | (bytes[at + 3] & 0xFF) << 24);
  };
  EXPECT_EQ(i16(23100), 3);  // channel 3, frame 1 first
  EXPECT_EQ(i16(23100 + 65536), -1);
  EXPECT_EQ(i32(186), -1);  // Imposition true
  EXPECT_EQ(i32(14), 20);
  EXPECT_EQ(bytes.mid(15096 + 96, 32), QByteArray(32, 'x'));
  f.close();

  SetUp();
  ASSERT_TRUE(Open(PathFileData.toStdString()));
  EXPECT_EQ(SignalDataN, 32768);
  EXPECT_EQ(ChannelsOnCount, 2);
  for (int fr = 1; fr <= 32768; fr += 97) {
    ASSERT_EQ(SignalData(3, fr), static_cast<std::int16_t>(fr * 3));
    ASSERT_EQ(SignalData(7, fr), static_cast<std::int16_t>(-fr));
  }
  EXPECT_EQ(SignalData(7, 32768), -32768);
  EXPECT_EQ(Station, QString(50, u'С'));
  EXPECT_EQ(Mode, "Холостой ход");
  EXPECT_TRUE(Imposition);
  EXPECT_FALSE(ViewScan);
  EXPECT_EQ(ActiveChannel, 7);
  EXPECT_FLOAT_EQ(ChannelKu(3), 2.5f);
  EXPECT_EQ(ChannelSensorName(7), "датчик");
  EXPECT_FLOAT_EQ(ChannelProbeFreq(64, 32), 99.25f);
  EXPECT_EQ(Remark(0), QString(32, u'р'));
  EXPECT_EQ(Remark(3), QString(32, u'x'));
  EXPECT_EQ(Remark(27), QString(136, u'я'));
  EXPECT_EQ(MarkerN, 3);
  EXPECT_DOUBLE_EQ(MarkerDate(3), 45000.5);
  EXPECT_EQ(MarkerRemark(3).Trimmed(), "метка");
  EXPECT_EQ(MarkerShift(1), -12);
  EXPECT_EQ(E140SN, "1A2B");
  EXPECT_EQ(InputMode, 3);
  EXPECT_EQ(SynchroAdPorog, -8192);
  EXPECT_DOUBLE_EQ(RecordDateTime, 45123.25);
  EXPECT_EQ(ModeRec, 2);
  EXPECT_EQ(FileVersionMinor, 20);
}

// Clears the capabilities that let the superuser ignore file permissions
// from this thread's effective set, and restores them when it goes.
class DropPermissionOverride {
 public:
  DropPermissionOverride() {
    if (::geteuid() != 0) return;
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~DropPermissionOverride() {
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
  }
  DropPermissionOverride(const DropPermissionOverride&) = delete;
  DropPermissionOverride& operator=(const DropPermissionOverride&) = delete;
  bool dropped() const { return dropped_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
};

// A record of 64 frames at 500 Hz: the stored duration tells how many were
// recorded, round(duration x 500) when that is 1..63, else all of them.
TEST_F(OpenSave, TheStoredDurationGivesTheRecordedFrames) {
  const struct {
    float duration;
    std::int32_t recorded;
  } cases[] = {{0.08f, 40}, {0.002f, 1}, {0.126f, 63}, {0.128f, 64}, {0.0009f, 64},
               {0.0f, 64},  {1.5f, 64},  {-0.05f, 64}, {0.1009f, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.duration);
    fx::Values x = fx::Distinct(20);
    x.num["FreqDesc"] = {500};
    x.num["SignalDuration"] = {c.duration};
    ASSERT_TRUE(Open(WriteVersion(20, x, 64)));
    EXPECT_EQ(SignalDataN, 64);
    EXPECT_EQ(RecordedFrameCount(), c.recorded);
    EXPECT_EQ(ViewEnd, c.recorded);
    EXPECT_FLOAT_EQ(static_cast<float>(TimeRecord), c.duration);
  }
}

// Saving stores the duration of the recorded frames; a record recorded
// whole keeps its own duration where that reads back as the whole record.
TEST_F(OpenSave, SavingStoresTheRecordedDuration) {
  const struct {
    std::int32_t recorded;
    double timeRecord;
    float stored;
  } cases[] = {{40, 0.128, 0.08f}, {64, 0.128, 0.128f}, {64, 0.1, 0.128f}, {64, 7.5, 7.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    SignalDataN = 64;
    FreqDesc = 500;
    SetSignalDataNRecorded(c.recorded);
    TimeRecord = c.timeRecord;
    PathFileData = QString::fromStdString(Path("recorded.klv"));
    ASSERT_TRUE(SaveDataFile());
    QFile f(PathFileData);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.read(fx::Length(20));
    float stored = 0;
    std::memcpy(&stored, b.constData() + fx::OffsetOf(20, "SignalDuration"), 4);
    EXPECT_EQ(stored, c.stored);
    f.close();
    ASSERT_TRUE(OpenDataFile());
    EXPECT_EQ(RecordedFrameCount(), c.recorded);
    EXPECT_EQ(SignalDataN, 64);
  }
}

// Earlier builds stored in SignalDuration whatever duration the record
// before had left (a file cut by phase marks, a WAVE import, a rate
// corrected by hand, a rotor-bound rate one below the one asked for).
// Their files keep every frame; only a header of the current version from
// build 674 on tells the recorded frames by its duration. Every save writes
// the build of this program, and the frames come back as they were saved.
TEST_F(OpenSave, OnlyFilesThatStoreTheRecordedCountAreReadShort) {
  EXPECT_GE(ProgramVersionRevision(), kelvora::klv::kRecordedCountRevision);
  const struct {
    const char* what;
    int version;
    std::int32_t revision, rate, frames;
    float duration;
    std::int32_t recorded;
  } cases[] = {
      {"after a file cut to 90 %", 20, 673, 1000, 4096, 3.6864f, 4096},
      {"after a WAVE import of 61 %", 20, 673, 1000, 4096, 2.49856f, 4096},
      {"rate corrected from 8192 to 5000 Hz", 20, 673, 5000, 4096, 0.5f, 4096},
      {"rotor-bound, 32 Hz for 33 asked", 20, 673, 32, 2048, 2048.0f / 33.0f, 2048},
      {"a duration of 1 ms", 20, 673, 1000, 4096, 0.001f, 4096},
      {"a short duration, build 0", 20, 0, 1000, 4096, 2.0f, 4096},
      {"version 19 of a later build", 19, 5000, 1000, 4096, 2.0f, 4096},
      // The same durations from builds that store the count: 3686.4,
      // 1 and 1985.9 frames.
      {"90 % stored", 20, 674, 1000, 4096, 3.6864f, 3686},
      {"1 ms stored", 20, 674, 1000, 4096, 0.001f, 1},
      {"rotor-bound stored", 20, 5000, 32, 2048, 2048.0f / 33.0f, 1986},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fx::Values x = fx::Distinct(c.version);
    x.num["VersionRevision"] = {static_cast<double>(c.revision)};
    x.num["FreqDesc"] = {static_cast<double>(c.rate)};
    x.num["SignalDuration"] = {c.duration};
    x.num["SignalDataN"] = {static_cast<double>(c.frames)};
    ASSERT_TRUE(Open(WriteVersion(c.version, x, c.frames))) << LastText().toStdString();
    EXPECT_EQ(SignalDataN, c.frames);
    EXPECT_EQ(RecordedFrameCount(), c.recorded);
    EXPECT_EQ(ViewEnd, c.recorded);

    PathFileData = QString::fromStdString(Path("saved.klv"));
    ASSERT_TRUE(SaveDataFile());
    QFile f(PathFileData);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.read(fx::Length(20));
    std::int32_t revision = 0;
    std::memcpy(&revision, b.constData() + fx::OffsetOf(20, "VersionRevision"), 4);
    EXPECT_EQ(revision, ProgramVersionRevision());
    f.close();
    SetSignalDataNRecorded(7);
    ASSERT_TRUE(OpenDataFile());
    EXPECT_EQ(RecordedFrameCount(), c.recorded);
  }
}

// The first 2,000,001 bytes of a planned recording of 12 s at 200 kHz over 3
// channels (800,004 frames at 66,667 Hz): 329,483 whole frames and half of
// the next. The open says what it read against what the header promises and
// keeps every whole frame; a header rewrite keeps the promise.
TEST_F(OpenSave, AContinuousFileShorterThanItsHeaderSaysSoAndKeepsItsWholeFrames) {
  fx::Values x = fx::Distinct(20);
  x.num["VersionRevision"] = {static_cast<double>(ProgramVersionRevision())};
  x.num["ModeRec"] = {0};
  x.num["FreqADC"] = {200000};
  x.num["SignalDuration"] = {12.0};
  for (int c = 0; c < 32; ++c) x.num["ChannelOn"][static_cast<std::size_t>(c)] = c < 3 ? 1 : 0;
  x.num["FirstChannelActive"] = {1};
  auto b = fx::Header(20, x);
  // Word w of the samples is w mod 30,011.
  auto code = [](std::int64_t w) { return static_cast<std::int16_t>(w % 30011); };
  for (std::int64_t w = 0; b.size() < 2000001; ++w) {
    b.push_back(static_cast<std::uint8_t>(code(w) & 0xFF));
    if (b.size() < 2000001) b.push_back(static_cast<std::uint8_t>((code(w) >> 8) & 0xFF));
  }
  const QString path = QString::fromStdString(Path("short.klv"));
  fx::WriteFile(path.toStdString(), b);

  const QString dot = SettingsLocale().decimalPoint();
  const QString said =
      QStringLiteral("Файл короче, чем записано в заголовке: 4") + dot + QStringLiteral("94 с из 12 с.");
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open == 0 ? "opened" : "opened after a save");
    dialogs::Script::ClearShown();
    ASSERT_TRUE(Open(path.toStdString()));
    ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
    const dialogs::Shown& box = dialogs::Script::ShownDialogs()[0];
    EXPECT_TRUE(box.text.startsWith(said)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(path));
    EXPECT_EQ(box.icon(), vbExclamation);
    EXPECT_EQ(RecordedFrameCount(), 329483);
    EXPECT_EQ(SignalDataN, 524288);
    for (const std::int32_t f : {1, 200001, 329483})
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(SignalData(c, f), code((f - 1) * 3 + c - 1)) << f << " " << c;
    EXPECT_DOUBLE_EQ(TimeRecord, 329483.0 / 66667);

    // File > Save rewrites the header: the 12 s stay, the samples too.
    Station = "Новая";
    mnuFileSave_Click();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    ASSERT_EQ(after.size(), 2000001);
    float stored = 0;
    std::memcpy(&stored, after.constData() + fx::OffsetOf(20, "SignalDuration"), 4);
    EXPECT_EQ(stored, 12.0f);
    EXPECT_EQ(after.mid(23100), QByteArray(reinterpret_cast<const char*>(b.data()) + 23100, 2000001 - 23100));
  }
  EXPECT_EQ(Station, "Новая");
}

TEST_F(OpenSave, FailedSaveKeepsTheOldFile) {
  ModeRec = 1;
  PathFileData = dir.filePath("missing/new.klv");
  EXPECT_FALSE(SaveDataFile());
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_TRUE(dialogs::Script::ShownDialogs().back().text.contains("new.klv"));
  dialogs::Script::ClearShown();
  // As the superuser, lay down the file-permission override for this thread
  // so that the read-only folder binds as it does for a user.
  DropPermissionOverride asUser;
  if (::geteuid() == 0 && !asUser.dropped()) GTEST_SKIP() << "cannot drop the superuser's override";
  const QString folder = dir.filePath("ro");
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::string old = (folder + "/old.klv").toStdString();
  fx::WriteFile(old, {1, 2, 3});
  ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0555), 0);
  PathFileData = QString::fromStdString(old);
  EXPECT_FALSE(SaveDataFile());
  ::chmod(folder.toLocal8Bit().constData(), 0755);
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().icon(), vbCritical);
  EXPECT_TRUE(dialogs::Script::ShownDialogs().back().text.contains("old.klv"));
  EXPECT_EQ(QFileInfo(PathFileData).size(), 3);
}

TEST_F(OpenSave, HeaderRewriteKeepsSamplesAndRefusesShorterOldHeaders) {
  // A continuous version-20 recording: the header is rewritten in place.
  fx::Values x = fx::Distinct(20);
  x.num["ModeRec"] = {0};
  auto b = fx::Header(20, x);
  fx::AppendInterleaved(b, kOn, 100);
  fx::WriteFile(Path("cont.klv"), b);
  ASSERT_TRUE(Open(Path("cont.klv")));
  Station = "Новая";
  BuildFileHeader();
  ASSERT_TRUE(WriteFileHeader(QString::fromStdString(Path("cont.klv"))));
  QFile f(QString::fromStdString(Path("cont.klv")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray after = f.readAll();
  ASSERT_EQ(after.size(), static_cast<int>(b.size()));
  EXPECT_EQ(after.mid(23100), QByteArray(reinterpret_cast<const char*>(b.data()) + 23100, 600));
  f.close();
  ASSERT_TRUE(Open(Path("cont.klv")));
  EXPECT_EQ(Station, "Новая");

  // An older continuous recording would lose samples: refused, file untouched.
  fx::Values o = fx::Distinct(17);
  o.num["ModeRec"] = {0};
  auto ob = fx::Header(17, o);
  fx::AppendInterleaved(ob, kOn, 100);
  fx::WriteFile(Path("old.klv"), ob);
  dialogs::Script::ClearShown();
  BuildFileHeader();
  EXPECT_FALSE(WriteFileHeader(QString::fromStdString(Path("old.klv"))));
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().icon(), vbCritical);
  QFile g(QString::fromStdString(Path("old.klv")));
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  EXPECT_EQ(g.readAll(), QByteArray(reinterpret_cast<const char*>(ob.data()), static_cast<int>(ob.size())));
}

}  // namespace

TEST_F(OpenSave, HeaderRewriteNeverChangesTheFrameLayoutOfItsSamples) {
  // Channels 1, 2 and 5 of a continuous recording, 100 frames.
  fx::Values x = fx::Distinct(20);
  x.num["ModeRec"] = {0};
  auto b = fx::Header(20, x);
  fx::AppendInterleaved(b, kOn, 100);
  const QByteArray original(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a channel switched on", [] { ChannelOn(3) = 1; }},
      {"a channel switched off", [] { ChannelOn(5) = 0; }},
      {"differential inputs", [] { ChannelDifferential = 1; }},
      {"a record of another kind", [] { ModeRec = 1; }},
      {"another module rate", [] { FreqADC += 2000; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fx::WriteFile(Path("cont.klv"), b);
    ASSERT_TRUE(Open(Path("cont.klv")));
    c.change();
    BuildFileHeader();
    dialogs::Script::ClearShown();
    EXPECT_FALSE(WriteFileHeader(QString::fromStdString(Path("cont.klv"))));
    ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
    EXPECT_EQ(dialogs::Script::ShownDialogs().back().icon(), vbCritical);
    EXPECT_TRUE(LastText().contains("не записан")) << LastText().toStdString();
    QFile f(QString::fromStdString(Path("cont.klv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
  }
}
