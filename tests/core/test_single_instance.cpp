// The hand-over between two real processes of the program: the first runs,
// a second start with a file on its command line writes the file's path to
// Config|PathFileToOpen of the shared settings file and ends at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/FrontRequests.h"
#include "core/modStart.h"
#include "model/modRegistry.h"

namespace {

// How long a copy of the program may take to start, listen or end: a busy
// machine (a sanitizer build beside other loads) makes a start take many
// seconds; only a copy that hangs takes this long.
constexpr int kProcessLimitMs = 120000;

QString ProgramPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kelvora"));
}

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo(ProgramPath()).isExecutable()) GTEST_SKIP() << "the program is not built next to the test";
    ASSERT_TRUE(dir.isValid());
    settingsPath = dir.filePath(QStringLiteral("Kelvora.ini"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("log1"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("log2"))));
  }

  void TearDown() override {
    if (first.state() != QProcess::NotRunning) {
      first.terminate();
      if (!first.waitForFinished(5000)) {
        first.kill();
        first.waitForFinished(5000);
      }
    }
    // A killed copy leaves its lock and socket files behind in the temporary
    // folder; the next start would take them over, but tidy up anyway.
    if (!settingsPath.isEmpty()) {
      const QString name = SingleInstanceServerName(settingsPath);
      QFile::remove(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock")));
      QFile::remove(QDir(QDir::tempPath()).filePath(name));
    }
  }

  QProcessEnvironment Env(const QString& logDir) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELVORA_SETTINGS"), settingsPath);
    env.insert(QStringLiteral("KELVORA_LOG_DIR"), dir.filePath(logDir));
    env.remove(QStringLiteral("KELVORA_LIB_DIR"));
    return env;
  }

  // Starts the first copy and waits (bounded) until it listens for later
  // copies.
  void StartFirst() {
    first.setProcessEnvironment(Env(QStringLiteral("log1")));
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(ProgramPath(), {});
    ASSERT_TRUE(first.waitForStarted(kProcessLimitMs));
    const QString name = SingleInstanceServerName(settingsPath);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kProcessLimitMs) {
      QLocalSocket probe;
      probe.connectToServer(name);
      if (probe.waitForConnected(200)) {
        probe.disconnectFromServer();
        return;
      }
      ASSERT_EQ(first.state(), QProcess::Running) << "the first copy ended early";
      QThread::msleep(50);
    }
    FAIL() << "the first copy never listened";
  }

  // Runs a second copy with one argument; it must end by itself, cleanly.
  void RunSecond(const QString& argument, const QString& workDir = QString()) {
    QProcess second;
    second.setProcessEnvironment(Env(QStringLiteral("log2")));
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!workDir.isEmpty()) second.setWorkingDirectory(workDir);
    second.start(ProgramPath(), argument.isNull() ? QStringList() : QStringList{argument});
    ASSERT_TRUE(second.waitForStarted(kProcessLimitMs));
    const bool finished = second.waitForFinished(kProcessLimitMs);
    if (!finished) second.kill();
    ASSERT_TRUE(finished) << "the second copy did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
  }

  QString Stored() const {
    QSettings s(settingsPath, QSettings::IniFormat);
    return s.value(QStringLiteral("Config/PathFileToOpen")).toString();
  }

  void Store(const QString& v) const {
    QSettings s(settingsPath, QSettings::IniFormat);
    s.setValue(QStringLiteral("Config/PathFileToOpen"), v);
  }

  QTemporaryDir dir;
  QString settingsPath;
  QProcess first;
};

}  // namespace

TEST_F(HandOver, QuotedPathArrivesWithoutQuotes) {
  const QString file = dir.filePath(QStringLiteral("record 1.klv"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("klv");
  }
  StartFirst();
  RunSecond(QStringLiteral("\"") + file + QStringLiteral("\""));
  EXPECT_EQ(Stored(), QFileInfo(file).absoluteFilePath());
  // The second copy wrote no log line.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("log2/Kelvora.log"))));
}

TEST_F(HandOver, RelativePathIsMadeAbsolute) {
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
  const QString file = dir.filePath(QStringLiteral("data/r.klv"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  StartFirst();
  RunSecond(QStringLiteral("r.klv"), dir.filePath(QStringLiteral("data")));
  EXPECT_EQ(Stored(), QFileInfo(file).absoluteFilePath());
}

TEST_F(HandOver, NothingUsableLeavesTheValueAlone) {
  StartFirst();
  Store(QStringLiteral("/earlier/value.klv"));
  RunSecond(QString());                                    // empty command line
  RunSecond(dir.filePath(QStringLiteral("missing.klv")));  // no such file
  RunSecond(dir.path());                                   // a folder
  EXPECT_EQ(Stored(), QStringLiteral("/earlier/value.klv"));
}

// This test process is the running copy: a second start of the program asks
// it, over the socket, to come to the front.
TEST(SingleInstance, ASecondStartBringsTheRunningCopyToTheFront) {
  if (!QFileInfo(ProgramPath()).isExecutable()) GTEST_SKIP() << "the program is not built next to the test";
  int activations = 0;
  SetActivationHandler([&activations] { ++activations; });
  ASSERT_FALSE(HandOverToRunningCopy({QStringLiteral("Kelvora")}));  // we are the first copy

  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("KELVORA_SETTINGS"), SettingsFilePath());
  second.setProcessEnvironment(env);
  second.start(ProgramPath(), {});
  ASSERT_TRUE(second.waitForStarted(kProcessLimitMs));
  QElapsedTimer t;
  t.start();
  while ((second.state() != QProcess::NotRunning || activations == 0) && t.elapsed() < kProcessLimitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  EXPECT_EQ(second.state(), QProcess::NotRunning) << "the second copy did not end";
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(activations, 1);
  ReleaseSingleInstance();
  SetActivationHandler({});
}

// The running copy's socket: only its user may reach it, a request line
// brings it to the front, anything else is dropped, and it goes with the
// listener.
TEST(FrontRequests, OnlyTheRequestLineOfItsOwnUserActivates) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("kelvora-test"));
  EXPECT_FALSE(SendFrontRequest(path, 100)) << "nothing listens yet";
  // A file left behind by a copy that died is replaced.
  {
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  }
  int requests = 0;
  auto listener = FrontRequestListener::Listen(path, [&requests] { ++requests; });
  ASSERT_NE(listener, nullptr);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u) << "others may reach the socket";

  // Lines that are not the request, then the request, from one client; a
  // line too long to be a request from another; then two requests.
  const auto send = [&path](const QByteArray& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(a.sun_path, p.constData(), static_cast<std::size_t>(p.size()));
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL),
              bytes.size());
    ::close(fd);
  };
  send("hello\nactivate\r\nactivate\n");
  send(QByteArray(300, 'x'));
  EXPECT_TRUE(SendFrontRequest(path, 1000));
  EXPECT_TRUE(SendFrontRequest(path, 1000));
  QElapsedTimer t;
  t.start();
  while (requests < 3 && t.elapsed() < kProcessLimitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Every client's bytes have been read by now.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(requests, 3);

  listener.reset();
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_FALSE(SendFrontRequest(path, 100));
}
