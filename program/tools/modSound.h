// The program's sounds: tones of a given pitch and length (calibration beep, sound alarm) and the
// playing of a WAVE file (sound player), through the sound module loaded on the first sound.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "tools/sound/SoundOutputs.h"

// Made on first use, they live as long as the application (a sound plays on after its window
// closes). Without an output device or the module every call returns at once; the first logs once.
ToneOutput& Tones();
SoundPlayer& Sounds();

// Installs an output of the caller's (not owned); nullptr puts the system's
// back.
void SetToneOutput(ToneOutput* output);
void SetSoundPlayer(SoundPlayer* player);

// Mono 16-bit little-endian PCM of a sine: `ms` milliseconds at
// `sampleRate` samples per second, amplitude `amplitude` codes, starting at
// phase 0. Each sample is repeated `channels` times (one frame).
QByteArray SinePcm(int hz, int ms, int sampleRate, int channels = 1, int amplitude = 16000);
