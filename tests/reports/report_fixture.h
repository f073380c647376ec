// Shared set-up of the report tests: klv files written by the tests' own
// writer (tests/datafiles/klv_fixture.h) with signals whose parameters are
// known by hand, a host that can press the wait window's Cancel while a
// file is opened, and a clean store, record and message script.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "../datafiles/klv_fixture.h"
#include "Openpyxl.h"
#include "core/frmWait.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "compute/modLibrary.h"
#include "datafiles/modFile.h"
#include "model/klvFormat.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "reports/modOpenWithDesktop.h"
#include "reports/modReportRun.h"
#include "support/TestWaits.h"

namespace reporttest {

// One channel of a test record.
struct Chan {
  int type = 5;
  float ku = 1.25f;
  float ks = 0.0f;
  QString place = QStringLiteral("ВГП");
  QString direct = QStringLiteral("ВБ");
  // Code of frame f (1-based).
  std::function<int(int)> code = [](int) { return 0; };
  std::map<int, float> probes;  // slot -> Hz; the others -1
  float zero = 0.0f;            // ChannelZero (a current meter's B)
  bool shown = true;            // ChannelActive
  int volume = 0;               // ChannelVolume, the input range
};

// A record: 1000 Hz, 4000 frames, rated speed 300 rpm.
struct Rec {
  QString mode = QStringLiteral("Режим А");
  int frames = 4000;
  int rate = 1000;
  // The frames recorded of `frames` (stored as the header's duration, the
  // rest of the buffer not recorded); 0: all of them.
  int recorded = 0;
  int numberRotorRecord = 19;
  int differential = 0;
  int blockSizeFFT = 4096;
  double ratedHz = 5.0;          // the rated rotation frequency (300 rpm)
  int viewStyle = 3;             // the layout the header names
  std::map<int, Chan> channels;  // channel number -> channel (switched on)
  // Channel scanning: when on, a main window shows the next channel every
  // second, and a busy machine's test would see a step of its own.
  bool scanning = false;
};

// Period of the phase marks and of the test waves, frames: 300 rpm at 1000 Hz.
inline constexpr int kPeriod = 200;

// A square wave about `mean`: +amp in the first half of each revolution,
// -amp in the second; its mean is exactly `mean`, its swing 2 amp.
inline std::function<int(int)> Square(int mean, int amp) {
  return [=](int f) { return (f - 1) % kPeriod < kPeriod / 2 ? mean + amp : mean - amp; };
}
// A pulse of 4 frames at the start of every revolution, rising at frame
// index k × kPeriod (counted from 0).
inline int Mark(int f) { return (f - 1) % kPeriod < 4 ? 4000 : 0; }

inline std::vector<std::uint8_t> KlvBytes(const Rec& r) {
  fx::Values x = fx::Distinct(20);
  auto all = [&](const char* name, double v) {
    for (double& e : x.num[name]) e = v;
  };
  x.num["Imposition"] = {0};
  x.text["Mode"] = {r.mode.toStdString()};
  x.num["FreqDesc"] = {static_cast<double>(r.rate)};
  x.num["FreqDescR"] = {static_cast<double>(r.rate)};
  x.num["FreqRotorN"] = {r.ratedHz * 60.0};
  x.num["FreqOneGarmonic"] = {r.ratedHz};
  x.num["NumberRotorRecord"] = {static_cast<double>(r.numberRotorRecord)};
  x.num["SignalDataN"] = {static_cast<double>(r.frames)};
  if (r.recorded > 0) {
    x.num["VersionRevision"] = {static_cast<double>(kelvora::klv::kRecordedCountRevision)};
    x.num["SignalDuration"] = {static_cast<double>(r.recorded) / r.rate};
  }
  x.num["ChannelDifferential"] = {static_cast<double>(r.differential)};
  x.num["ViewStyle"] = {static_cast<double>(r.viewStyle)};
  x.num["ViewScan"] = {r.scanning ? 1.0 : 0.0};
  for (const char* n : {"BlockSizeFFT", "BlockSizeFFTa", "BlockSizeFFTr"})
    x.num[n] = {static_cast<double>(r.blockSizeFFT)};
  all("ChannelOn", 0);
  all("ChannelActive", 0);
  all("ChannelVolume", 0);
  all("ChannelZero", 0);
  all("ChannelFilter", -1);
  all("ChannelProbeFreq", -1);
  std::vector<int> on;
  for (const auto& [n, c] : r.channels) {
    const auto i = static_cast<std::size_t>(n - 1);
    on.push_back(n);
    x.num["ChannelOn"][i] = 1;
    x.num["ChannelActive"][i] = c.shown ? 1 : 0;
    x.num["ChannelZero"][i] = c.zero;
    x.num["ChannelType"][i] = c.type;
    x.num["ChannelKu"][i] = c.ku;
    x.num["ChannelKS"][i] = c.ks;
    x.num["ChannelVolume"][i] = c.volume;
    x.text["ChannelPlace"][i] = c.place.toStdString();
    x.text["ChannelDirect"][i] = c.direct.toStdString();
    for (const auto& [slot, hz] : c.probes)
      x.num["ChannelProbeFreq"][static_cast<std::size_t>((n - 1) * 64 + slot - 1)] = hz;
  }
  auto b = fx::Header(20, x);
  for (int n : on)
    for (int f = 1; f <= r.frames; ++f)
      fx::PutLE(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(r.channels.at(n).code(f))), 2);
  return b;
}

// A record with a runout channel 1 (mean 101, swing 1202 codes, Ku 3), the
// phase marker on channel 2, a vibration-velocity channel 3 (swing 800
// codes, Ku 1.25, probes 5 Hz in slot 1 and 15 Hz in slot 3) and a channel
// of type 5 on channel 5.
inline Rec FourChannels() {
  Rec r;
  Chan runout;
  runout.type = 0;
  runout.ku = 3.0f;
  runout.code = Square(101, 601);
  r.channels[1] = runout;
  Chan marker;
  marker.type = 3;
  marker.place = QStringLiteral("Вал");
  marker.direct = QStringLiteral("-");
  marker.code = Mark;
  r.channels[2] = marker;
  Chan velocity;
  velocity.type = 14;
  velocity.place = QStringLiteral("НГП");
  velocity.direct = QStringLiteral("ВБ");
  velocity.code = Square(0, 400);
  velocity.probes = {{1, 5.0f}, {3, 15.0f}};
  r.channels[3] = velocity;
  Chan other;
  other.type = 5;
  other.place = QStringLiteral("Ток");
  other.direct = QStringLiteral("-");
  r.channels[5] = other;
  return r;
}

// Records the refreshers' calls; runs `onOpen` when the open dispatch
// refreshes the status bar (once per file loaded).
class ReportHost : public MainHost {
 public:
  std::function<void()> onOpen;
  int opened = 0;
  QWidget* window = nullptr;
  QWidget* Window() override { return window; }
  void RefreshStatusBar() override {
    ++opened;
    if (onOpen) onOpen();
  }
};

// Presses the wait window's Cancel with a click that the event loop
// delivers, right as a report starts computing the first channel of the
// file loaded `afterOpen`-th (the next lookup of the library's export
// `computation`: the spectrum, or the current meters). `answered`: the
// click was handled before that computation's values reached the data
// model (`*value`, ProbeAmp(0) unless named, still held the mark put there
// as the computation started), so the window answered while it ran.
class CancelDuringChannel {
 public:
  CancelDuringChannel(ReportHost& host, int afterOpen, const char* computation = "AccountSpectrFull",
                      float* value = &ProbeAmp(0)) {
    host.onOpen = [this, &host, afterOpen] { armed_ = host.opened == afterOpen; };
    SetExportCallObserver([this, computation, value](const char* name) {
      if (!armed_ || std::strcmp(name, computation) != 0) return;
      armed_ = false;
      *value = kMark;
      QTimer::singleShot(0, [this, value] {
        pressed = true;
        answered = *value == kMark;
        if (frmWait* w = frmWait::Instance()) w->cmdCancel->click();
      });
    });
  }
  ~CancelDuringChannel() { SetExportCallObserver({}); }
  CancelDuringChannel(const CancelDuringChannel&) = delete;
  CancelDuringChannel& operator=(const CancelDuringChannel&) = delete;
  bool pressed = false, answered = false;

 private:
  static constexpr float kMark = -777.0f;
  bool armed_ = false;
};

// Presses the wait window's Cancel with a click that the event loop
// delivers while a report reads the samples of the file it loads after the
// `afterOpen`-th; the read waits (up to WaitBound()) until the click was
// handled. `answered`: it was handled while the read was under way, so the
// window answered while the file was read. The read asks for the click
// through an atomic flag that a timer of the interface thread watches, not
// through an event posted from the reading thread: Qt's queue, which is not
// built for the thread sanitizer, would hand the event over unseen by it.
class CancelDuringRead {
 public:
  CancelDuringRead(ReportHost& host, int afterOpen) {
    host.onOpen = [this, &host, afterOpen] { armed_ = host.opened == afterOpen; };
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      if (!asked_.exchange(false)) return;
      pressed = true;
      if (frmWait* w = frmWait::Instance()) w->cmdCancel->click();
      handled_ = true;
    });
    watch_.start(1);
    SetSampleReadObserver([this] {
      if (!armed_.exchange(false)) return;
      asked_ = true;
      // A read on the interface thread: the click can come only after it.
      if (QThread::currentThread() == qApp->thread()) return;
      const auto until = std::chrono::steady_clock::now() + WaitBound();
      while (!handled_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      answered = handled_.load();
    });
  }
  ~CancelDuringRead() { SetSampleReadObserver({}); }
  CancelDuringRead(const CancelDuringRead&) = delete;
  CancelDuringRead& operator=(const CancelDuringRead&) = delete;
  bool pressed = false;
  std::atomic<bool> answered{false};

 private:
  std::atomic<bool> armed_{false}, asked_{false}, handled_{false};
  QTimer watch_;
};

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
    CreateCommands();
    InitTables();
    DeleteSetting();
    LoadLanguage();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    ReportActive = false;
    ReminderConvertFile = false;
    ReminderFileSave = true;
    DataSave = true;
    SaveProbe = SaveFilter = false;
    StatusFilterConst = true;
    AccountOffset = true;
    SignalParameterMax = false;
    OtmetchickAuto = 0;
    OtmetchickLevel = 2000;
    OtmetchickDirect = 1;
    OtmetchickDrebezg = 10;
    OtmetchickNoise = 0;
    ImpulseOn = 3500;
    ImpulseOff = 1000;
    SetChecked(mnuFileRecord, false);
    PathFileData.clear();
    RecordFilePath.clear();
    InitDirOpen = dir.path();
    SetOpenWithDesktopHandler([this](const QString& p) {
      opened.push_back(p);
      return true;
    });
  }
  void TearDown() override {
    SetOpenWithDesktopHandler({});
    SetFolderWriteCheck({});
    EXPECT_FALSE(ReportActive);
    EXPECT_FALSE(WaitLoaded);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(QLocale::c());
    ResetSettingsLocale();
  }
  QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
  QString Write(const QString& name, const Rec& r) const {
    fx::WriteFile(Path(name).toStdString(), KlvBytes(r));
    return Path(name);
  }
  // Three records of the four channels whose whole revolutions differ, the
  // recording setup naming 17 revolutions in each: a.klv 4,000 frames and
  // b.klv 2,000 with marks every 200 frames, c.klv 4,000 with a marker
  // channel that holds no pulse.
  void WriteRevolutionFiles() const {
    const struct {
      const char* name;
      int frames;
      bool pulses;
    } files[] = {{"a.klv", 4000, true}, {"b.klv", 2000, true}, {"c.klv", 4000, false}};
    for (const auto& f : files) {
      Rec r = FourChannels();
      r.frames = f.frames;
      r.numberRotorRecord = 17;
      if (!f.pulses) r.channels[2].code = [](int) { return 0; };
      Write(QString::fromLatin1(f.name), r);
    }
  }
  QString WriteGarbage(const QString& name) const {
    fx::WriteFile(Path(name).toStdString(), std::vector<std::uint8_t>(600, 0x5A));
    return Path(name);
  }
  // Texts of the message boxes shown, in order.
  static QStringList Shown() {
    QStringList out;
    for (const auto& s : dialogs::Script::ShownDialogs()) out << s.text;
    return out;
  }

  QTemporaryDir dir;
  ReportHost host;
  ScopedMainHost scoped{&host};
  QStringList opened;  // files handed to the desktop
};

// A cell as openpyxl reads it.
inline QJsonObject Cell(const QJsonObject& cells, const QString& ref) { return cells.value(ref).toObject(); }
inline QString Text(const QJsonObject& cells, const QString& ref) {
  return Cell(cells, ref).value("v").toString();
}

}  // namespace reporttest
