/*
 * Moves recordings between the global record and 16-bit WAV files. Both exports build header and
 * samples in one buffer and pass it to the shared writer, one taking every switched-on channel and
 * the other only the active channel, amplified. The import maps the file, has a plan made of it,
 * decodes the codes into SignalData and then rebuilds the channel settings, timing and view around
 * them. Channels and frames are numbered from 1 throughout. Failures end in a return of false.
 */
#include "datafiles/modFileWave.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <limits>
#include <vector>

#include "common/daycount.h"
#include "common/rounding.h"
#include "compute/modAccount.h"
#include "core/modDialogs.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileAccess.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modSystemReason.h"
#include "model/waveFormat.h"

using kelvora::CLng;
using kelvora::SaturateInt16;
namespace wave = kelvora::wave;

namespace {

const QString kTitleError = QStringLiteral("Ошибка");
// Box title of warnings: entry 5 of the common message table ("Внимание"
// until the table is loaded).
QString TitleWarning() { return MessageText(5).isEmpty() ? QStringLiteral("Внимание") : MessageText(5); }

// Stores the low byte first, as WAV requires: -2 becomes FE FF. The position moves on by two and
// is not checked against the buffer, so the caller sizes it beforehand.
void PutSample(std::vector<std::uint8_t>& out, std::size_t& at, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out[at++] = static_cast<std::uint8_t>(u);
  out[at++] = static_cast<std::uint8_t>(u >> 8);
}

// Writes header and samples through a temporary file renamed over the
// target; reports a failure with the system's description.
bool WriteWaveFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
  const QString refusal = WriteRefusal(path, FileWrite::Replace);
  if (!refusal.isEmpty()) {
    MsgBox(QStringLiteral("Не удалось сохранить файл %1: %2.").arg(path, refusal), vbCritical, kTitleError);
    return false;
  }
  QSaveFile f(path);
  bool ok = f.open(QIODevice::WriteOnly) &&
            f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
                static_cast<qint64>(bytes.size());
  // Read before commit or cancelWriting can change the error state; it serves as the fallback when
  // the later text is empty.
  const QString why = f.errorString();
  if (ok)
    ok = f.commit();
  else
    f.cancelWriting();
  if (!ok)
    MsgBox(SystemReason(f.errorString().isEmpty() ? why : f.errorString(), path), vbCritical, kTitleError);
  return ok;
}

// An unreadable modification time gives 0 with ok false, so callers must test ok and not the
// value.
double FileDayCount(const QFileInfo& info, bool* ok) {
  const QDateTime t = info.lastModified();
  *ok = t.isValid();
  if (!*ok) return 0;
  return DayCountOf(t);
}

}  // namespace

// Gives a channel neutral settings for imported codes; numbers outside 1 to 32 are ignored. It
// does not touch ChannelActive, which the import sets itself.
void SetWaveChannel(std::int32_t k) {
  if (k < 1 || k > 32) return;
  ChannelOn(k) = 1;
  ChannelType(k) = 5;
  ChannelPlace(k).clear();
  ChannelDirect(k).clear();
  ChannelSensorName(k).clear();
  ChannelKu(k) = 1.0f;
  ChannelKS(k) = 0;
  ChannelVolume(k) = 0;
  ChannelColor(k) = 0;
}

bool ExportWave() {
  CountChannelsOn();
  const std::int64_t m = ChannelsOnCount;
  // The recorded frames: the zero codes that fill the arrays up behind them
  // were never recorded and would read as signal.
  const std::int64_t n = RecordedFrameCount();
  // Nothing to export returns false without a message box, unlike the size limits below.
  if (m < 1 || m > 32 || n <= 0 || FreqDesc <= 0) return false;
  // Computed in 64 bits, so the narrowing to dataBytes cannot overflow. With 32 channels a frame
  // takes 64 bytes, and 33,554,431 frames is the most that passes.
  if (36 + n * m * 2 > std::numeric_limits<std::int32_t>::max()) {
    MsgBox(QStringLiteral("Файл слишком большой."), vbCritical, kTitleError);
    return false;
  }
  // Bytes per second, also held to 32 bits: 2 channels at 44100 give 176400.
  if (m * FreqDesc * 2 > std::numeric_limits<std::int32_t>::max()) {
    MsgBox(QStringLiteral("Слишком высокая частота дискретизации."), vbCritical, kTitleError);
    return false;
  }
  const auto dataBytes = static_cast<std::int32_t>(n * m * 2);
  std::vector<std::uint8_t> bytes = wave::MakeHeader(static_cast<int>(m), FreqDesc, dataBytes);
  std::size_t at = bytes.size();
  bytes.resize(bytes.size() + static_cast<std::size_t>(dataBytes));
  // Samples are interleaved in ascending channel number. The list must hold exactly m channels,
  // since the buffer was sized from that count.
  std::vector<int> channels;
  for (int c = 1; c <= 32; ++c)
    if (ChannelOn(c) == 1) channels.push_back(c);
  for (std::int32_t f = 1; f <= n; ++f) {
    const std::int16_t* frame = SignalData.Frame(f);
    for (const int c : channels) PutSample(bytes, at, frame[c - 1]);
  }
  return WriteWaveFile(PathFileData, bytes);
}

// Writes the active channel as mono. The rate comes from the caller and not from FreqDesc, so a
// recording made at 1000 and exported at 8000 plays eight times as fast.
bool ExportWaveSound(const QString& path, std::int32_t sampleRate) {
  const std::int32_t a = ActiveChannel;
  const std::int64_t n = RecordedFrameCount();
  if (a < 1 || a > 32 || n <= 0 || sampleRate <= 0) return false;
  if (36 + n * 2 > std::numeric_limits<std::int32_t>::max()) {
    MsgBox(QStringLiteral("Файл слишком большой."), vbCritical, kTitleError);
    return false;
  }
  const auto dataBytes = static_cast<std::int32_t>(n * 2);
  std::vector<std::uint8_t> bytes = wave::MakeHeader(1, sampleRate, dataBytes);
  std::size_t at = bytes.size();
  bytes.resize(bytes.size() + static_cast<std::size_t>(dataBytes));
  // Amplified so that the channel's largest deviation nearly fills 16 bits.
  const std::int64_t gain = ChannelMax(a) > 0 ? CLng(32000.0 / ChannelMax(a)) : 1;
  const std::int64_t zero = ChannelZeroCode(a);
  // The zero code is subtracted first so that silence lands on 0. With a maximum of 1000 the gain
  // is 32, and a code 500 above zero becomes 16000. A rounded-up gain can exceed 16 bits, hence
  // the saturation.
  for (std::int32_t f = 1; f <= n; ++f) PutSample(bytes, at, SaturateInt16((SignalData(a, f) - zero) * gain));
  return WriteWaveFile(path, bytes);
}

bool ImportWave() {
  const QString path = PathFileData;
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) {
    MsgBox(QStringLiteral("Файл не найден."), vbCritical, kTitleError);
    return false;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    MsgBox(SystemReason(f.errorString(), path), vbCritical, kTitleError);
    return false;
  }
  const std::int64_t length = f.size();
  if (length < wave::kHeaderBytes) {
    MsgBox(QStringLiteral("Файл слишком короткий."), vbCritical, kTitleError);
    return false;
  }
  // The whole file mapped read-only; nothing is copied until the plan holds.
  const uchar* data = f.map(0, length);
  if (data == nullptr) {
    MsgBox(f.errorString(), vbCritical, kTitleError);
    return false;
  }
  const auto size = static_cast<std::size_t>(length);
  const wave::ImportPlan plan = wave::PlanImport(data, size, length);
  // Only a warning: the import goes on unless the plan also carries an error.
  if (plan.tooLong) MsgBox(QStringLiteral("Файл слишком большой!"), vbExclamation, TitleWarning());
  // Last exit that leaves the record in memory as it was; decoding overwrites its frames.
  if (!plan.error.empty()) {
    MsgBox(QString::fromStdString(plan.error), vbCritical, kTitleError);
    return false;
  }
  // The file is good: its codes go straight into the record's frames.
  wave::DecodeSamples(data, size, plan, SignalData.data());
  // The mapped pointer is invalid from here on; the steps below use only the plan and the file
  // info.
  f.unmap(const_cast<uchar*>(data));
  f.close();

  // The file is good: it becomes the record in memory.
  ResetRecordConfig();
  // All 32 channels are switched off first, so none beyond plan.channels stays on from the
  // previous record.
  for (int c = 1; c <= 32; ++c) {
    ChannelOn(c) = 0;
    ChannelActive(c) = 0;
  }
  const std::int32_t n = plan.recordFrames;
  for (int k = 1; k <= plan.channels; ++k) {
    SetWaveChannel(k);
    EncodeChannelInColor(k);
  }
  ChannelActive(1) = 1;
  CountChannelsOn();
  SignalDataN = n;
  SetSignalDataNRecorded(n);
  SignalData.MarkAllChanged();
  FreqDesc = plan.freqDesc;
  // The casts keep both divisions in floating point: 88200 frames at 44100 give 2 seconds and a
  // step of 0.5.
  TimeRecord = static_cast<double>(n) / FreqDesc;
  StepDesc = static_cast<double>(FreqDesc) / n;
  bool dated = false;
  const double when = FileDayCount(info, &dated);
  // Without a valid file time, RecordDateTime is left alone.
  if (dated) RecordDateTime = when;
  ActiveChannel = 1;
  ViewBegin = 1;
  ViewEnd = n;
  AccountStepDesc(n);
  Imposition = false;
  RecordReplaced(DataSaveAfter::Kept);
  return true;
}
