// The record in memory as a value: what a refused file, a failed import or
// a refused command must leave exactly as it was.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "model/modGlobal.h"

// Copies the global record into three plain vectors, so that two moments can be compared with ==.
// A test fills the globals with FillRecognisableRecord, calls Take before the step under test, and
// compares that copy with a second Take afterwards. The vectors carry no field names, so equality
// rests on Take pushing the values in the same order on each call. Both calls must also name the
// same number of frames.
struct RecordSnapshot {
  std::vector<double> numbers;
  std::vector<QString> texts;
  std::vector<std::int16_t> samples;

  // Frames 1..frames of every channel are compared.
  static RecordSnapshot Take(std::int32_t frames = 4096) {
    RecordSnapshot s;
    // Each value is widened to double, which holds every 32-bit integer and float exactly, so the
    // comparison loses no change to such a field.
    s.numbers = {static_cast<double>(Polus),
                 static_cast<double>(FreqSety),
                 static_cast<double>(NumberRotorRecord),
                 StepDesc,
                 TimeRecord,
                 static_cast<double>(FreqDesc),
                 static_cast<double>(FreqDescR),
                 FreqRotorN,
                 FreqOneGarmonic,
                 static_cast<double>(Agregat),
                 RecordDateTime,
                 static_cast<double>(ActiveChannel),
                 static_cast<double>(SignalDataN),
                 static_cast<double>(ChannelsOnCount),
                 static_cast<double>(ModeRec),
                 static_cast<double>(ViewBegin),
                 static_cast<double>(ViewEnd),
                 static_cast<double>(ViewStyle),
                 static_cast<double>(BlockSizeFFT),
                 static_cast<double>(BlockSizeFFTa),
                 static_cast<double>(BlockSizeFFTr),
                 static_cast<double>(Imposition),
                 static_cast<double>(SolidBlockCount),
                 static_cast<double>(ChannelDifferential)};
    s.texts = {Station, Mode, PathFileData, E140SN};
    for (int i = 0; i <= 27; ++i) s.texts.push_back(Remark(i));
    for (int c = 1; c <= 32; ++c) {
      for (double v : {static_cast<double>(ChannelOn(c)), static_cast<double>(ChannelActive(c)),
                       static_cast<double>(ChannelType(c)), static_cast<double>(ChannelKu(c)),
                       static_cast<double>(ChannelZero(c)), static_cast<double>(ChannelKS(c)),
                       static_cast<double>(ChannelColor(c)), static_cast<double>(ChannelVolume(c))})
        s.numbers.push_back(v);
      for (int k = 1; k <= 64; ++k) s.numbers.push_back(ChannelProbeFreq(k, c));
      for (int k = 1; k <= 4; ++k) s.numbers.push_back(ChannelFilter(k, c));
      s.texts.push_back(ChannelPlace(c));
      s.texts.push_back(ChannelDirect(c));
      s.texts.push_back(ChannelSensorName(c));
    }
    // The buffer holds 32 codes per frame whether or not a channel is on, so 4,096 frames copy
    // 131,072 codes. The cast makes the product std::size_t; frames must be neither negative nor
    // beyond the buffer.
    s.samples.assign(SignalData.data(), SignalData.data() + static_cast<std::size_t>(frames) * 32);
    return s;
  }
  // Vectors of different length are unequal, so snapshots of 4,096 and 8,192 frames never match. A
  // NaN among the numbers would make a snapshot differ even from itself.
  bool operator==(const RecordSnapshot& o) const {
    return numbers == o.numbers && texts == o.texts && samples == o.samples;
  }
};

// A recognisable record: every field and sample set to a value no import
// would produce.
inline void FillRecognisableRecord() {
  Polus = 72;
  FreqSety = 50;
  NumberRotorRecord = 9;
  StepDesc = 0.125;
  TimeRecord = 8;
  FreqDesc = 512;
  FreqDescR = 511;
  FreqRotorN = 83.3;
  FreqOneGarmonic = 1.39;
  Agregat = 7;
  RecordDateTime = 45000.5;
  ActiveChannel = 3;
  SignalDataN = 4096;
  ModeRec = 1;
  ViewBegin = 1;
  ViewEnd = 4096;
  ViewStyle = 4;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = 8192;
  Imposition = true;
  Station = QStringLiteral("Станция до импорта");
  Mode = QStringLiteral("Режим до импорта");
  E140SN = QStringLiteral("SN-OLD");
  for (int i = 0; i <= 27; ++i) Remark(i) = QStringLiteral("r%1").arg(i);
  for (int c = 1; c <= 32; ++c) {
    // Channels 1 to 3 are on and only channel 3 is active, in step with ActiveChannel = 3 above.
    ChannelOn(c) = c <= 3 ? 1 : 0;
    ChannelActive(c) = c == 3 ? 1 : 0;
    ChannelType(c) = 5;
    ChannelKu(c) = 2.5f;
    ChannelPlace(c) = QStringLiteral("место %1").arg(c);
    ChannelDirect(c) = QStringLiteral("напр %1").arg(c);
    ChannelSensorName(c) = QStringLiteral("датчик %1").arg(c);
    for (int k = 1; k <= 64; ++k) ChannelProbeFreq(k, c) = static_cast<float>(k + c);
    for (int k = 1; k <= 4; ++k) ChannelFilter(k, c) = static_cast<float>(k * c);
  }
  // Must follow the loop that sets ChannelOn: ChannelsOnCount is not assigned here but counted
  // from those flags, which gives 3.
  CountChannelsOn();
  // The codes run from 3 - 32 = -29 to 3 x 4,096 - 1 = 12,287, so none overflows 16 bits. Frame 10
  // of channel 6 holds 24.
  for (std::int32_t f = 1; f <= 4096; ++f)
    for (int c = 1; c <= 32; ++c) SignalData(c, f) = static_cast<std::int16_t>(f * 3 - c);
  // Moves the buffer's revision on, so that frames noted as held under an earlier revision are not
  // taken for these.
  SignalData.MarkAllChanged();
}
