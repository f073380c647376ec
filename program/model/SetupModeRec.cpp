#include "model/SetupModeRec.h"

#include <algorithm>

#include "common/channelrate.h"
#include "model/modGlobal.h"

namespace {

RecordingSetup& TheSetup() {
  static RecordingSetup s = FactorySetup();
  return s;
}

}  // namespace

// As the store reads it when it holds nothing: cyclic, 32,000 Hz shared by
// the 32 channels of the factory channel table (1,000 Hz a channel, as
// "Настройка измерений" shows it), the refresh of 0.25 s at that rate
// (blocks of 128 frames); a recording "Kelvora" planned for 10 s, a cycle of
// 5 s.
RecordingSetup FactorySetup() {
  return RecordingSetup{1, 32000, 1000, 32768, 128, QStringLiteral("Kelvora"), 0, 0, 10, 0, 0, 5};
}

RecordingSetup RecordingSetup::FromGlobals() {
  return RecordingSetup{ModeRec,           FreqADC,          FreqDescR,       SignalDataN,
                        BlockSizeRealTime, SolidFileName,    RecTimeHour,     RecTimeMin,
                        RecTimeSec,        RecTimeHourCycle, RecTimeMinCycle, RecTimeSecCycle};
}

void RecordingSetup::PutInGlobals() const {
  ModeRec = modeRec;
  FreqADC = freqADC;
  FreqDescR = freqDescR;
  SignalDataN = signalDataN;
  BlockSizeRealTime = blockSizeRealTime;
  SolidFileName = solidFileName;
  RecTimeHour = recTimeHour;
  RecTimeMin = recTimeMin;
  RecTimeSec = recTimeSec;
  RecTimeHourCycle = recTimeHourCycle;
  RecTimeMinCycle = recTimeMinCycle;
  RecTimeSecCycle = recTimeSecCycle;
}

std::int64_t RecordingSetup::PlannedSeconds() const {
  const std::int64_t s = std::int64_t{recTimeHour} * 3600 + std::int64_t{recTimeMin} * 60 + recTimeSec;
  return std::max<std::int64_t>(s, 0);
}

std::int32_t RecordingSetup::StartChannelRate(std::int32_t channelsOn) const {
  if (modeRec != 0) return freqDescR;
  return kelvora::ChannelRate(freqADC, std::max(channelsOn, 1));
}

const RecordingSetup& Setup() { return TheSetup(); }
void SetSetup(const RecordingSetup& setup) { TheSetup() = setup; }

std::int32_t SetupModeRec() { return Setup().modeRec; }
std::int32_t SetupFreqADC() { return Setup().freqADC; }
std::int32_t SetupFreqDescR() { return Setup().freqDescR; }
std::int32_t SetupSignalDataN() { return Setup().signalDataN; }
std::int32_t SetupBlockSizeRealTime() { return Setup().blockSizeRealTime; }

void PutSetupInGlobals() { Setup().PutInGlobals(); }

void PutStartSetupInGlobals() {
  PutSetupInGlobals();
  FreqDescR = Setup().StartChannelRate(ChannelsOnCount);
  FreqDesc = FreqDescR;
}
