#include "model/SetupModeRec.h"

#include "model/RecordWritePath.h"
#include "model/modGlobal.h"

namespace {

struct Kept {
  bool set = false;
  RecordingSetup setup;
  RecordingSetup record;       // the globals when it was kept: the record's labels
  std::uint64_t identity = 0;  // the record it was kept for
};

// The set-up's value of one field: the kept one while the global still
// holds the record's label; a global written since is the set-up's.
std::int32_t Field(std::int32_t global, std::int32_t record, std::int32_t setup) {
  return global == record ? setup : global;
}

Kept& KeptSetup() {
  static Kept k;
  return k;
}

}  // namespace

RecordingSetup RecordingSetup::FromGlobals() {
  return RecordingSetup{ModeRec, FreqADC, FreqDescR, SignalDataN, BlockSizeRealTime};
}

void RecordingSetup::PutInGlobals() const {
  ModeRec = modeRec;
  FreqADC = freqADC;
  FreqDescR = freqDescR;
  SignalDataN = signalDataN;
  BlockSizeRealTime = blockSizeRealTime;
}

RecordingSetup Setup() {
  const Kept& k = KeptSetup();
  const RecordingSetup now = RecordingSetup::FromGlobals();
  if (!k.set || k.identity != RecordIdentity()) return now;
  return RecordingSetup{Field(now.modeRec, k.record.modeRec, k.setup.modeRec),
                        Field(now.freqADC, k.record.freqADC, k.setup.freqADC),
                        Field(now.freqDescR, k.record.freqDescR, k.setup.freqDescR),
                        Field(now.signalDataN, k.record.signalDataN, k.setup.signalDataN),
                        Field(now.blockSizeRealTime, k.record.blockSizeRealTime, k.setup.blockSizeRealTime)};
}

std::int32_t SetupModeRec() { return Setup().modeRec; }
std::int32_t SetupFreqADC() { return Setup().freqADC; }
std::int32_t SetupFreqDescR() { return Setup().freqDescR; }
std::int32_t SetupSignalDataN() { return Setup().signalDataN; }
std::int32_t SetupBlockSizeRealTime() { return Setup().blockSizeRealTime; }

void KeepSetup(const RecordingSetup& setup) {
  Kept& k = KeptSetup();
  k.record = RecordingSetup::FromGlobals();
  k.set = !(setup == k.record);
  k.setup = setup;
  k.identity = RecordIdentity();
}

void PutSetupInGlobals() {
  Setup().PutInGlobals();
  EndKeptSetup();
}

void EndKeptSetup() { KeptSetup().set = false; }
