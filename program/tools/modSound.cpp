#include "tools/modSound.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>
#include <dlfcn.h>

#include "core/modResponsive.h"
#include "model/base/modClock.h"
#include "model/modLog.h"
#include "tools/sound/SoundModule.h"

namespace {

// A tone or a sound that cannot play: without the sound module.
class Silent : public ToneOutput, public SoundPlayer {
 public:
  void Tone(int, int) override {}
  void ToneAsync(int, int) override {}
  bool Play(const QString&) override { return false; }
};

// The waits of tones their callers wait for (they nest).
std::vector<std::unique_ptr<BusySequence>>& ToneWaits() {
  static std::vector<std::unique_ptr<BusySequence>> waits;
  return waits;
}

QByteArray ModuleSinePcm(int hz, int ms, int sampleRate, int channels) {
  return SinePcm(hz, ms, sampleRate, channels);
}

void NoDevice() {
  static bool logged = false;
  if (logged) return;
  logged = true;
  WriteLog(LogStamp(Now()) + QStringLiteral(", Sound: no audio output device"));
}

const soundmodule::Needs kNeeds{ModuleSinePcm, NoDevice,
                                [] { ToneWaits().push_back(std::make_unique<BusySequence>()); },
                                [] {
                                  if (!ToneWaits().empty()) ToneWaits().pop_back();
                                }};

// The sound module's entry, loaded from the program's folder on the first
// call (the handle stays open: the outputs' code lives in it); nullptr, and
// one line in the log, when it cannot be loaded.
soundmodule::Entry* ModuleEntry() {
  static soundmodule::Entry* entry = [] {
    const QString file =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(soundmodule::kFile);
    QString why;
    soundmodule::Entry* found = LoadSoundModule(file, why);
    if (found == nullptr)
      WriteLog(LogStamp(Now()) +
               QStringLiteral(", Sound: the sound module %1 is not loaded: %2").arg(file, why));
    return found;
  }();
  return entry;
}

// The module's outputs, made on first use as children of the application
// (made again should it go); silent ones without the module.
struct SystemOutputs {
  QPointer<QObject> tonesObject, soundsObject;
  ToneOutput* tones = nullptr;
  SoundPlayer* sounds = nullptr;
};

SystemOutputs& System() {
  static SystemOutputs outputs;
  static Silent silent;
  if (!outputs.tonesObject || !outputs.soundsObject) {
    delete outputs.tonesObject;
    delete outputs.soundsObject;
    soundmodule::Outputs made;
    soundmodule::Entry* entry = ModuleEntry();
    if (entry != nullptr && entry(soundmodule::kVersion, QCoreApplication::instance(), &kNeeds, &made)) {
      outputs = {made.tonesObject, made.soundsObject, made.tones, made.sounds};
    } else {
      outputs.tones = &silent;
      outputs.sounds = &silent;
    }
  }
  return outputs;
}

ToneOutput* g_tones = nullptr;
SoundPlayer* g_sounds = nullptr;

}  // namespace

soundmodule::Entry* LoadSoundModule(const QString& file, QString& why) {
  void* handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
  auto* entry =
      handle ? reinterpret_cast<soundmodule::Entry*>(::dlsym(handle, soundmodule::kEntry)) : nullptr;
  if (entry == nullptr) why = QString::fromLocal8Bit(::dlerror());
  return entry;
}

ToneOutput& Tones() { return g_tones ? *g_tones : *System().tones; }
SoundPlayer& Sounds() { return g_sounds ? *g_sounds : *System().sounds; }

void SetToneOutput(ToneOutput* output) { g_tones = output; }
void SetSoundPlayer(SoundPlayer* player) { g_sounds = player; }

QByteArray SinePcm(int hz, int ms, int sampleRate, int channels, int amplitude) {
  if (ms <= 0 || sampleRate <= 0 || channels <= 0) return {};
  const std::int64_t frames = static_cast<std::int64_t>(sampleRate) * ms / 1000;
  QByteArray pcm;
  pcm.reserve(static_cast<qsizetype>(frames * channels * 2));
  const double step = 2.0 * std::numbers::pi * hz / sampleRate;
  for (std::int64_t i = 0; i < frames; ++i) {
    const auto v =
        static_cast<std::int16_t>(std::lround(amplitude * std::sin(step * static_cast<double>(i))));
    const auto u = static_cast<std::uint16_t>(v);
    for (int c = 0; c < channels; ++c) {
      pcm.append(static_cast<char>(u & 0xFF));
      pcm.append(static_cast<char>(u >> 8));
    }
  }
  return pcm;
}
