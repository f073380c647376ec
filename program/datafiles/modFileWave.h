// modFileWave: the record as WAVE sound files (RIFF, 16-bit PCM) and WAVE
// files as records. User-interface thread.
#pragma once

#include <QString>
#include <cstdint>

// Writes every enabled channel of the record in memory, one audio channel
// each, at FreqDesc frames per second, to PathFileData. The record in
// memory is not changed. False: nothing written (a message was shown when
// there was something to report).
bool ExportWave();
// Writes the active channel alone, amplified to fill the 16-bit range, as a
// mono sound at the given rate; an existing file is replaced.
bool ExportWaveSound(const QString& path, std::int32_t sampleRate);
// Loads the WAVE file named by PathFileData as the record in memory. The
// file is checked and its samples read completely before anything in memory
// changes; a refused file leaves the record, settings and samples as they
// were. False: refused, message shown.
bool ImportWave();
// The channel defaults of an imported WAVE channel k (1..32).
void SetWaveChannel(std::int32_t k);
