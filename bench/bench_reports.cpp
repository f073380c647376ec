// Reports: the folder protocol over 100 data files of 32 channels x 65,536
// frames (a phase marker and 31 vibration channels with four probe
// frequencies each), timed beside what it cannot avoid, in the same run
// and in alternating order:
//   open      each file opened as the user opens it (OpenFile);
//   open+acc  the same plus AccountChannelParameters of every channel.
// Counters: x_open = protocol / open, x_open_acc = protocol / (open+acc)
// (the goal is at most 1.25: the workbook costs little beside the
// computations).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "BenchSandbox.h"
#include "core/modAccount.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modGlobal.h"
#include "core/modLanguage.h"
#include "core/modTables.h"
#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "reports/modReportProtokol.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 100;
constexpr std::int32_t kFrames = 65536;
constexpr int kPeriod = 512;  // frames per revolution

QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

QStringList Files() {
  static const QStringList files = [] {
    ReportActive = true;
    ReminderConvertFile = false;
    ModeRec = 2;
    FreqDesc = FreqDescR = 10000;
    FreqRotorN = 1000;
    Polus = 36;
    ActiveChannel = 2;
    BlockSizeFFT = BlockSizeFFTa = BlockSizeFFTr = kFrames;
    Mode = QStringLiteral("Холостой ход");
    SignalDataN = kFrames;
    for (int c = 1; c <= 32; ++c) {
      ChannelOn(c) = 1;
      ChannelActive(c) = 1;
      ChannelType(c) = c == 1 ? 3 : 1;
      ChannelKu(c) = 1.25f;
      ChannelPlace(c) = QStringLiteral("ВГП");
      ChannelDirect(c) = QString::number(c);
      for (int k = 1; k <= 64; ++k) ChannelProbeFreq(k, c) = k <= 4 ? 20.0f * k : -1.0f;
      for (int k = 1; k <= 4; ++k) ChannelFilter(k, c) = -1.0f;
    }
    for (std::int32_t f = 1; f <= kFrames; ++f) {
      SignalData(1, f) = (f - 1) % kPeriod < 8 ? 4000 : 0;
      for (int c = 2; c <= 32; ++c)
        SignalData(c, f) = static_cast<std::int16_t>(
            std::lround(300 * std::sin(2 * M_PI * (f - 1) / kPeriod + c) + 50 * std::sin(0.3 * f)));
    }
    SignalData.MarkAllChanged();
    const QString first = Dir().filePath(QStringLiteral("r000.klv"));
    PathFileData = first;
    SaveDataFile();
    QStringList out{first};
    for (int i = 1; i < kFiles; ++i) {
      const QString p = Dir().filePath(QStringLiteral("r%1.klv").arg(i, 3, 10, QLatin1Char('0')));
      QFile::copy(first, p);
      out << p;
    }
    ReportActive = false;
    return out;
  }();
  return files;
}

double OpenAll(bool account) {
  ReportActive = true;
  const auto t0 = Clock::now();
  for (const QString& f : Files()) {
    PathFileData = f;
    OpenFile();
    // As after the user's own Open: the event loop runs what the open left
    // pending.
    QCoreApplication::processEvents();
    if (account)
      for (int c = 1; c <= 32; ++c)
        if (ChannelOn(c) != 0) AccountChannelParameters(c);
  }
  ReportActive = false;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Protocol() {
  PathFileData = Files().front();
  dialogs::Script::Clear();
  dialogs::Script::Push(vbOK);  // make the protocol
  dialogs::Script::Push(vbOK);  // in this folder
  if (QFile::exists(Dir().filePath(QStringLiteral("Report.xlsx")))) dialogs::Script::Push(vbYes);  // replace
  dialogs::Script::Push(vbCancel);  // do not open it
  const auto t0 = Clock::now();
  mnuReportProtokol_Click();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_FolderProtocol(benchmark::State& state) {
  Files();
  std::vector<double> protocol, open, openAcc;
  int round = 0;
  for (auto _ : state) {
    // Alternating order, so that a change of the machine's load falls on all.
    if (round++ % 2 == 0) {
      protocol.push_back(Protocol());
      open.push_back(OpenAll(false));
      openAcc.push_back(OpenAll(true));
    } else {
      openAcc.push_back(OpenAll(true));
      open.push_back(OpenAll(false));
      protocol.push_back(Protocol());
    }
    state.SetIterationTime(protocol.back());
  }
  state.counters["protocol_s"] = Median(protocol);
  state.counters["open_s"] = Median(open);
  state.counters["open_acc_s"] = Median(openAcc);
  state.counters["x_open"] = Median(protocol) / Median(open);
  state.counters["x_open_acc"] = Median(protocol) / Median(openAcc);
}

BENCHMARK(BM_FolderProtocol)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  BenchSandbox sandbox;
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qputenv("KELVORA_LIB_DIR", QCoreApplication::applicationDirPath().toLocal8Bit());
  dialogs::Script::Enable();
  CreateCommands();
  InitTables();
  LoadLanguage();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
