// The configuration store's worker: write-outs and their failures, the
// file's work off the calling thread, waits, and other processes' writes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QSettings>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/SettingsWriter.h"
#include "model/modIniFile.h"
#include "model/modRegistry.h"
#include "registry_fixture.h"

TEST_F(Registry, AFailedWriteOutIsToldOnceWithItsReasonAndTheOldFileStays) {
  auto bytes = [this] {
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("1"));
  FlushSettings();
  const QByteArray before = bytes();
  ASSERT_FALSE(before.isEmpty());
  QStringList told;
  SetSettingsFailureReporter([&](const QString& message) { told << message; });
  // The disk is full.
  SetSettingsWriteFailure(ENOSPC);
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("2"));
  QString error;
  EXPECT_FALSE(FlushSettingsChecked(&error));
  EXPECT_TRUE(error.endsWith(QStringLiteral("не записан: нет места на диске"))) << error.toStdString();
  SaveSetting(kConfig, QStringLiteral("Unit"), QStringLiteral("3"));
  FlushSettings();
  QCoreApplication::processEvents();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(QStringLiteral("нет места на диске"))) << told[0].toStdString();
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Station")), QStringLiteral("2"));

  // Room again: the kept changes reach the file.
  SetSettingsWriteFailure(0);
  EXPECT_TRUE(FlushSettingsChecked(&error));
  EXPECT_EQ(FileText(), QStringLiteral("[Config]\nStation=2\nUnit=3\n"));

  // A folder that cannot be written (not for the superuser, who writes anywhere).
  if (::geteuid() != 0) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path_).absolutePath());
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    // The folder is writable again however the test ends, so that it can be removed.
    const std::unique_ptr<const char, void (*)(const char*)> writable(
        folder.constData(), [](const char* f) { ::chmod(f, 0755); });
    SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("4"));
    EXPECT_FALSE(FlushSettingsChecked(&error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("не записан: нет прав доступа"))) << error.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), 2);
    ::chmod(folder.constData(), 0755);
    EXPECT_TRUE(FlushSettingsChecked(&error));
  }
  SetSettingsFailureReporter({});
}

// A failed write-out is told from the interface thread's event loop, which
// the worker only wakes: it puts nothing into that thread's event queue.
// Other threads post events there meanwhile, and the interface thread
// itself (a window being made posts dozens): an event the worker posted
// would share Qt's queue with theirs under Qt's own lock, which the thread
// checks do not see, and they would report the worker's insertion against
// the events already queued.
TEST_F(Registry, AFailureIsToldFromTheInterfaceLoopWithNothingOfTheWorkersInItsEventQueue) {
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("1"));
  FlushSettings();
  QStringList told;
  SetSettingsFailureReporter([&](const QString& message) { told << message; });
  // The worker stays at its write-out until another thread has filled the
  // interface thread's queue. The flag orders nothing for the thread checks
  // (relaxed), as Qt's lock would not: only what the worker does to the
  // queue is seen.
  std::atomic<bool> posted{false};
  const std::thread::id caller = std::this_thread::get_id();
  SetSettingsFileObserver([&](const char* operation) {
    if (std::this_thread::get_id() == caller || std::string(operation) != "write") return;
    while (!posted.load(std::memory_order_relaxed)) std::this_thread::yield();
  });
  SetSettingsWriteFailure(ENOSPC);
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("2"));
  // Events below the normal priority: one posted later at the normal
  // priority goes in before them all.
  QObject sink;
  std::thread poster([&] {
    for (int i = 0; i < 300; ++i)
      QCoreApplication::postEvent(&sink, new QEvent(QEvent::User), Qt::LowEventPriority);
    posted.store(true, std::memory_order_relaxed);
  });
  QString error;
  EXPECT_FALSE(FlushSettingsChecked(&error));
  poster.join();
  SetSettingsFileObserver({});
  while (told.isEmpty()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  EXPECT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(QStringLiteral("нет места на диске"))) << told[0].toStdString();
  SetSettingsWriteFailure(0);
  EXPECT_TRUE(FlushSettingsChecked(&error)) << error.toStdString();
  EXPECT_EQ(FileText(), QStringLiteral("[Config]\nStation=2\n"));
  QCoreApplication::processEvents();
  EXPECT_EQ(told.size(), 1);
  SetSettingsFailureReporter({});
}

TEST_F(Registry, AChangeDoesNoFileWorkOnTheCallingThread) {
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("0"));
  FlushSettings();
  std::mutex mutex;
  int onCaller = 0;
  int elsewhere = 0;
  const std::thread::id caller = std::this_thread::get_id();
  SetSettingsFileObserver([&](const char*) {
    const std::lock_guard<std::mutex> guard(mutex);
    ++(std::this_thread::get_id() == caller ? onCaller : elsewhere);
  });
  for (int i = 1; i <= 50; ++i) {
    SaveSetting(kConfig, QStringLiteral("Station"), QString::number(i));
    SaveSettingDouble(kConfig, QStringLiteral("FreqRotorN"), i / 3.0);
    SaveSetting(kConfig, QStringLiteral("Unchanged"), QStringLiteral("x"));
  }
  int callerOps = 0;
  {
    const std::lock_guard<std::mutex> guard(mutex);
    callerOps = onCaller;
  }
  FlushSettings();
  SetSettingsFileObserver({});
  EXPECT_EQ(callerOps, 0);
  EXPECT_GT(elsewhere, 0);
  EXPECT_TRUE(FileText().contains(QStringLiteral("Station=50")));
}

namespace {

// The store's file operations and its waits for the worker, by the thread
// that made them; the worker can be held at the start of its next
// write-out (a wait on the calling thread lets it go, so that a test sees
// the wait instead of standing in it for ever).
class FileWork {
 public:
  FileWork() : caller_(std::this_thread::get_id()) {
    SetSettingsFileObserver([this](const char* operation) {
      std::unique_lock<std::mutex> lock(mutex_);
      const bool onCaller = std::this_thread::get_id() == caller_;
      const bool wait = std::string(operation) == "wait";
      if (onCaller && wait) {
        ++callerWaits_;
        if (!readHeld_) hold_ = false;
      } else if (!wait) {
        (onCaller ? onCaller_ : elsewhere_).push_back(QString::fromLatin1(operation));
      }
      changed_.notify_all();
      if (onCaller || operation != holdAt_) return;
      held_ = hold_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !hold_; });
    });
  }
  ~FileWork() {
    Hold(false);
    SetSettingsFileObserver({});
  }
  // Holds the next worker that reads the file in its read, though the
  // caller waits meanwhile (for another store's worker).
  void HoldTheNextRead() {
    const std::lock_guard<std::mutex> guard(mutex_);
    holdAt_ = "read";
    readHeld_ = true;
    hold_ = true;
  }
  // Holds the worker at its next write-out (true), or lets it go.
  void Hold(bool hold) {
    const std::lock_guard<std::mutex> guard(mutex_);
    hold_ = hold;
    held_ = held_ && hold;
    changed_.notify_all();
  }
  // Waits until the worker is held; false if it did not come within 30 s.
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return held_; });
  }
  QStringList OnCaller() {
    const std::lock_guard<std::mutex> guard(mutex_);
    return onCaller_;
  }
  QStringList Elsewhere() {
    const std::lock_guard<std::mutex> guard(mutex_);
    return elsewhere_;
  }
  // Flushes and looks the calling thread waited for.
  int CallerWaits() {
    const std::lock_guard<std::mutex> guard(mutex_);
    return callerWaits_;
  }

 private:
  const std::thread::id caller_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_ = false;
  bool held_ = false;
  std::string holdAt_ = "write";
  bool readHeld_ = false;
  QStringList onCaller_;
  QStringList elsewhere_;
  int callerWaits_ = 0;
};

}  // namespace

TEST_F(Registry, AMarksWaitEndsWhenTheChangesBeforeItAreWrittenOrFailed) {
  // Read as it lies on the disk, without a flush.
  auto onDisk = [this] {
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  SaveSetting(kConfig, QStringLiteral("GoodRun"), QStringLiteral("0"));
  const SettingsMark first = SettingsWriteMark();
  WaitForSettingsWritten(first);
  EXPECT_EQ(onDisk(), QStringLiteral("[Config]\nGoodRun=0\n"));

  // A change made after the mark is not waited for: the worker stands held
  // at its write-out while the wait for the mark returns.
  {
    FileWork work;
    work.Hold(true);
    SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("1"));
    ASSERT_TRUE(work.WaitUntilHeld());
    WaitForSettingsWritten(first);
    EXPECT_EQ(work.CallerWaits(), 0);
    // The change's own mark waits for it (the wait lets the worker go).
    WaitForSettingsWritten(SettingsWriteMark());
    EXPECT_EQ(work.CallerWaits(), 1);
    EXPECT_EQ(onDisk(), QStringLiteral("[Config]\nGoodRun=0\nStation=1\n"));
  }

  // A write-out that fails ends the wait too; the change stays for the next.
  SetSettingsWriteFailure(ENOSPC);
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("2"));
  WaitForSettingsWritten(SettingsWriteMark());
  EXPECT_EQ(onDisk(), QStringLiteral("[Config]\nGoodRun=0\nStation=1\n"));
  SetSettingsWriteFailure(0);
  FlushSettings();
  EXPECT_EQ(onDisk(), QStringLiteral("[Config]\nGoodRun=0\nStation=2\n"));
  QCoreApplication::processEvents();  // the failure's report

  // A mark of the store of another file: that store wrote everything out
  // before this one began.
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("3"));
  const SettingsMark other = SettingsWriteMark();
  qputenv("KELVORA_SETTINGS", dir_.filePath(QStringLiteral("other.ini")).toLocal8Bit());
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Station"), QStringLiteral("none")), QStringLiteral("none"));
  WaitForSettingsWritten(other);
  qputenv("KELVORA_SETTINGS", path_.toLocal8Bit());
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Station")), QStringLiteral("3"));
  EXPECT_EQ(onDisk(), QStringLiteral("[Config]\nGoodRun=0\nStation=3\n"));
}

TEST_F(Registry, ReadsAfterAChangeNeitherTouchTheFileNorWaitForIt) {
  // A store of a few thousand keys, as the program's is.
  {
    const SettingsBatch batch;
    for (int k = 1; k <= 2000; ++k)
      SaveSettingLong(QStringLiteral("Channel"), QStringLiteral("K%1").arg(k), k);
  }
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("0"));
  FlushSettings();
  FileWork work;
  int reads = 0;
  // Each change is followed by the reads of the next 30 ms (the worker
  // writes the file out meanwhile); then the same while the worker is held
  // in the middle of a write-out. The calling thread neither touches the
  // file nor waits for the worker (a flush or a look), whatever the machine.
  auto changeThenRead = [&](int i) {
    SaveSetting(kConfig, QStringLiteral("Station"), QString::number(i));
    SaveSettingDouble(kConfig, QStringLiteral("FreqRotorN"), i / 3.0);
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 30) {
      const QString station = GetSetting(kConfig, QStringLiteral("Station"));
      const double freq = GetSettingDouble(kConfig, QStringLiteral("FreqRotorN"), 0);
      const std::int32_t k =
          GetSettingLong(QStringLiteral("Channel"), QStringLiteral("K%1").arg(1 + reads % 2000), 0);
      ASSERT_EQ(station, QString::number(i));
      ASSERT_EQ(freq, i / 3.0);
      ASSERT_EQ(k, 1 + reads % 2000);
      ++reads;
    }
  };
  for (int i = 1; i <= 8; ++i) changeThenRead(i);

  work.Hold(true);
  SaveSetting(kConfig, QStringLiteral("Unit"), QStringLiteral("1"));
  ASSERT_TRUE(work.WaitUntilHeld());
  for (int i = 9; i <= 12; ++i) changeThenRead(i);
  work.Hold(false);

  EXPECT_GT(reads, 0);
  EXPECT_TRUE(work.OnCaller().isEmpty()) << work.OnCaller().join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(work.CallerWaits(), 0);
  EXPECT_TRUE(work.Elsewhere().contains(QStringLiteral("write")));
  EXPECT_TRUE(FileText().contains(QStringLiteral("Station=12")));
}

TEST_F(Registry, AStoreBegunAheadReadsItsFileOnTheWorkerWithoutTheCallerWaiting) {
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("1"));
  FlushSettings();
  // A file the store has not read yet, as at the start of a run.
  const QString ahead = dir_.filePath(QStringLiteral("ahead/Kelvora.ini"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(ahead).absolutePath()));
  {
    QFile f(ahead);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Config]\nStation=7\n");
  }
  qputenv("KELVORA_SETTINGS", ahead.toLocal8Bit());
  FileWork work;
  work.HoldTheNextRead();
  // Returns while the worker is still in its read of the file.
  BeginSettingsRead();
  ASSERT_TRUE(work.WaitUntilHeld());
  BeginSettingsRead();  // the same file: the store begun already
  work.Hold(false);
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Station")), QStringLiteral("7"));
  EXPECT_EQ(work.Elsewhere().count(QStringLiteral("read")), 1);
  EXPECT_TRUE(work.OnCaller().isEmpty()) << work.OnCaller().join(QLatin1Char(' ')).toStdString();
}

TEST_F(Registry, AnotherProcessesChangeIsReadByTheWorkerAndAnUnchangedValueIsNotHandedOver) {
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("1"));
  SaveSetting(kConfig, QStringLiteral("Unit"), QStringLiteral("2"));
  FlushSettings();
  {
    // The same values again: the worker has nothing to do, not even a read.
    FileWork work;
    for (int i = 0; i < 20; ++i) {
      SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("1"));
      SaveSettingLong(kConfig, QStringLiteral("Unit"), 2);
    }
    FlushSettings();
    EXPECT_TRUE(work.OnCaller().isEmpty());
    EXPECT_FALSE(work.Elsewhere().contains(QStringLiteral("read")));
    EXPECT_FALSE(work.Elsewhere().contains(QStringLiteral("write")));
  }
  FileWork work;
  WriteFileBehindOurBack("[Config]\nStation=7\nUnit=2\n");
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Station")), QStringLiteral("7"));
  SaveSetting(kConfig, QStringLiteral("Unit"), QStringLiteral("3"));
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Unit")), QStringLiteral("3"));
  EXPECT_EQ(FileText(), QStringLiteral("[Config]\nStation=7\nUnit=3\n"));
  EXPECT_TRUE(work.OnCaller().isEmpty()) << work.OnCaller().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(work.Elsewhere().contains(QStringLiteral("read")));
}

TEST_F(Registry, ALateWriteDoesNotMakeARemovedFolderAgain) {
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("1"));
  FlushSettings();
  const QString folder = QFileInfo(path_).absolutePath();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  SaveSetting(kConfig, QStringLiteral("Station"), QStringLiteral("2"));
  QString error;
  EXPECT_FALSE(FlushSettingsChecked(&error));
  EXPECT_FALSE(QFileInfo::exists(folder));
  // The value stays in the store for this run.
  EXPECT_EQ(GetSetting(kConfig, QStringLiteral("Station")), QStringLiteral("2"));
}

// The interface thread and the store's worker never share a text's
// storage: each side frees its own, so neither counts references the other
// holds (the thread checks see no ordering inside Qt).
TEST_F(Registry, TextsGoBetweenTheInterfaceThreadAndTheWorkerAsCopies) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path_).absolutePath()));
  settings_store::Writer writer(path_);
  // Made at run time: a literal's text has no count and reads as shared.
  const auto text = [](const char* t) { return QString::fromLatin1(t); };
  QString key = text("Config/Station"), value = text("12");
  writer.Hand(key, value);
  ASSERT_EQ(writer.Flush().error, 0);
  EXPECT_TRUE(key.isDetached());
  EXPECT_TRUE(value.isDetached());
  QMap<QString, QString> whole{{text("Config/Unit"), text("3")}, {text("Plugin/Bassein"), text("x")}};
  writer.HandReplace(whole);
  ASSERT_EQ(writer.Flush().error, 0);
  EXPECT_TRUE(whole.isDetached());
  for (auto it = whole.cbegin(); it != whole.cend(); ++it)
    EXPECT_TRUE(it.key().isDetached() && it.value().isDetached()) << it.key().toStdString();

  WriteFileBehindOurBack("[Config]\nUnit=4\n");
  writer.Look(true);
  settings_store::TakenIn taken;
  ASSERT_TRUE(writer.Collect(0, &taken));
  ASSERT_EQ(taken.values.value(QStringLiteral("Config/Unit")), QStringLiteral("4"));
  EXPECT_TRUE(taken.values.isDetached());
  for (auto it = taken.values.cbegin(); it != taken.values.cend(); ++it)
    EXPECT_TRUE(it.key().isDetached() && it.value().isDetached()) << it.key().toStdString();
}

namespace {

// A copy of this executable run as another process that writes the store:
// "<file>|<name>|<rounds>".
constexpr char kWriterJob[] = "KELVORA_REGISTRY_WRITER";
constexpr int kWriterKeys = 40;

}  // namespace

TEST(RegistryOtherProcess, WritesItsKeysRoundAfterRoundThenItsFinalValues) {
  const QStringList job = qEnvironmentVariable(kWriterJob).split(QLatin1Char('|'));
  if (job.size() != 3) GTEST_SKIP() << "run as another process by TwoProcessesWritingOneStoreLoseNothing";
  qputenv("KELVORA_SETTINGS", job[0].toLocal8Bit());
  const QString section = job[1];
  const int rounds = job[2].toInt();
  for (int r = 0; r <= rounds; ++r) {
    const QString value = r == rounds ? QStringLiteral("final") : QString::number(r);
    for (int k = 1; k <= kWriterKeys; ++k) SaveSetting(section, QStringLiteral("K%1").arg(k), value);
    QCoreApplication::processEvents();
  }
}

TEST_F(Registry, TwoProcessesWritingOneStoreLoseNothing) {
  const int runs = qEnvironmentVariableIntValue("KELVORA_TWO_WRITERS_RUNS") > 0
                       ? qEnvironmentVariableIntValue("KELVORA_TWO_WRITERS_RUNS")
                       : 4;
  int lost = 0;
  for (int run = 0; run < runs; ++run) {
    const QString file = dir_.filePath(QStringLiteral("two-%1.ini").arg(run));
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const char* name : {"A", "B"}) {
      auto p = std::make_unique<QProcess>();
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QString::fromLatin1(kWriterJob), file + QStringLiteral("|P%1|20").arg(QLatin1String(name)));
      p->setProcessEnvironment(env);
      p->start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=RegistryOtherProcess.*")});
      writers.push_back(std::move(p));
    }
    // Until each copy has ended, however long a loaded machine takes to start
    // it (the run's own time limit stops a copy that never ends).
    for (auto& p : writers) {
      ASSERT_TRUE(p->waitForFinished(-1));
      ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
    }
    IniMap map;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ParseIniText(f.readAll(), map);
    bool whole = true;
    for (const char* name : {"A", "B"})
      for (int k = 1; k <= kWriterKeys; ++k)
        whole = whole &&
                map.value(QStringLiteral("P%1/K%2").arg(QLatin1String(name)).arg(k)).toString() == "final";
    if (!whole) ++lost;
  }
  std::printf("two writers: %d runs, %d with values lost\n", runs, lost);
  EXPECT_EQ(lost, 0);
}
