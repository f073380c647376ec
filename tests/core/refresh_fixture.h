// Shared set-up of the refresh-step and active-channel tests: a short record
// of known sinusoids, every window closed and every check mark off, the
// library calls logged by name and the windows' rebuild procedures logged
// through stand-in refresh hooks.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <cmath>
#include <string>
#include <vector>

#include "core/frmWarning.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "core/modViewHooks.h"
#include "model/modGlobal.h"

namespace refreshtest {

// 8192 frames at 8192 Hz: one second, so that the spectral lines fall on
// whole hertz.
constexpr std::int32_t kFrames = 8192;
constexpr std::int32_t kRate = 8192;

inline const char* HookName(ViewHook h) {
  static const char* const names[] = {"SpectrBuildSpectr",
                                      "SpectrOutStatusBarParameter",
                                      "SpectrumBuildCascadeSpectrum",
                                      "SignalSetMaxValueMas",
                                      "SignalAccountChannelY0",
                                      "SignalBuildSignal",
                                      "SignalOutStatusBarParameter",
                                      "TraectoriaBuildTraectoria",
                                      "FormaRotorInitData",
                                      "FormaRotorDiagramInitData",
                                      "FormaRotorSpectrInitData",
                                      "FormaRotorOutError",
                                      "FormaRotorDiagramOutError",
                                      "FormaRotorSpectrOutError",
                                      "FilePropertyOutData",
                                      "PlayerSoundBuildWaveFile",
                                      "SetupProbeReload",
                                      "SetupFilterReload",
                                      "ColorPropertyOutInfoColor",
                                      "ParametersOutData",
                                      "TableBuildData",
                                      "MarkerSetDataFlexGrid",
                                      "VodovodBuildPicture",
                                      "AFBuildAF",
                                      "SoundAlarmRefreshData"};
  static_assert(sizeof(names) / sizeof(names[0]) == static_cast<std::size_t>(ViewHook::RefreshStepEnd));
  return names[static_cast<int>(h)];
}

// Every window-open flag that the refresh step or the active-channel
// refresh looks at.
inline std::vector<bool*> WindowFlags() {
  return {&ViewSignalLoaded,           &ViewSpectrLoaded,       &ViewSpectrumLoaded,
          &ViewTraectoriaLoaded,       &ViewFormaRotorLoaded,   &ViewFormaRotorDiagramLoaded,
          &ViewFormaRotorSpectrLoaded, &ViewFilePropertyLoaded, &PlayerSoundLoaded,
          &SetupProbeLoaded,           &SetupFilterLoaded,      &ViewColorPropertyLoaded,
          &ViewParametersLoaded,       &ViewTableLoaded,        &ViewMarkerLoaded,
          &PluginVodovodLoaded,        &PluginAFLoaded,         &ServiceSoundAlarmLoaded};
}

// Writes a sinusoid of `amplitude` codes at `hz` around `offset` into a
// channel (code = offset + amplitude * sin(2 pi hz t), rounded).
inline void WriteSine(int channel, double hz, double amplitude, int offset) {
  for (std::int32_t f = 1; f <= kFrames; ++f) {
    const double t = (f - 1) / static_cast<double>(kRate);
    SignalData(channel, f) =
        static_cast<std::int16_t>(offset + std::lround(amplitude * std::sin(2.0 * M_PI * hz * t)));
  }
  SignalData.MarkAllChanged();
}

class RefreshFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs::Script::Enable();
    if (WarningLoaded) frmWarning::Unload();
    for (bool* f : WindowFlags()) *f = false;
    for (CommandId id :
         {mnuFileRecord, mnuViewScan, mnuSignalStatusBarParameter, mnuSpectrStatusBarParameter})
      SetChecked(id, false);

    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = 0;
      ChannelActive(c) = 0;
      ChannelType(c) = 1;
      ChannelVolume(c) = 0;
      ChannelKu(c) = 1.0f;
      ChannelZero(c) = 0.0f;
      for (std::int32_t f = 1; f <= kFrames; ++f) SignalData(c, f) = 0;
    }
    SignalData.MarkAllChanged();
    SignalDataN = kFrames;
    FreqDesc = kRate;
    FreqDescR = kRate;
    ViewBegin = 1;
    ViewEnd = kFrames;
    SelectBegin = 0;
    SelectEnd = 0;
    BlockSizeFFT = kFrames;
    StatusFilterConst = true;
    ChannelDifferential = 0;
    FreqRotorN = 960.0;
    FreqOneGarmonic = 16.0;
    OtmetchickAuto = 1;
    OtmetchickDrebezg = 10;
    OtmetchickNoise = 100;
    OtmetchickCount = 0;
    ImpulseOn = 2000;
    ImpulseOff = 1000;

    // Channel 5: 16 Hz, 400 codes around +100; channel 6: 40 Hz, 800 codes
    // around -200. Both vibration displacement at 1 mV per µm.
    ChannelOn(5) = 1;
    ChannelOn(6) = 1;
    WriteSine(5, 16.0, 400.0, 100);
    WriteSine(6, 40.0, 800.0, -200);
    ActiveChannel = 5;
    ChannelActive(5) = 1;

    SetExportCallObserver([this](const char* name) { calls.emplace_back(name); });
    for (int h = 0; h < static_cast<int>(ViewHook::RefreshStepEnd); ++h) {
      const auto hook = static_cast<ViewHook>(h);
      RegisterViewHook(hook, &windows, [this, hook](int arg) {
        std::string entry = HookName(hook);
        if (arg != 0) entry += "(" + std::to_string(arg) + ")";
        rebuilt.push_back(entry);
      });
    }
  }

  void TearDown() override {
    SetExportCallObserver(nullptr);
    UnregisterViewHooksOf(&windows);
    for (bool* f : WindowFlags()) *f = false;
    if (WarningLoaded) frmWarning::Unload();
  }

  // The largest spectral line (1-based line number = hertz here).
  static int PeakLine() {
    int best = 1;
    for (int k = 1; k < kFrames / 2; ++k)
      if (SpectrAmp(k) > SpectrAmp(best)) best = k;
    return best;
  }

  QObject windows;  // owner of the stand-in hooks
  std::vector<std::string> calls;
  std::vector<std::string> rebuilt;
};

// For the rows a worker computes: channels 7 (24 Hz, 600 codes) and 8
// (56 Hz, 200 codes around +50) on beside 5 and 6, each row its own tone;
// the library calls are not logged, since the worker computes while the
// test's thread goes on.
inline void AddWorkerChannels() {
  SetExportCallObserver(nullptr);
  ChannelOn(7) = 1;
  ChannelOn(8) = 1;
  WriteSine(7, 24.0, 600.0, 0);
  WriteSine(8, 56.0, 200.0, 50);
}

// The refresh fixture with AddWorkerChannels.
class WorkerFixture : public RefreshFixture {
 protected:
  void SetUp() override {
    RefreshFixture::SetUp();
    AddWorkerChannels();
  }
};

}  // namespace refreshtest
