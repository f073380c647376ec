// The service tools' tests: recording fakes in place of the sound outputs,
// the simulated module with inputs a test rewrites between readings, the
// number texts in a Russian locale, a private store, and a fixed clock.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "E140Simulator.h"
#include "core/frmWarning.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "model/base/modClock.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "model/modTables.h"
#include "tools/modSound.h"

namespace servicetest {

// Every tone asked for, and what the test wants to look at while it sounds.
class RecordingTones : public ToneOutput {
 public:
  struct Call {
    int hz;
    int ms;
    bool async;
  };
  void Tone(int hz, int ms) override {
    calls.push_back({hz, ms, false});
    if (during) during();
  }
  void ToneAsync(int hz, int ms) override { calls.push_back({hz, ms, true}); }
  std::vector<Call> calls;
  std::function<void()> during;
};

class RecordingSounds : public SoundPlayer {
 public:
  bool Play(const QString& path) override {
    if (!device) return false;
    played.push_back(path);
    return true;
  }
  bool device = true;  // false: the machine has no audio output
  std::vector<QString> played;
};

// The simulated E14-140 with identity corrections (800 codes a volt) and an
// instant clock; Set rewrites the inputs, which the next connection reads.
class SimInputs {
 public:
  SimInputs() {
    path_ = dir_.filePath(QStringLiteral("e140.ini")).toStdString();
    ::setenv(e140sim::kConfigEnv, path_.c_str(), 1);
    e140sim::ResetDevice();
    Write();
  }
  ~SimInputs() { ::unsetenv(e140sim::kConfigEnv); }
  SimInputs(const SimInputs&) = delete;
  SimInputs& operator=(const SimInputs&) = delete;

  // Input (0..31) -> generator text ("dc 5", "sine 1.25 50").
  void Set(int input, const std::string& generator) {
    inputs_[input] = generator;
    Write();
  }
  void Fail(const std::string& failSection) {
    fail_ = failSection;
    Write();
  }

 private:
  void Write() {
    QFile f(QString::fromStdString(path_));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    std::string ini = "[Module]\nClock=0\n[Corrections]\nAdcOffset=0 0 0 0\nAdcScale=1 1 1 1\n[Inputs]\n";
    for (const auto& [input, text] : inputs_) ini += "In" + std::to_string(input) + "=" + text + "\n";
    if (!fail_.empty()) ini += "[Fail]\n" + fail_ + "\n";
    f.write(ini.data(), static_cast<qint64>(ini.size()));
  }

  QTemporaryDir dir_;
  std::string path_;
  std::map<int, std::string> inputs_;
  std::string fail_;
};

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
    DeleteSetting();
    LoadLanguage();
    InitTables();
    CreateCommands();
    SetToneOutput(&tones);
    SetSoundPlayer(&sounds);
    SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5)); });
    SetMonotonicClock([this] { return monotonic; });
    Mode.clear();
  }
  void TearDown() override {
    if (WarningLoaded) frmWarning::Unload();
    FlushDeletes();
    SetToneOutput(nullptr);
    SetSoundPlayer(nullptr);
    SetClock({});
    SetMonotonicClock({});
    ResetSettingsLocale();
    dialogs::Script::Clear();
  }

  static void FlushDeletes() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The message boxes shown so far.
  static std::vector<dialogs::Shown> Boxes() {
    std::vector<dialogs::Shown> b;
    for (const dialogs::Shown& s : dialogs::Script::ShownDialogs())
      if (s.kind == dialogs::Kind::MessageBox) b.push_back(s);
    return b;
  }

  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }

  RecordingTones tones;
  RecordingSounds sounds;
  std::int64_t monotonic = 0;
};

}  // namespace servicetest
