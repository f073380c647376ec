// The recording set-up: the kind, rates and length that "Настройка
// измерений" shows and applies, the store and a named configuration keep,
// and "Пуск измерений" and the stationary mode start with. It is a value of
// its own: the globals ModeRec, FreqADC, FreqDescR, SignalDataN and
// BlockSizeRealTime are the labels of the record in memory (a file's, or
// what a measurement ran at), and nothing written to them reaches the
// set-up. UI thread only.
#pragma once

#include <cstdint>

// The values of the recording set-up whose names the record's labels share.
struct RecordingSetup {
  std::int32_t modeRec = 0;
  std::int32_t freqADC = 0;
  std::int32_t freqDescR = 0;
  std::int32_t signalDataN = 0;
  std::int32_t blockSizeRealTime = 0;

  // As the record's labels hold them now.
  static RecordingSetup FromGlobals();
  // Into the record's labels.
  void PutInGlobals() const;
  bool operator==(const RecordingSetup&) const = default;
};

// The set-up of a first start with nothing stored.
RecordingSetup FactorySetup();
// The set-up. Its writers: "Настройка измерений" applied, the store read
// (LoadConfigReg, a named configuration restored).
const RecordingSetup& Setup();
void SetSetup(const RecordingSetup& setup);
std::int32_t SetupModeRec();
std::int32_t SetupFreqADC();
std::int32_t SetupFreqDescR();
std::int32_t SetupSignalDataN();
std::int32_t SetupBlockSizeRealTime();

// The record's labels become the set-up's (an empty record of the set-up,
// a measurement starting over it).
void PutSetupInGlobals();
