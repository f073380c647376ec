#include "model/SetupModeRec.h"

#include "model/modGlobal.h"

namespace {

RecordingSetup& TheSetup() {
  static RecordingSetup s = FactorySetup();
  return s;
}

}  // namespace

// As the store reads it when it holds nothing (the refresh of 0.25 s at
// 2,677 Hz: blocks of 512 frames).
RecordingSetup FactorySetup() { return RecordingSetup{1, 32000, 2677, 32768, 512}; }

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

const RecordingSetup& Setup() { return TheSetup(); }
void SetSetup(const RecordingSetup& setup) { TheSetup() = setup; }

std::int32_t SetupModeRec() { return Setup().modeRec; }
std::int32_t SetupFreqADC() { return Setup().freqADC; }
std::int32_t SetupFreqDescR() { return Setup().freqDescR; }
std::int32_t SetupSignalDataN() { return Setup().signalDataN; }
std::int32_t SetupBlockSizeRealTime() { return Setup().blockSizeRealTime; }

void PutSetupInGlobals() { Setup().PutInGlobals(); }
