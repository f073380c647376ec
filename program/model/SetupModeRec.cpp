#include "model/SetupModeRec.h"

#include "model/RecordWritePath.h"
#include "model/modGlobal.h"

namespace {

struct Kept {
  bool set = false;
  RecordingSetup setup;
  std::uint64_t identity = 0;  // the record it was kept for
};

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
  return k.set && k.identity == RecordIdentity() ? k.setup : RecordingSetup::FromGlobals();
}

std::int32_t SetupModeRec() { return Setup().modeRec; }
std::int32_t SetupFreqADC() { return Setup().freqADC; }
std::int32_t SetupFreqDescR() { return Setup().freqDescR; }
std::int32_t SetupSignalDataN() { return Setup().signalDataN; }
std::int32_t SetupBlockSizeRealTime() { return Setup().blockSizeRealTime; }

void KeepSetup(const RecordingSetup& setup) {
  Kept& k = KeptSetup();
  k.set = !(setup == RecordingSetup::FromGlobals());
  k.setup = setup;
  k.identity = RecordIdentity();
}

void KeepSetupModeRec(std::int32_t kind) {
  RecordingSetup s = Setup();
  s.modeRec = kind;
  KeepSetup(s);
}

void PutSetupInGlobals() {
  Setup().PutInGlobals();
  EndKeptSetup();
}

void EndKeptSetup() { KeptSetup().set = false; }
