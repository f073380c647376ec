// The acquisition tests' set-up: the simulated module (instant clock unless
// the INI says otherwise), the run control's commands, a plain channel table
// and recording settings, a private data folder; every run is ended and the
// library's threads stopped afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Kelvora.h"
#include "acquisition/frmStatusFileRecord.h"
#include "acquisition/modAcquisitionCommands.h"
#include "acquisition/modRecord.h"
#include "core/frmWarning.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "model/SetupModeRec.h"
#include "model/modGlobal.h"
#include "core/modRefresh.h"
#include "model/modLanguage.h"
#include "compute/modLibrary.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "library/e140_sim_fixture.h"
#include "support/TestWaits.h"

namespace acqfixture {

// Every word the module streams is its own index (mod 65,536); with these
// corrections the monitoring copy leaves the codes as they came.
inline const std::string kCounter = "Pattern=counter\n[Corrections]\nAdcOffset=0 0 0 0\nAdcScale=1 1 1 1\n";

// The counter pattern's code of stream word `word`.
inline std::int16_t CounterCode(std::uint64_t word) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(word & 0xFFFF));
}

// The kind, rates and length the test wrote into the globals become the
// recording set-up, as "Настройка измерений" applied leaves them.
inline void TakeGlobalsAsSetup() { SetSetup(RecordingSetup::FromGlobals()); }

// The set-up's cycle of a cyclic measurement, as "Настройка измерений"
// applied leaves it.
inline void SetSetupCycle(int hours, int minutes, int seconds) {
  RecordingSetup s = Setup();
  s.recTimeHourCycle = hours;
  s.recTimeMinCycle = minutes;
  s.recTimeSecCycle = seconds;
  SetSetup(s);
}

// Channels 1..n on (type 5, range 0), the rest off.
inline void SetChannels(int n) {
  for (int c = 1; c <= 32; ++c) {
    ChannelOn(c) = c <= n ? 1 : 0;
    ChannelActive(c) = c == 1 ? 1 : 0;
    ChannelType(c) = 5;
    ChannelVolume(c) = 0;
  }
  ActiveChannel = 1;
  CountChannelsOn();
}

inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Turns the event loop until the refresh step a pump tick asked for has run
// (it runs a piece a turn, and waits for the spectrum a worker computes);
// the test fails where it has not within WaitBound().
inline void TurnUntilRefreshed() {
  QCoreApplication::processEvents();
  const auto end = std::chrono::steady_clock::now() + WaitBound();
  while (RefreshRunning() && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    if (RefreshRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (RefreshRunning()) ADD_FAILURE() << "the refresh step has not run to its end";
}

// Runs ticks (the pump's, or `tick`) until `done` holds (at most about `ms`
// milliseconds, times the scale).
inline bool TickUntil(const std::function<bool()>& done, int ms = 60000,
                      const std::function<void()>& tick = TimerRecord_Timer) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms) * TestTimeScale();
  while (std::chrono::steady_clock::now() < end) {
    tick();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The simulated module's clock at `times` real time, slowed by the run's
// time scale: a sanitizer slows the pump and the stop, not the module's
// clock, and a stream at full speed would outrun them (past the lengths a
// test stops within).
inline std::string SimClock(int times) {
  return "Clock=" + QString::number(static_cast<double>(times) / TestTimeScale()).toStdString() + "\n";
}

// The end request as F9 gives it, then the pump's next tick.
inline void EndAndStop() {
  Trigger(mnuFileRecord);
  TimerRecord_Timer();
}

// The texts of the message boxes shown so far.
inline std::vector<QString> Boxes() {
  std::vector<QString> t;
  for (const dialogs::Shown& s : dialogs::Script::ShownDialogs())
    if (s.kind == dialogs::Kind::MessageBox) t.push_back(s.text);
  return t;
}

// A run a test left behind ends here (its messages go to the script), and
// the library's threads with it.
inline void EndAnyRun() {
  if (RecordingActive != 0) {
    SetChecked(mnuFileRecord, false);
    TimerRecord_Timer();
  }
  RecordTimer()->stop();
  StopPotok(nullptr);
  StopRDTF();
}

class AcquisitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    LoadLanguage();
    InitTables();
    CreateCommands();
    InstallAcquisitionCommands();
    SetChecked(mnuFileRecord, false);
    SetEnabled(mnuFileRecord, true);
    RecordingActive = 0;
    SetChannels(3);
    Polus = 48;  // a header that opens
    ChannelDifferential = 0;
    InputMode = SynchroAdType = SynchroAdMode = 0;
    SynchroAdChannel = 0;
    SynchroAdPorog = 0;
    ModeRec = 1;
    FreqADC = 32000;
    FreqDescR = 1000;
    FreqDesc = 1000;
    SignalDataN = 4096;
    BlockSizeRealTime = 512;
    TimeRefresh = 0.5f;
    InitDirOpen = dir.path();
    SolidFileName = QStringLiteral("Test");
    SolidClerData = 0;
    RecTimeHour = RecTimeMin = RecTimeSec = 0;
    SetSetup(RecordingSetup::FromGlobals());  // the set-up applied, its empty record in memory
    PathFileData.clear();
    DataSave = true;
    ReminderFileSave = true;
    StatusFilterBienie = false;
    ReminderOverload = ReminderClearenceMin = ReminderClearenceMax = ReminderChannelConnect = false;
    Mode.clear();
    SamplesDone = 0;
    RecordPosition = 0;
    SolidBlockView = 1;
    BlockSizeFFTa = 0;
    BlockSizeFFTr = 0;
  }

  void TearDown() override {
    EndAnyRun();
    frmStatusFileRecord::Unload();
    if (WarningLoaded) frmWarning::Unload();
    SetFreeSpaceProvider({});
    SetExportCallObserver({});
    FlushDeletes();
    dialogs::Script::Clear();
  }

  QString DataFile(const QString& name = QStringLiteral("Test.klv")) const { return dir.filePath(name); }

  QTemporaryDir dir;
};

// The words of a data file behind its header.
inline std::vector<std::uint16_t> FileWords(const QString& path, qint64 headerBytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  f.seek(headerBytes);
  const QByteArray b = f.readAll();
  std::vector<std::uint16_t> w(static_cast<std::size_t>(b.size() / 2));
  for (std::size_t i = 0; i < w.size(); ++i)
    w[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[2 * i]) |
                                      (static_cast<std::uint8_t>(b[2 * i + 1]) << 8));
  return w;
}

// The index of the first word that is not its own index (mod 65,536), or -1.
inline long long FirstCounterError(const std::vector<std::uint16_t>& words) {
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] != static_cast<std::uint16_t>(i & 0xFFFF)) return static_cast<long long>(i);
  return -1;
}

}  // namespace acqfixture
