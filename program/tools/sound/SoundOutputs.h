// What plays the program's sounds: a tone output and a sound player (modSound.h hands them out,
// the sound module makes the system's).
#pragma once

#include <QString>

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // A sine tone of `hz` for `ms` milliseconds; returns when it has ended.
  virtual void Tone(int hz, int ms) = 0;
  // Starts the tone and returns. While a tone started here still plays,
  // another request is ignored (the playing one is not restarted).
  virtual void ToneAsync(int hz, int ms) = 0;
};

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Plays a WAVE file without waiting; a sound still playing stops first.
  // False when there is no audio output device to play it on.
  virtual bool Play(const QString& path) = 0;
};
