// The recording set-up: the kind, rates and length that "Настройка
// измерений" shows and applies, the store and a named configuration keep,
// and "Пуск измерений" and the stationary mode start with, together with
// the name a recording to a file is written under and the planned
// durations (continuous and cyclic). It is a value of its own: the globals
// ModeRec, FreqADC, FreqDescR, SignalDataN, BlockSizeRealTime,
// SolidFileName and RecTime* are the labels of the record in memory (a
// file's, or what a measurement ran at), and nothing written to them
// reaches the set-up. UI thread only.
#pragma once

#include <QString>
#include <cstdint>

// The values of the recording set-up whose names the record's labels share.
struct RecordingSetup {
  std::int32_t modeRec = 0;
  std::int32_t freqADC = 0;
  std::int32_t freqDescR = 0;
  std::int32_t signalDataN = 0;
  std::int32_t blockSizeRealTime = 0;
  // The file name of a recording to a file (no folder, no extension).
  QString solidFileName;
  // The planned duration of a recording to a file (00:00:00 plans none).
  std::int32_t recTimeHour = 0, recTimeMin = 0, recTimeSec = 0;
  // The cycle of a cyclic measurement.
  std::int32_t recTimeHourCycle = 0, recTimeMinCycle = 0, recTimeSecCycle = 0;

  // As the record's labels hold them now.
  static RecordingSetup FromGlobals();
  // Into the record's labels.
  void PutInGlobals() const;
  // The planned duration of a recording to a file in seconds (0: none).
  std::int64_t PlannedSeconds() const;
  // The per-channel rate a start with `channelsOn` channels asks for: a
  // recording to a file shares the module's rate (freqADC) among the
  // channels on at its start; a measurement in memory asks for freqDescR
  // (the module's programmed rate comes back from the library).
  std::int32_t StartChannelRate(std::int32_t channelsOn) const;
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
// The record's labels of a measurement starting over the channels on now
// (ChannelsOnCount counted): the set-up's, with the rate its frames are
// taken at (FreqDescR and FreqDesc).
void PutStartSetupInGlobals();
