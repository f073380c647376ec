// The header of the current version built from the data model and written:
// whole into a new recording's file, field by field into a recording's
// header, and with the samples as a saved record file.
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "common/channelrate.h"
#include "core/modDialogs.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileAccess.h"
#include "datafiles/modFileBytes.h"
#include "datafiles/modFileHeaderRead.h"
#include "datafiles/modFileIdentity.h"
#include "model/modGlobal.h"
#include "model/modLogRecord.h"
#include "model/modSystemReason.h"
#include "model/modTables.h"
#include "model/sampleLayout.h"

namespace klv = kelvora::klv;

namespace {

const QString kTitleSave = QStringLiteral("Сохранение");

void PackChannelMajor(std::uint8_t* bytes, std::int32_t frames, const std::vector<int>& channels) {
  samplelayout::PackChannelMajor(SignalData.data(), frames, channels, bytes);
}

// The marker table of the data model into a header.
void PutMarkers(klv::KlvHeader& h) {
  h.MarkerN = MarkerN;
  const int markers = std::clamp(MarkerN, 0, klv::kMarkers);
  for (int m = 1; m <= markers; ++m) {
    const auto i = static_cast<std::size_t>(m - 1);
    h.MarkerDate[i] = MarkerDate(m);
    h.MarkerRemark[i] = klv::Fixed(MarkerRemark(m).str().toStdString(), klv::kMarkerRemarkWidth);
    h.MarkerColor[i] = MarkerColor(m);
    h.MarkerOn[i] = MarkerOn(m);
    h.MarkerShift[i] = MarkerShift(m);
  }
}

// Writes `bytes` at byte 0 of the open file `fd` (`path` names it for the
// reason), all of them or none: a write the system's file-size limit would
// cut is refused before anything is written, and a write that fails part
// way puts the bytes it overwrote back. The reason they were not written,
// empty when they were.
QString WriteHeaderBytes(int fd, const std::vector<std::uint8_t>& bytes, const QString& path) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(bytes.size()) > limit.rlim_cur)
    return QStringLiteral(
               "превышен допустимый размер файла: система разрешает программе записывать "
               "файлы не длиннее %1 байт, а заголовок занимает %2 байт")
        .arg(static_cast<qulonglong>(limit.rlim_cur))
        .arg(static_cast<qulonglong>(bytes.size()));
  // What the write overwrites, to be put back should it fail part way.
  std::vector<std::uint8_t> old(bytes.size());
  std::size_t had = 0;
  while (had < old.size()) {
    const ssize_t n = ::pread(fd, old.data() + had, old.size() - had, static_cast<off_t>(had));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemReason(errno, path);
    if (n == 0) break;
    had += static_cast<std::size_t>(n);
  }
  auto put = [fd](const std::uint8_t* from, std::size_t count, int& error) {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pwrite(fd, from + done, count - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : EIO;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    return done;
  };
  int error = 0;
  const std::size_t written = put(bytes.data(), bytes.size(), error);
  if (written == bytes.size()) return QString();
  // Part of the header went out: the file's own bytes go back where they
  // were (the bytes behind the file's old end were none).
  int ignored = 0;
  put(old.data(), std::min(written, had), ignored);
  if (written > had) (void)::ftruncate(fd, static_cast<off_t>(had));
  return SystemReason(error, path);
}

// Writes `fields` of `h` into the header of the current version at the
// start of `path`, whose other bytes stay as they are. The reason they were
// not written (the file is no data file of the current version, or the
// write failed), shown nowhere; empty when they were.
QString HeaderFieldsNotWritten(const QString& path, const klv::KlvHeader& h,
                               std::initializer_list<klv::Field> fields) {
  const klv::Layout& layout = *klv::LayoutOf(klv::kCurrentVersion);
  auto refuse = [](const QString& reason) { return reason.isEmpty() ? QStringLiteral("?") : reason; };
  std::vector<std::uint8_t> pre;
  QString error;
  if (!modfile_detail::ReadBytes(path, 0, klv::kPreambleLength, pre, error)) return refuse(error);
  klv::Preamble p;
  if (!klv::ParsePreamble(pre.data(), pre.size(), p) || klv::Text(p.Signature) != klv::kSignature ||
      p.VersionMinor != layout.version)
    return refuse(QStringLiteral("это не файл данных Kelvora текущей версии"));
  const std::vector<std::uint8_t> bytes = klv::SerializeHeader(h, layout);
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
    return refuse(SystemReason(f.errorString(), path));
  // The header as it is, with the fields put in: written whole or not at
  // all.
  std::vector<std::uint8_t> header(static_cast<std::size_t>(layout.length));
  if (f.read(reinterpret_cast<char*>(header.data()), layout.length) != layout.length)
    return refuse(QStringLiteral("это не файл данных Kelvora текущей версии"));
  for (std::size_t k = 0; k < layout.fields.size(); ++k) {
    if (std::find(fields.begin(), fields.end(), layout.fields[k].field) == fields.end()) continue;
    const int at = layout.offsets[k];
    const int size = klv::FieldSize(layout.fields[k]);
    std::copy(bytes.begin() + at, bytes.begin() + at + size, header.begin() + at);
  }
  const QString failed = WriteHeaderBytes(f.handle(), header, path);
  if (!failed.isEmpty()) return refuse(failed);
  // The record's file, when this is it, now has this header.
  modfile_detail::RenoteAfterOwnWrite(f.handle());
  return QString();
}

// The same, with the message `failed` (%1 the path, %2 the reason) shown
// when the fields were not written. True: written.
bool RewriteHeaderFields(const QString& path, const klv::KlvHeader& h,
                         std::initializer_list<klv::Field> fields, const QString& failed) {
  const QString reason = HeaderFieldsNotWritten(path, h, fields);
  if (reason.isEmpty()) return true;
  MsgBox(failed.arg(path, reason), vbCritical, kTitleSave);
  return false;
}

constexpr std::initializer_list<klv::Field> kMarkerFields = {
    klv::Field::MarkerN,     klv::Field::MarkerDate, klv::Field::MarkerRemark,
    klv::Field::MarkerColor, klv::Field::MarkerOn,   klv::Field::MarkerShift};

}  // namespace

void BuildFileHeader() {
  HeaderRecordLength = klv::kHeaderLength;
  klv::KlvHeader& h = Headline;
  h.Signature = klv::Fixed(klv::kSignature, klv::kSignatureWidth);
  FileVersionMajor = ProgramVersionMajor();
  FileVersionMinor = ProgramVersionMinor();
  FileVersionRevision = ProgramVersionRevision();
  h.VersionMajor = FileVersionMajor;
  h.VersionMinor = FileVersionMinor;
  h.VersionRevision = FileVersionRevision;

  h.Polus = Polus;
  h.FreqSety = FreqSety;
  h.NumberRotorRecord = NumberRotorRecord;
  h.StepDesc = StepDesc;
  // A record in memory stores the duration of its recorded frames; a
  // continuous recording the duration of its file.
  h.SignalDuration = ModeRec == 0
                         ? static_cast<float>(TimeRecord)
                         : klv::StoredDurationOf(RecordedFrameCount(), FreqDesc, SignalDataN, TimeRecord);
  h.FreqDesc = FreqDesc;
  h.FreqDescR = FreqDescR;
  h.FreqRotorN = FreqRotorN;
  h.FreqOneGarmonic = FreqOneGarmonic;
  h.Station = klv::Fixed(Station.toStdString(), klv::kStationWidth);
  h.Agregat = Agregat;
  h.Mode = klv::Fixed(Mode.toStdString(), klv::kModeWidth);
  h.RecordDateTime = RecordDateTime;
  h.FirstChannelActive = ActiveChannel;
  h.Imposition = Imposition ? -1 : 0;
  h.ViewScan = ViewScan ? -1 : 0;
  h.BlockSizeFFT = BlockSizeFFT;
  h.BlockSizeFFTa = BlockSizeFFTa;
  h.BlockSizeFFTr = BlockSizeFFTr;

  for (int c = 1; c <= klv::kChannels; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    h.ChannelOn[i] = ChannelOn(c);
    h.ChannelActive[i] = ChannelActive(c);
    h.ChannelType[i] = ChannelType(c);
    h.ChannelPlace[i] = klv::Fixed(ChannelPlace(c).toStdString(), klv::kPlaceWidth);
    h.ChannelDirect[i] = klv::Fixed(ChannelDirect(c).toStdString(), klv::kDirectWidth);
    h.ChannelKu[i] = ChannelKu(c);
    h.ChannelZero[i] = ChannelZero(c);
    h.ChannelF[i] = klv::Fixed(ChannelF(c).toStdString(), klv::kFormulaWidth);
    h.ChannelKS[i] = ChannelKS(c);
    h.ChannelColor[i] = ChannelColor(c);
    h.ChannelVolume[i] = ChannelVolume(c);
    // Only blanks are stripped from the sensor name, as from every stored text.
    QString sensor = ChannelSensorName(c);
    while (sensor.startsWith(u' ')) sensor.remove(0, 1);
    while (sensor.endsWith(u' ')) sensor.chop(1);
    h.ChannelSensorName[i] = klv::Fixed(sensor.toStdString(), klv::kSensorNameWidth);
    h.ChannelY[i] = ChannelY(c);
    h.ChannelYm[i] = ChannelYm(c);
    for (int k = 1; k <= klv::kProbeMax; ++k) h.ChannelProbeFreq[i][k - 1] = ChannelProbeFreq(k, c);
    for (int k = 1; k <= klv::kFilterMax; ++k) h.ChannelFilter[i][k - 1] = ChannelFilter(k, c);
  }

  h.SignalDataN = SignalDataN;
  h.ChannelDifferential = ChannelDifferential;
  h.InputMode = InputMode;
  h.SynchroAdType = SynchroAdType;
  h.SynchroAdMode = SynchroAdMode;
  h.SynchroAdChannel = SynchroAdChannel;
  h.SynchroAdPorog = SynchroAdPorog;
  h.ViewStyle = ViewStyle;
  h.E140SN = klv::Fixed(E140SN.toStdString(), klv::kE140SNWidth);
  h.ModeRec = ModeRec;
  h.RecTimeHour = RecTimeHour;
  h.RecTimeMin = RecTimeMin;
  h.RecTimeSec = RecTimeSec;
  h.RecTimeHourCycle = RecTimeHourCycle;
  h.RecTimeMinCycle = RecTimeMinCycle;
  h.RecTimeSecCycle = RecTimeSecCycle;
  h.SolidFileName = klv::Fixed(SolidFileName.toStdString(), klv::kSolidFileNameWidth);
  h.FreqADC = FreqADC;

  std::array<std::string, klv::kRemarkCount> remarks;
  for (int i = 0; i < klv::kRemarkCount; ++i) remarks[static_cast<std::size_t>(i)] = Remark(i).toStdString();
  h.Remark = klv::PackRemarks(remarks);

  PutMarkers(h);
}

namespace {

// WriteFileHeader into the file `opened` already holds open at `path`, or
// (null) into the file at `path`.
bool WriteHeaderInto(const QString& path, QFile* opened) {
  const klv::Layout& layout = *klv::LayoutOf(klv::kCurrentVersion);
  // The checks of opening, on the fields alone (a recording's samples come
  // later): no header is written that opening would refuse.
  const std::string invalid = klv::ValidateHeaderFields(Headline, layout);
  if (!invalid.empty()) {
    MsgBox(QStringLiteral("Заголовок файла %1 не записан: %2.").arg(path, QString::fromStdString(invalid)),
           vbCritical, kTitleSave);
    return false;
  }
  const std::vector<std::uint8_t> bytes = klv::SerializeHeader(Headline, layout);

  // Only a new (empty) file or a data file of the program gets a header: a
  // file of any other kind would lose its first bytes. A data file of an
  // older version has a shorter header with samples right behind it: the
  // current header written over it would destroy them.
  const QFileInfo info(path);
  if (info.exists() && info.size() > 0) {
    std::vector<std::uint8_t> pre;
    QString error;
    klv::Preamble p;
    if (!info.isFile() || !modfile_detail::ReadBytes(path, 0, 22, pre, error) ||
        !klv::ParsePreamble(pre.data(), pre.size(), p) || klv::Text(p.Signature) != klv::kSignature) {
      MsgBox(QStringLiteral("Файл %1 не является файлом данных Kelvora: заголовок записи в него не записан.")
                 .arg(path),
             vbCritical, kTitleSave);
      return false;
    }
    const klv::Layout* old = klv::LayoutOf(p.VersionMinor);
    const std::int64_t oldLength = old != nullptr ? old->length : 0;
    if (oldLength != klv::kHeaderLength && info.size() > oldLength) {
      MsgBox(QStringLiteral("Заголовок файла %1 записан в формате версии %2.%3 и короче текущего: "
                            "его перезапись испортила бы записанные данные. "
                            "Файл оставлен без изменений.")
                 .arg(path)
                 .arg(p.VersionMajor)
                 .arg(p.VersionMinor),
             vbCritical, kTitleSave);
      return false;
    }
    // Samples lie behind the header: what decides their frame layout stays
    // as the file has it, or they would be read as other frames.
    if (info.size() > oldLength) {
      std::vector<std::uint8_t> head;
      klv::KlvHeader onDisk;
      if (!modfile_detail::ReadBytes(path, 0, oldLength, head, error) ||
          !klv::ParseHeader(head.data(), head.size(), *old, onDisk)) {
        MsgBox(QStringLiteral("Заголовок файла %1 не прочитан: %2").arg(path, error), vbCritical, kTitleSave);
        return false;
      }
      const std::string change = klv::FrameLayoutChange(onDisk, Headline);
      if (!change.empty()) {
        MsgBox(QStringLiteral("Заголовок файла %1 не записан: %2. Записанные в файл отсчеты читались бы "
                              "неверно; файл оставлен без изменений.")
                   .arg(path, QString::fromStdString(change)),
               vbCritical, kTitleSave);
        return false;
      }
    }
  }

  QFile own(path);
  QFile& f = opened != nullptr ? *opened : own;
  const QString failed = !f.isOpen() && !f.open(QIODevice::ReadWrite)
                             ? SystemReason(f.errorString(), path)
                             : WriteHeaderBytes(f.handle(), bytes, path);
  if (!failed.isEmpty()) {
    MsgBox(QStringLiteral("Не удалось записать заголовок файла %1: %2").arg(path, failed), vbCritical,
           kTitleSave);
    return false;
  }
  // The record's file, when this is it, now has this header.
  modfile_detail::RenoteAfterOwnWrite(f.handle());
  RecordFilePath = path;
  return true;
}

}  // namespace

bool WriteFileHeader(const QString& path) { return WriteHeaderInto(path, nullptr); }

bool RewriteFileHeader(const QString& path) {
  using namespace modfile_detail;
  const QString refusal = WriteRefusal(path, FileWrite::InPlace);
  if (!refusal.isEmpty()) {
    MsgBox(QStringLiteral("Заголовок файла %1 не записан: %2.").arg(path, refusal), vbCritical, kTitleSave);
    return false;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
    MsgBox(
        QStringLiteral("Заголовок файла %1 не записан: %2.").arg(path, SystemReason(f.errorString(), path)),
        vbCritical, kTitleSave);
    return false;
  }
  // The file this handle writes is the one the record was read from (a
  // file that grew was said by the check before the rewrite), or nothing
  // of the record goes into it.
  const FileIdentity now = IdentityOfHandle(f.handle(), NotedHeaderBytes(path));
  const FileChange change = CompareWithNoted(path, now);
  if (change != FileChange::Same && change != FileChange::Grown && change != FileChange::Unknown) {
    SayRecordFileChanged(path, change, now, kTitleSave, QStringLiteral("Заголовок в файл не записан"));
    return false;
  }
  return WriteHeaderInto(path, &f);
}

bool WriteRecordedDuration(const QString& path) {
  klv::KlvHeader h;
  h.SignalDuration = static_cast<float>(TimeRecord);
  return RewriteHeaderFields(
      path, h, {klv::Field::SignalDuration},
      QStringLiteral("Продолжительность записи не записана в заголовок файла %1: %2."));
}

bool WriteMarkerTable(const QString& path) {
  klv::KlvHeader h;
  PutMarkers(h);
  return RewriteHeaderFields(path, h, kMarkerFields,
                             QStringLiteral("Маркеры не записаны в заголовок файла %1: %2."));
}

QString RecordedDurationNotWritten(const QString& path) {
  klv::KlvHeader h;
  h.SignalDuration = static_cast<float>(TimeRecord);
  return HeaderFieldsNotWritten(path, h, {klv::Field::SignalDuration});
}

QString MarkerTableNotWritten(const QString& path) {
  klv::KlvHeader h;
  PutMarkers(h);
  return HeaderFieldsNotWritten(path, h, kMarkerFields);
}

float DurationToRewrite(const QString& path, float duration) {
  klv::KlvHeader onDisk;
  klv::HeaderFacts facts;
  std::int64_t fileLength = 0;
  QString reason;
  if (!modfile_detail::LoadCheckedHeader(path, klv::kCurrentVersion, onDisk, facts, fileLength, reason) ||
      !facts.continuous)
    return duration;
  const klv::ContinuousLength length = klv::ContinuousLengthOf(onDisk, facts.channelsOn, fileLength,
                                                               klv::LayoutOf(klv::kCurrentVersion)->length);
  return length.isShort ? length.storedSeconds : duration;
}

namespace {

// A channel type as the engineer reads it.
QString TypeText(std::int32_t type) {
  if (type >= 0 && type <= 16 && !ChannelTypeNames(type).isEmpty())
    return QStringLiteral("\u00AB%1\u00BB").arg(ChannelTypeNames(type));
  return QString::number(type);
}

}  // namespace

int DataFileVersion(const QString& path) {
  std::vector<std::uint8_t> pre;
  QString error;
  klv::Preamble p;
  if (!modfile_detail::ReadBytes(path, 0, klv::kPreambleLength, pre, error) ||
      !klv::ParsePreamble(pre.data(), pre.size(), p) || klv::Text(p.Signature) != klv::kSignature ||
      klv::LayoutOf(p.VersionMinor) == nullptr)
    return -1;
  return p.VersionMinor;
}

namespace {

// A channel's whole description as the header `onDisk` of layout `l` gives
// it, into entry i of `h` (the fields the layout lacks as an open of that
// file leaves them: none, zero, no formula, no sensor name, not set).
void PutFileChannelDescription(klv::KlvHeader& h, const klv::KlvHeader& onDisk, const klv::Layout& l,
                               std::size_t i) {
  using klv::Field;
  h.ChannelType[i] = onDisk.ChannelType[i];
  h.ChannelPlace[i] = onDisk.ChannelPlace[i];
  h.ChannelDirect[i] = onDisk.ChannelDirect[i];
  h.ChannelKu[i] = onDisk.ChannelKu[i];
  h.ChannelZero[i] = l.Has(Field::ChannelZero)     ? onDisk.ChannelZero[i]
                     : l.Has(Field::ChannelZeroMv) ? static_cast<float>(onDisk.ChannelZeroMv[i])
                                                   : 0.0f;
  h.ChannelF[i] = l.Has(Field::ChannelF) ? onDisk.ChannelF[i] : std::string();
  h.ChannelKS[i] = l.Has(Field::ChannelKS) ? onDisk.ChannelKS[i] : 0.0f;
  h.ChannelColor[i] = onDisk.ChannelColor[i];
  h.ChannelVolume[i] = l.Has(Field::ChannelVolume) ? onDisk.ChannelVolume[i] : 0;
  h.ChannelSensorName[i] = l.Has(Field::ChannelSensorName) ? onDisk.ChannelSensorName[i] : std::string();
  h.ChannelY[i] = l.Has(Field::ChannelY) ? onDisk.ChannelY[i] : 1000000;
  h.ChannelYm[i] = l.Has(Field::ChannelY) ? onDisk.ChannelYm[i] : -1;
  for (int k = 0; k < klv::kProbeMax; ++k)
    h.ChannelProbeFreq[i][static_cast<std::size_t>(k)] =
        k < l.probeCount ? onDisk.ChannelProbeFreq[i][static_cast<std::size_t>(k)] : -1.0f;
  for (int k = 0; k < klv::kFilterMax; ++k)
    h.ChannelFilter[i][static_cast<std::size_t>(k)] =
        k < l.filterCount ? onDisk.ChannelFilter[i][static_cast<std::size_t>(k)] : -1.0f;
}

}  // namespace

bool BuildRewriteHeader(const QString& path, HeaderRewriteKept& kept, QString& reason) {
  kept = {};
  klv::KlvHeader onDisk;
  klv::HeaderFacts facts;
  std::int64_t fileLength = 0;
  // The header is read in the layout of its own version.
  const int version = DataFileVersion(path);
  if (version < 0) {
    reason = QStringLiteral("это не файл данных Kelvora");
    return false;
  }
  if (!modfile_detail::LoadCheckedHeader(path, version, onDisk, facts, fileLength, reason)) return false;
  if (!facts.continuous) {
    reason = QStringLiteral("это не файл непрерывной записи");
    return false;
  }
  const klv::Layout& layout = *klv::LayoutOf(version);
  BuildFileHeader();
  klv::KlvHeader& h = Headline;
  // At what rate and in what frames the samples on disk were taken is the
  // file's: never a rate of memory (a relabel, a decimated view's rate) nor
  // the recording set-up's values.
  const std::int32_t blockRate =
      kelvora::ChannelRate(onDisk.FreqADC, facts.channelsOn, std::max(SolidBlockView, 1));
  const std::int32_t fileRate = kelvora::ChannelRate(onDisk.FreqADC, facts.channelsOn);
  if (FreqDesc != blockRate)
    kept.rates << QStringLiteral("частота дискретизации %1 Гц (в файле %2 Гц)").arg(FreqDesc).arg(fileRate);
  // The duration of the whole frames on disk at their rate.
  const double frames = klv::CountFrames(fileLength, layout.length, facts.channelsOn).frames;
  if (fileRate > 0) h.SignalDuration = static_cast<float>(std::floor(std::max(frames, 0.0)) / fileRate);
  h.FreqADC = onDisk.FreqADC;
  h.FreqDesc = onDisk.FreqDesc;
  h.FreqDescR = onDisk.FreqDescR;
  h.StepDesc = onDisk.StepDesc;
  h.ModeRec = facts.modeRec;
  h.SignalDataN = onDisk.SignalDataN;
  h.ChannelDifferential = onDisk.ChannelDifferential;
  h.RecTimeHour = onDisk.RecTimeHour;
  h.RecTimeMin = onDisk.RecTimeMin;
  h.RecTimeSec = onDisk.RecTimeSec;
  h.RecTimeHourCycle = onDisk.RecTimeHourCycle;
  h.RecTimeMinCycle = onDisk.RecTimeMinCycle;
  h.RecTimeSecCycle = onDisk.RecTimeSecCycle;
  h.SolidFileName = onDisk.SolidFileName;
  for (int c = 1; c <= klv::kChannels; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    if (onDisk.ChannelOn[i] != 1) continue;
    if (ChannelSamplesReplaced(c)) {
      // New samples in memory, described anew: the file's channel keeps its
      // own description whole (its analysis settings and colour included).
      PutFileChannelDescription(h, onDisk, layout, i);
      kept.channels << QString::number(c);
      continue;
    }
    // What the codes on disk are stays as the file says: the type (and with
    // it the unit) and the input range.
    if (h.ChannelType[i] != onDisk.ChannelType[i])
      kept.types << QStringLiteral("канал %1: тип %2 (в файле %3)")
                        .arg(c)
                        .arg(TypeText(h.ChannelType[i]), TypeText(onDisk.ChannelType[i]));
    else if (h.ChannelVolume[i] != onDisk.ChannelVolume[i])
      kept.types << QStringLiteral("канал %1: диапазон входа").arg(c);
    h.ChannelType[i] = onDisk.ChannelType[i];
    h.ChannelVolume[i] = onDisk.ChannelVolume[i];
  }
  return true;
}

bool RecordIsContinuousFileBlock() {
  return ModeRec == 0 && SolidFrameChannels > 0 && !RecordFilePath.isEmpty();
}

bool ContinuousRecordSavesAsNewFile() {
  return ModeRec == 0 && !RecordIsContinuousFileBlock() && SolidBlockCount <= 0 &&
         RecordFilePath == PathFileData;
}

QString CheckHeaderToWrite(std::int64_t fileLength) {
  return QString::fromStdString(
      klv::ValidateHeader(Headline, *klv::LayoutOf(klv::kCurrentVersion), fileLength));
}

bool SaveDataFile() {
  const QString path = PathFileData;
  // A continuous recording keeps its samples in its own file; only its
  // header is ever rewritten.
  if (RecordIsContinuousFileBlock()) return false;
  const QString refusal = WriteRefusal(path, FileWrite::Replace);
  if (!refusal.isEmpty()) {
    MsgBox(QStringLiteral("Не удалось сохранить файл %1: %2.").arg(path, refusal), vbCritical, kTitleSave);
    return false;
  }

  BuildFileHeader();
  CountChannelsOn();
  std::vector<int> channels;
  for (int c = 1; c <= klv::kChannels; ++c)
    if (ChannelOn(c) == 1) channels.push_back(c);
  const std::int32_t frames = ValidFrameCount();
  Headline.SignalDataN = frames;
  if (ModeRec == 0) {
    // A block of a continuous recording that no file holds (its file was
    // deleted while it ran) is written as what it now is: a record in
    // memory of its frames, channel after channel.
    Headline.ModeRec = 1;
    Headline.SignalDuration =
        klv::StoredDurationOf(RecordedFrameCount(), FreqDesc, frames,
                              FreqDesc > 0 ? static_cast<double>(frames) / FreqDesc : TimeRecord);
  }

  const std::size_t sampleBytes = static_cast<std::size_t>(frames) * channels.size() * 2;
  // Never a file that opening would refuse (no channel on, no frames, a
  // rate or block size the computations cannot take).
  const QString invalid = CheckHeaderToWrite(klv::kHeaderLength + static_cast<std::int64_t>(sampleBytes));
  if (!invalid.isEmpty()) {
    MsgBox(QStringLiteral("Запись не может быть сохранена: %1.").arg(invalid), vbCritical, kTitleSave);
    return false;
  }
  LogSaveFile();
  const std::vector<std::uint8_t> header =
      klv::SerializeHeader(Headline, *klv::LayoutOf(klv::kCurrentVersion));
  auto* samples = reinterpret_cast<std::uint8_t*>(modfile_detail::Scratch(sampleBytes / 2));
  PackChannelMajor(samples, frames, channels);

  // A complete new file beside the target, renamed over it at the end: the
  // old file survives any failure on the way.
  QSaveFile f(path);
  bool ok = f.open(QIODevice::WriteOnly);
  if (ok) {
    ok = f.write(reinterpret_cast<const char*>(header.data()), static_cast<qint64>(header.size())) ==
             static_cast<qint64>(header.size()) &&
         f.write(reinterpret_cast<const char*>(samples), static_cast<qint64>(sampleBytes)) ==
             static_cast<qint64>(sampleBytes) &&
         f.flush() && ::fsync(f.handle()) == 0;
  }
  const QString why = f.errorString();
  if (ok)
    ok = f.commit();
  else
    f.cancelWriting();
  if (!ok) {
    MsgBox(QStringLiteral("Не удалось сохранить файл %1: %2")
               .arg(path, SystemReason(f.errorString().isEmpty() ? why : f.errorString(), path)),
           vbCritical, kTitleSave);
    return false;
  }
  RecordFilePath = path;
  return true;
}
