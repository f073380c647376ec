// The sound module: tone output and sound player through Qt Multimedia, a library of its own that
// modSound loads on the first sound; what it offers and what it takes from the program.
#pragma once

#include <QByteArray>
#include <QString>

#include "tools/sound/SoundOutputs.h"

class QObject;

namespace soundmodule {

inline constexpr char kFile[] = "libKelvoraSound.so";
inline constexpr char kEntry[] = "KelvoraSoundOutputs";
// Changes whenever the entry or the structures below change.
inline constexpr int kVersion = 1;

// What the module takes from the program.
struct Needs {
  // Mono 16-bit PCM of a sine, each sample repeated `channels` times
  // (SinePcm).
  QByteArray (*sinePcm)(int hz, int ms, int sampleRate, int channels);
  // Called whenever a sound finds no audio output device.
  void (*noDevice)();
  // Called when a tone's caller starts waiting for its end, and when it
  // stops: input to the windows is held meanwhile.
  void (*waitBegins)();
  void (*waitEnds)();
};

// The module's outputs, children of the parent the entry was given.
struct Outputs {
  QObject* tonesObject = nullptr;
  ToneOutput* tones = nullptr;
  QObject* soundsObject = nullptr;
  SoundPlayer* sounds = nullptr;
};

// The entry's type: false (and nothing made) for another version.
using Entry = bool(int version, QObject* parent, const Needs* needs, Outputs* out);

}  // namespace soundmodule

// Loads the module at `file` (the program loads it once, from its own
// folder) and finds its entry; nullptr, with the loader's reason in `why`,
// when the file is missing or not the module. A module loaded stays loaded.
soundmodule::Entry* LoadSoundModule(const QString& file, QString& why);
