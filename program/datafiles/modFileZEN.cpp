#include "datafiles/modFileZEN.h"

#include <algorithm>

#include "compute/modAccount.h"
#include "core/ImportedChannelName.h"
#include "datafiles/MappedFile.h"
#include "datafiles/modFile.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "model/zenFormat.h"

namespace zen = kelvora::zen;

bool ImportFileZen() {
  // The samples of every block are visited (thinned ones at short strides).
  const auto parsed = ParseMappedFile(PathFileData, true, zen::Parse);
  if (!parsed) return false;
  const zen::Record& r = *parsed;

  // The file is good: it becomes the record in memory.
  ResetRecordConfig();
  ClearObjectData();
  ActiveChannel = r.activeChannel;
  ChannelActive(ActiveChannel) = 1;
  Station = QString::fromStdString(r.station);
  Agregat = r.agregat;
  Mode = QString::fromStdString(r.mode);
  RecordDateTime = r.recordDate;
  Imposition = false;
  for (int c = 1; c <= zen::kProbeChannels; ++c)
    for (int p = 1; p <= zen::kProbesPerChannel; ++p)
      ChannelProbeFreq(p, c) = r.probes[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(p - 1)];
  if (r.channel32Marks) ChannelOn(32) = 1;
  ChannelKu(32) = 1.25f;
  ChannelType(32) = 3;

  Remark(0) = SingleToText(r.remark0);
  Remark(1) = SingleToText(r.remark1);
  Remark(2) = QString::number(r.remark2);
  Remark(3) = Remark(4) = Remark(5) = SingleToText(r.remark3);
  Remark(7) = QString::number(r.remark7);
  Remark(8) = SingleToText(r.remark8);
  Remark(10) = Remark(11) = QString::number(r.remark10);
  Remark(12) = Remark(13) = SingleToText(r.remark12);
  Remark(24) = QString::number(r.remark24);

  for (const zen::Channel& ch : r.channels) {
    ChannelOn(ch.number) = 1;
    SetChannelPlaceFromName(QString::fromStdString(ch.name), ch.number);
    ChannelType(ch.number) = ch.type;
    ChannelKu(ch.number) = ch.ku;
  }
  CountChannelsOn();

  Polus = r.polus;
  NumberRotorRecord = r.numberRotorRecord;
  FreqSety = 50;
  FreqRotorN = r.freqRotorN;
  FreqDesc = r.freqDesc;
  SignalDataN = r.signalDataN;
  std::copy(r.frames.begin(), r.frames.end(), SignalData.data());
  SignalData.MarkAllChanged();
  // The power of two above the samples ends in zero codes nobody recorded.
  SetSignalDataNRecorded(std::min(r.samplesPerChannel, r.signalDataN));
  ViewBegin = 1;
  ViewEnd = SignalDataN;
  TimeRecord = r.timeRecord;
  StepDesc = r.stepDesc;
  AccountStepDesc(SignalDataN);
  ViewStyle = 1;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = DataNGlobal;
  AccountOtmetchick();
  // Without a cut over the phase marks the view ends with the samples.
  ViewEnd = std::min(ViewEnd, RecordedFrameCount());
  RecordReplaced(DataSaveAfter::Kept);
  return true;
}
