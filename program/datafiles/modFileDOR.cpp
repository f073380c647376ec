/*
 * The file at PathFileData is parsed into a separate dor::Record first, and only a successful
 * parse lets the globals change. The configuration and object data are then reset, the parsed
 * fields laid over them, the samples copied and the view and timing set; RecordReplaced comes
 * last, when the record is complete. The resets must stay ahead of the assignments, or they would
 * wipe what was just loaded.
 */
#include "datafiles/modFileDOR.h"

#include <algorithm>

#include "compute/modAccount.h"
#include "core/ImportedChannelName.h"
#include "datafiles/MappedFile.h"
#include "datafiles/modFile.h"
#include "model/dorFormat.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"

namespace dor = kelvora::dor;

bool ImportFileDor() {
  const auto parsed = ParseMappedFile(PathFileData, false, dor::Parse);
  if (!parsed) return false;
  const dor::Record& r = *parsed;

  // The file is good: it becomes the record in memory.
  ResetRecordConfig();
  ClearObjectData();
  ActiveChannel = r.activeChannel;
  ChannelActive(ActiveChannel) = 1;
  Agregat = r.agregat;
  Remark(0) = SingleToText(r.remark0);
  Remark(8) = Remark(9) = SingleToText(r.remark8);
  Remark(2) = Remark(7) = SingleToText(r.remark2);
  Remark(10) = Remark(11) = SingleToText(r.remark10);
  Remark(12) = Remark(13) = SingleToText(r.remark12);
  Remark(27) = QStringLiteral("Биение вала: ") + SingleToText(r.runout);
  Mode = QString::fromStdString(r.mode);
  for (int c = 1; c <= dor::kChannels; ++c)
    for (int p = 1; p <= dor::kProbesPerChannel; ++p)
      ChannelProbeFreq(p, c) = r.probes[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(p - 1)];
  SignalDataN = dor::kFrames;
  SetSignalDataNRecorded(SignalDataN);
  if (r.channel32Marks) ChannelOn(32) = 1;
  ChannelKu(32) = 1.25f;
  ChannelType(32) = 3;
  for (const dor::Channel& ch : r.channels) {
    ChannelOn(ch.number) = 1;
    SetChannelPlaceFromName(QString::fromStdString(ch.name), ch.number);
  }
  // A file without a date leaves RecordDateTime as it stood after the resets above.
  if (r.dated) RecordDateTime = r.recordDate;
  Station = QString::fromStdString(r.station);
  for (int c = 1; c <= dor::kChannels; ++c) {
    ChannelType(c) = r.types[static_cast<std::size_t>(c - 1)];
    ChannelKu(c) = r.ku[static_cast<std::size_t>(c - 1)];
  }
  // Must follow the last ChannelOn assignment, channel 32 included, because the count is taken
  // from those switches.
  CountChannelsOn();
  std::copy(r.frames.begin(), r.frames.end(), SignalData.data());
  SignalData.MarkAllChanged();

  // Replaces the rotor values that ResetRecordConfig derived from the Polus and FreqSety in force
  // before this file.
  FreqRotorN = r.freqRotorN;
  Imposition = false;
  ViewBegin = 1;
  ViewEnd = SignalDataN;
  FreqSety = 50;
  NumberRotorRecord = r.numberRotorRecord;
  FreqOneGarmonic = r.freqOneGarmonic;
  Polus = r.polus;
  TimeRecord = r.timeRecord;
  FreqDesc = r.freqDesc;
  ViewStyle = 1;
  StepDesc = r.stepDesc;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = DataNGlobal;
  AccountOtmetchick();
  RecordReplaced(DataSaveAfter::Kept);
  return true;
}
