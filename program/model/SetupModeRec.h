// The recording set-up (what "Настройка измерений" shows, "Пуск измерений"
// and the stationary mode start with, the store and a named configuration
// keep) where it differs from the labels of the record in memory. The
// globals ModeRec, FreqADC, FreqDescR, SignalDataN and BlockSizeRealTime
// are both: a record a holder left in memory (a measurement, the
// stationary mode) is described by its own kind, rates and length, while
// the engineer's set-up stays as it was. Opening a file still sets the
// set-up from the file. UI thread only.
#pragma once

#include <cstdint>

// The values of the recording set-up that a record's labels share.
struct RecordingSetup {
  std::int32_t modeRec = 0;
  std::int32_t freqADC = 0;
  std::int32_t freqDescR = 0;
  std::int32_t signalDataN = 0;
  std::int32_t blockSizeRealTime = 0;

  // As the globals hold them now.
  static RecordingSetup FromGlobals();
  // Into the globals.
  void PutInGlobals() const;
  bool operator==(const RecordingSetup&) const = default;
};

// The set-up: the one kept for the record in memory now, else the globals
// (the set-up and the record agree).
RecordingSetup Setup();
std::int32_t SetupModeRec();
std::int32_t SetupFreqADC();
std::int32_t SetupFreqDescR();
std::int32_t SetupSignalDataN();
std::int32_t SetupBlockSizeRealTime();

// Keeps `setup` as the set-up for as long as the record in memory now stays
// (RecordIdentity); nothing is kept when the globals hold it. Another record
// in its place (an open, an import, a block read) ends it: the globals are
// the set-up again. A global written since (the set-up changed by a route
// that writes the globals) is the set-up's value of that field. A holder
// calls it once its record is in memory.
void KeepSetup(const RecordingSetup& setup);
// The globals take the set-up's values (the record's own go) and nothing is
// kept any more: before a measurement starts over the set-up, and before
// the record is cleared to an empty one of the set-up.
void PutSetupInGlobals();
// The globals were just written as the set-up ("Настройка измерений"
// applied, the store read): whatever was kept goes.
void EndKeptSetup();
