// The header of a data file read, checked and applied to the data model,
// for every version of the layout; the record-level defaults behind it.
#include "datafiles/modFileHeaderRead.h"

#include <QFileInfo>
#include <utility>

#include "common/channelrate.h"
#include "core/modDialogs.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileBytes.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"

namespace klv = kelvora::klv;

klv::KlvHeader KlvPreamble;
klv::KlvHeader Headline;
// Starts at the preamble's length; ApplyHeader sets it to the length of whichever layout it
// applies.
std::int32_t HeaderRecordLength = klv::kPreambleLength;

namespace modfile_detail {

void ShowRefusal(const QString& path, const QString& reason) {
  MsgBox(QStringLiteral("Файл %1 не может быть открыт: %2.").arg(path, reason), vbCritical, kTitleOpen);
}

// The header is parsed into a local and moved to the caller's `header` only after the last check,
// so a refusal leaves that argument untouched. `fileLength` and `facts` carry no such promise:
// they may already be written when a later check fails, so use them only after True.
bool LoadCheckedHeader(const QString& path, int version, klv::KlvHeader& header, klv::HeaderFacts& facts,
                       std::int64_t& fileLength, QString& reason) {
  const klv::Layout* layout = klv::LayoutOf(version);
  if (layout == nullptr) {
    reason = QStringLiteral("неизвестная версия заголовка");
    return false;
  }
  const QFileInfo info(path);
  if (!info.exists()) {
    reason = QStringLiteral("файл не найден");
    return false;
  }
  fileLength = info.size();
  std::vector<std::uint8_t> bytes;
  QString error;
  // Only the layout's header length is read here; the samples are judged by the file's length
  // alone.
  if (!ReadBytes(path, 0, layout->length, bytes, error)) {
    reason = error;
    return false;
  }
  klv::KlvHeader h;
  if (!klv::ParseHeader(bytes.data(), bytes.size(), *layout, h)) {
    // Here ValidateHeader only supplies the refusal text, so it is given the number of bytes
    // actually read instead of the file's length. The real check against the whole file comes
    // next.
    reason = QString::fromStdString(klv::ValidateHeader(h, *layout, static_cast<std::int64_t>(bytes.size())));
    return false;
  }
  const std::string why = klv::ValidateHeader(h, *layout, fileLength, &facts);
  if (!why.empty()) {
    reason = QString::fromStdString(why);
    return false;
  }
  header = std::move(h);
  return true;
}

// A field the layout does not have is skipped, so its global keeps the value it had before the
// call; whoever reads an older version must set defaults such as those of ResetRecordConfig
// beforehand, not afterwards. Order matters inside too: a channel's type precedes its factor, and
// the switches and ModeRec precede the continuous-recording step at the end.
void ApplyHeader(const klv::KlvHeader& h, const klv::Layout& l) {
  using klv::Field;
  HeaderRecordLength = l.length;
  FileVersionMajor = h.VersionMajor;
  FileVersionMinor = h.VersionMinor;
  FileVersionRevision = h.VersionRevision;

  Polus = h.Polus;
  FreqSety = h.FreqSety;
  NumberRotorRecord = h.NumberRotorRecord;
  StepDesc = h.StepDesc;
  TimeRecord = klv::DoubleOfSingle(h.SignalDuration);
  FreqDesc = h.FreqDesc;
  if (l.Has(Field::FreqDescR)) {
    FreqDescR = h.FreqDescR;
    FreqRotorN = h.FreqRotorN;
    FreqOneGarmonic = h.FreqOneGarmonic;
  }
  Agregat = h.Agregat;
  RecordDateTime = h.RecordDateTime;
  ActiveChannel = h.FirstChannelActive;
  Station = QString::fromStdString(klv::Text(h.Station));
  Mode = QString::fromStdString(klv::Text(h.Mode));
  // Layouts with one common block size spread it over all three; a layout with neither field
  // leaves the three as they were.
  if (l.Has(Field::BlockSizeFFT)) {
    BlockSizeFFT = h.BlockSizeFFT;
    BlockSizeFFTa = h.BlockSizeFFTa;
    BlockSizeFFTr = h.BlockSizeFFTr;
  } else if (l.Has(Field::BlockSize)) {
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = h.BlockSize;
  }

  Imposition = h.Imposition != 0;
  if (l.Has(Field::ViewScan)) {
    ViewScan = h.ViewScan != 0;
    // The value also goes to the stored settings, so opening a file changes more than the record
    // in memory.
    SaveSetting(QStringLiteral("Config"), QStringLiteral("ViewScan"), BoolToText(ViewScan));
  }

  for (int c = 1; c <= klv::kChannels; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    ChannelOn(c) = h.ChannelOn[i];
    ChannelActive(c) = h.ChannelActive[i];
    ChannelType(c) = h.ChannelType[i];
    ChannelPlace(c) = QString::fromStdString(klv::Text(h.ChannelPlace[i]));
    ChannelDirect(c) = QString::fromStdString(klv::Text(h.ChannelDirect[i]));
    // A phase-marker channel always converts codes at 1.25 mV per unit.
    ChannelKu(c) = ChannelType(c) == 3 ? 1.25f : h.ChannelKu[i];
    // One of two stored forms of the zero is used: ChannelZero as it is, or ChannelZeroMv
    // converted to float. With neither, the present zero stays.
    if (l.Has(Field::ChannelZero))
      ChannelZero(c) = h.ChannelZero[i];
    else if (l.Has(Field::ChannelZeroMv))
      ChannelZero(c) = static_cast<float>(h.ChannelZeroMv[i]);
    if (l.Has(Field::ChannelF)) ChannelF(c) = QString::fromStdString(klv::Text(h.ChannelF[i]));
    if (l.Has(Field::ChannelKS)) ChannelKS(c) = h.ChannelKS[i];
    ChannelColor(c) = h.ChannelColor[i];
    // Works on the colour assigned just above, so it has to come after it.
    EncodeChannelInColor(c);
    if (l.Has(Field::ChannelVolume)) ChannelVolume(c) = h.ChannelVolume[i];
    if (l.Has(Field::ChannelSensorName))
      ChannelSensorName(c) = QString::fromStdString(klv::Text(h.ChannelSensorName[i]));
    if (l.Has(Field::ChannelY)) {
      ChannelY(c) = h.ChannelY[i];
      ChannelYm(c) = h.ChannelYm[i];
    }
    // Probe and filter frequencies stay shared by all files when the user
    // keeps them as common settings.
    if (!SaveProbe)
      for (int k = 1; k <= l.probeCount; ++k) ChannelProbeFreq(k, c) = h.ChannelProbeFreq[i][k - 1];
    // Only as many entries as the layout holds are written; higher-numbered ones keep their
    // values, as with the probe frequencies above.
    if (!SaveFilter)
      for (int k = 1; k <= l.filterCount; ++k) ChannelFilter(k, c) = h.ChannelFilter[i][k - 1];
  }

  // Set before the recorded count, which is worked out from it.
  SignalDataN = h.SignalDataN;
  // The stored duration of a file that says it stores the count tells how
  // much of the power of two was recorded; other files keep every frame (a
  // continuous file's own frame count decides for it later).
  SetSignalDataNRecorded(klv::RecordedFramesOfHeader(h, SignalDataN));
  if (l.Has(Field::ChannelDifferential)) ChannelDifferential = h.ChannelDifferential;
  if (l.Has(Field::InputMode)) {
    // Checked to fit 16 bits before anything was applied.
    InputMode = static_cast<std::int16_t>(h.InputMode);
    SynchroAdType = static_cast<std::int16_t>(h.SynchroAdType);
    SynchroAdMode = static_cast<std::int16_t>(h.SynchroAdMode);
    SynchroAdChannel = static_cast<std::int16_t>(h.SynchroAdChannel);
    SynchroAdPorog = static_cast<std::int16_t>(h.SynchroAdPorog);
  }
  if (l.Has(Field::ViewStyle)) ViewStyle = h.ViewStyle;
  if (l.Has(Field::E140SN)) E140SN = QString::fromStdString(klv::Text(h.E140SN));
  if (l.Has(Field::ModeRec)) {
    ModeRec = h.ModeRec;
    RecTimeHour = h.RecTimeHour;
    RecTimeMin = h.RecTimeMin;
    RecTimeSec = h.RecTimeSec;
    RecTimeHourCycle = h.RecTimeHourCycle;
    RecTimeMinCycle = h.RecTimeMinCycle;
    RecTimeSecCycle = h.RecTimeSecCycle;
  } else if (l.Has(Field::SolidRecord)) {
    // Layouts without ModeRec only flag a continuous recording: a nonzero flag gives mode 0, which
    // the last step of this function tests for, and zero gives 2, the same value ResetRecordConfig
    // sets.
    ModeRec = h.SolidRecord != 0 ? 0 : 2;
  }
  // The file name of a continuous recording is kept as stored, padding
  // included.
  if (l.Has(Field::SolidFileName)) SolidFileName = QString::fromStdString(klv::RawText(h.SolidFileName));
  if (l.Has(Field::FreqADC)) FreqADC = h.FreqADC;

  // The slot width differs between layouts, so it is passed in; the loop then overwrites all
  // kRemarkCount remarks, whatever the version.
  const auto remarks = klv::UnpackRemarks(h.Remark, l.remarkSlot);
  for (int i = 0; i < klv::kRemarkCount; ++i)
    Remark(i) = QString::fromStdString(remarks[static_cast<std::size_t>(i)]);

  if (l.Has(Field::MarkerN)) {
    MarkerN = h.MarkerN;
    // Markers are numbered from 1 and the header arrays from 0. Entries above MarkerN are not
    // cleared here and keep their former contents.
    for (int m = 1; m <= MarkerN; ++m) {
      const auto i = static_cast<std::size_t>(m - 1);
      MarkerDate(m) = h.MarkerDate[i];
      MarkerRemark(m) = QString::fromStdString(klv::RawText(h.MarkerRemark[i]));
      MarkerColor(m) = h.MarkerColor[i];
      MarkerOn(m) = h.MarkerOn[i];
      MarkerShift(m) = h.MarkerShift[i];
    }
  }

  // A continuous recording takes its per-channel rate from the module's
  // total rate and the channels it recorded.
  if (ModeRec == 0) {
    // ChannelsOnCount has to be refreshed from the switches just applied before it is used as the
    // frame width and for the rate. With no channel on, SolidFrameChannels becomes 0 and the rates
    // taken from the header stand.
    CountChannelsOn();
    SolidFrameChannels = ChannelsOnCount;
    if (ChannelsOnCount > 0) FreqDesc = FreqDescR = kelvora::ChannelRate(FreqADC, ChannelsOnCount);
  }
}

// Only a stored value of exactly 1 counts as on. With ones at indexes 0 and 4 the result is {1,
// 5}; with none it is empty.
std::vector<int> EnabledChannels(const std::array<std::int32_t, klv::kChannels>& on) {
  std::vector<int> v;
  for (int c = 1; c <= klv::kChannels; ++c)
    if (on[static_cast<std::size_t>(c - 1)] == 1) v.push_back(c);
  return v;
}

}  // namespace modfile_detail

// Polus, FreqSety and FreqDesc are inputs here, not reset: the rotor speed and FreqDescR follow
// from whatever they hold at the call. A reader that has its own values for the derived fields
// must assign them after this call.
void ResetRecordConfig() {
  FreqDescR = FreqDesc;
  if (Polus != 0) FreqRotorN = static_cast<double>(FreqSety) * 120.0 / Polus;
  FreqOneGarmonic = FreqRotorN / 60.0;
  BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = DataNGlobal;
  for (int c = 1; c <= klv::kChannels; ++c) {
    ChannelZero(c) = 0;
    ChannelKS(c) = 0;
    ChannelVolume(c) = 0;
    ChannelF(c).clear();
    ChannelSensorName(c).clear();
    ChannelY(c) = 1000000;
    ChannelYm(c) = -1;
  }
  ChannelDifferential = 0;
  InputMode = SynchroAdType = SynchroAdMode = 0;
  SynchroAdChannel = 32;
  SynchroAdPorog = 1000;
  ViewStyle = 1;
  E140SN = QStringLiteral("?");
  SolidFileName = QStringLiteral("Kelvora");
  ModeRec = 2;
  SolidBlockCount = 0;
  MarkerN = 0;
  FreqADC = 32000;
  SolidBlockCurrent = 1;
  SolidBlockView = 1;
  for (int m = 1; m <= klv::kMarkers; ++m) {
    MarkerDate(m) = 0;
    // A blank remark is a full-width run of spaces, not an empty string, in keeping with the raw
    // text ApplyHeader takes from a file.
    MarkerRemark(m) = QString(klv::kMarkerRemarkWidth, u' ');
    MarkerColor(m) = 0;
    MarkerOn(m) = 0;
    MarkerShift(m) = 0;
  }
  ViewScan = false;
  // Stored as well as set, so the reset of ViewScan outlives the record in memory.
  SaveSetting(QStringLiteral("Config"), QStringLiteral("ViewScan"), BoolToText(false));
}

bool ReadFileHeader() { return ConvertFileVersion(klv::kCurrentVersion); }

// Nothing in the model changes until the header has passed every check; a refusal shows its box
// here, so the caller need not show another. The file length and the facts found by the check are
// dropped.
bool ConvertFileVersion(int version) {
  klv::KlvHeader header;
  klv::HeaderFacts facts;
  std::int64_t fileLength = 0;
  QString reason;
  if (!modfile_detail::LoadCheckedHeader(PathFileData, version, header, facts, fileLength, reason)) {
    modfile_detail::ShowRefusal(PathFileData, reason);
    return false;
  }
  ConvertHeader(header, version);
  return true;
}

// An unknown version changes nothing and reports nothing. Headline is replaced only by a header of
// the current version; after an older one it still holds what it held before. The header is
// applied without a check, so it must have been validated by the caller.
void ConvertHeader(const klv::KlvHeader& header, int version) {
  const klv::Layout* layout = klv::LayoutOf(version);
  if (layout == nullptr) return;
  if (version == klv::kCurrentVersion) Headline = header;
  modfile_detail::ApplyHeader(header, *layout);
}
