// The program's sounds: tones of a given pitch and length (the calibration's
// reading beep, the sound alarm) and the playing of a WAVE file (the sound
// player).
//
//   Tones().Tone(2000, 100);        // returns when the tone has ended
//   Tones().ToneAsync(3000, 100);   // returns at once; ignored while one plays
//   Sounds().Play(path);            // stops the last sound, plays this one
//                                   // (false: no output device)
//
// The system's outputs are made on first use and live as long as the
// application, so a sound started by a window plays on after the window has
// closed; they play through the sound module (tools/sound/SoundModule.h),
// loaded from the program's folder on the first sound. Without an audio
// output device, or without the module, every call returns at once and the
// first one writes one line to the log. Tests install recording fakes with
// SetToneOutput / SetSoundPlayer.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "tools/sound/SoundOutputs.h"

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
