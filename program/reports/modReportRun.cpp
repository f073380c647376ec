#include "reports/modReportRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <unistd.h>

#include "CurrentMeter.h"
#include "common/rounding.h"
#include "compute/ChannelStep.h"
#include "core/RecordHold.h"
#include "core/frmWait.h"
#include "compute/ChannelParametersJob.h"
#include "compute/modAccount.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "compute/modLibrary.h"
#include "core/modResponsive.h"
#include "datafiles/modFileCommands.h"
#include "model/SharedNames.h"
#include "model/base/modClock.h"
#include "model/modGlobal.h"
#include "reports/modOpenWithDesktop.h"
#include "reports/modReportValues.h"

namespace {

// The bar counts in int; longer runs are scaled down into it.
std::int64_t g_maximum = 0;
constexpr std::int64_t kBarRange = std::numeric_limits<int>::max();
constexpr std::int64_t kEventPeriodMs = 40;
// Records up to this many frames have their channels computed on the
// interface thread, between turns of the event loop: a channel's step over
// them takes a few milliseconds.
constexpr std::int64_t kInlineChannelElements = std::int64_t{1} << 17;

std::function<bool(const QString&, QString*)> g_writeCheck;

std::unique_ptr<ChannelParametersJob> g_channelJob;

// A report's wait for its channel job: the event loop turns, user input and
// Cancel included, and between its turns it sleeps until an event comes or
// the job wakes it (the job is given the event loop's waker), so that the
// run goes on the moment the values it waits for are there.
void ReportWait(const std::function<bool()>& done, const ChannelParametersJob::Rest&) {
  TurnEventLoopUntilWoken(done);
}

// What a failed create says to the user.
QString WriteErrorText(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return QStringLiteral("нет прав на запись в папку");
    case EROFS:
      return QStringLiteral("папка находится на носителе только для чтения");
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("нет места на диске");
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("папка не найдена");
    default:
      return QStringLiteral("ошибка записи (") + QString::fromLocal8Bit(std::strerror(error)) +
             QLatin1Char(')');
  }
}

int BarValue(std::int64_t position) {
  if (g_maximum <= kBarRange) return static_cast<int>(position);
  return static_cast<int>(static_cast<double>(position) / static_cast<double>(g_maximum) * kBarRange);
}

}  // namespace

bool LoadReportFile(const QString& path) {
  // A channel computed ahead reads the record that is about to change.
  if (g_channelJob) g_channelJob->Settle(ReportWait);
  NumberRotor = 0;
  PathFileData = path;
  // The report holds the record: its own open passes the hold, and what
  // the event loop delivers while the file is read meets it again. The
  // wait window's Cancel answers meanwhile.
  const HolderOpens own(RecordHolder::Report);
  if (!OpenFile(EventTurn::WithUserInput)) return false;
  RotationText = RecordRotationText();
  return true;
}

void ShowReportWait(const QString& text, std::int64_t maximum) {
  WaitText = text;
  frmWait* w = frmWait::Load(Host().Window());
  w->InitData();
  g_maximum = std::max<std::int64_t>(maximum, 0);
  w->ProgressBar->setRange(0, BarValue(g_maximum));
  w->ProgressBar->setValue(0);
}

void SetReportProgress(std::int64_t position) {
  frmWait* w = frmWait::Instance();
  if (!w) return;
  w->ProgressBar->setValue(BarValue(std::clamp<std::int64_t>(position, 0, g_maximum)));
}

bool ReportCancelled() {
  // A pass of the event loop repaints and flushes the windows: a few times a
  // second keeps the wait window alive and Cancel prompt, at a cost that
  // does not show beside the computations.
  static std::int64_t last = std::numeric_limits<std::int64_t>::min() / 2;
  const std::int64_t now = MonotonicMs();
  if (now - last >= kEventPeriodMs) {
    last = now;
    TurnEventLoop();
  }
  return WaitCancel;
}

ReportComputations::ReportComputations() {
  g_channelJob = std::make_unique<ChannelParametersJob>(EventLoopWaker(), kInlineChannelElements);
}

ReportComputations::~ReportComputations() {
  // The run computed every channel of its records into the shared results;
  // the windows show the active channel, whose results they are again, as
  // the parameter table leaves them: computed on the run's worker like the
  // others, the windows answering meanwhile.
  if (std::uncaught_exceptions() == 0 && IsChannel(ActiveChannel)) AccountReportChannel(ActiveChannel);
  g_channelJob.reset();
}

ChannelResults AccountReportChannel(std::int32_t ch, std::span<const std::int32_t> ahead) {
  if (!g_channelJob) return AccountChannelParameters(ch);
  // The shared spectrum arrays take each channel's spectrum on this
  // thread: their fresh pages are faulted in on a worker first.
  if (const std::int64_t wanted = SpectrumPagesWanted(); wanted > 0) {
    WhileResponsive([wanted] { MakeSpectrumPagesWritable(wanted); }, EventTurn::WithUserInput);
    SpectrumPagesMadeWritable(wanted);
  }
  return g_channelJob->Account(ch, ReportWait, ahead);
}

std::int32_t AccountReportCurrentMeters() {
  auto* meters = KelvoraExport<decltype(Vertuschka)>("Vertuschka");
  if (meters == nullptr) return -1;
  // The pulse thresholds in millivolts, as ADC codes.
  const std::int32_t high = kelvora::CLng(ImpulseOn / 1.25);
  const std::int32_t low = kelvora::CLng(ImpulseOff / 1.25);
  // Everything the library reads but the record's codes, and what it
  // writes, as the data model holds it now.
  struct Meters {
    decltype(ChannelOn) on = ChannelOn;
    decltype(ChannelType) type = ChannelType;
    decltype(ChannelKu) slope = ChannelKu;
    decltype(ChannelZero) offset = ChannelZero;
    std::int32_t rate = FreqDesc, viewBegin = AnalysedView().begin, viewEnd = AnalysedView().end;
    std::int32_t selectBegin = AnalysisSelection().begin, selectEnd = AnalysisSelection().end;
    decltype(VertuschkaImpulse) impulse = VertuschkaImpulse;
    decltype(VertuschkaRpm) rpm = VertuschkaRpm;
    decltype(VertuschkaSpeed) speed = VertuschkaSpeed;
    const std::int16_t* codes = SignalData.data();
  };
  Meters m;
  // The on-table is passed as the shown one too.
  const auto compute = [&] {
    return meters(m.codes, m.on.data(), m.on.data(), m.type.data(), m.slope.data(), m.offset.data(), m.rate,
                  m.viewBegin, m.viewEnd, m.selectBegin, m.selectEnd, m.impulse.data(), m.rpm.data(),
                  m.speed.data(), high, low);
  };
  const std::int32_t result = g_channelJob ? WhileResponsive(compute, EventTurn::WithUserInput) : compute();
  VertuschkaImpulse = m.impulse;
  VertuschkaRpm = m.rpm;
  VertuschkaSpeed = m.speed;
  return result;
}

QString FileComment(const QString& name) { return QStringLiteral("Файл: ") + name; }

QString UnreadFilesNote(int unread) {
  if (unread <= 0) return QString();
  return QStringLiteral("Не прочитано файлов: ") + QString::number(unread) +
         QStringLiteral(" (в отчете отмечены: \"") + kFileNotRead + QStringLiteral("\").\r\n\r\n");
}

QString CancelledNote(bool cancelled) {
  if (!cancelled) return QString();
  return QStringLiteral("Формирование прервано: в отчет вошли только обработанные файлы.\r\n\r\n");
}

void CloseProtocol(const std::function<bool(QString& error)>& save, QString error, const QString& target,
                   bool cancelled, int unread, const std::function<void()>& endRun, const QString& title) {
  const bool saved =
      error.isEmpty() && WhileResponsive([&] { return save(error); }, EventTurn::WithUserInput);
  if (endRun) endRun();
  if (!saved) {
    MsgBox(QStringLiteral("Протокол не сохранен.\r\n\r\nФайл протокола: ") + target + QStringLiteral("\r\n") +
               error,
           vbCritical, title);
    return;
  }
  // The closing box asks whether to open the protocol; its icon stays the
  // exclamation mark engineers know from it, whatever the run left out.
  const QString head = cancelled ? QStringLiteral("Протокол сформирован не полностью.")
                                 : QStringLiteral("Протокол успешно сформирован!");
  if (MsgBox(head + QStringLiteral("\r\n\r\n") + CancelledNote(cancelled) + UnreadFilesNote(unread) +
                 QStringLiteral("Файл протокола: ") + target + QStringLiteral("\r\n\r\nОткрыть данный файл?"),
             vbOKCancel + vbExclamation, title) == vbOK)
    OpenWithDesktop(target);
}

bool FolderTakesFiles(const QString& folder, QString* reason) {
  QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".kelvora-write-XXXXXX")));
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    if (reason) *reason = WriteErrorText(errno);
    return false;
  }
  ::close(fd);
  if (::unlink(name.constData()) != 0) {
    if (reason) *reason = WriteErrorText(errno);
    return false;
  }
  return true;
}

void SetFolderWriteCheck(std::function<bool(const QString&, QString*)> check) {
  g_writeCheck = std::move(check);
}

bool ReportFolderWritable(const QString& folder, const QString& target, const QString& title) {
  QString reason;
  bool ok = g_writeCheck ? g_writeCheck(folder, &reason) : FolderTakesFiles(folder, &reason);
  if (ok && !g_writeCheck && !target.isEmpty() && QFileInfo(target).isDir()) {
    ok = false;
    reason = QStringLiteral("на месте файла отчета находится папка ") + target;
  }
  if (ok) return true;
  MsgBox(QStringLiteral("Отчет не может быть записан в папку:\r\n") + folder +
             QStringLiteral("\r\n\r\nПричина: ") + reason + QStringLiteral(".\r\n\r\nФормирование отменено."),
         vbCritical, title);
  return false;
}
