// The interface thread is Qt's main thread in every start: the settings
// store's worker, started before the application object, is made to ask Qt
// for its thread before the interface thread does (the start's race, forced
// by KELVORA_TEST_STORE_THREAD_FIRST), and the program still makes its
// application object on Qt's main thread. The program runs as a second
// copy (this test process holds the single-instance lock), so it ends right
// after its application object is made.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "core/modStart.h"
#include "model/modRegistry.h"

namespace {

constexpr int kProcessLimitMs = 120000;

QString ProgramPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kelvora"));
}

}  // namespace

TEST(MainThread, TheInterfaceThreadIsQtsMainThreadWhenTheStoreThreadAsksFirst) {
  if (!QFileInfo(ProgramPath()).isExecutable()) GTEST_SKIP() << "the program is not built next to the test";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_FALSE(HandOverToRunningCopy({QStringLiteral("Kelvora")}));  // this process is the first copy

  for (const bool forced : {false, true}) {
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELVORA_SETTINGS"), SettingsFilePath());
    env.insert(QStringLiteral("KELVORA_LOG_DIR"), dir.path());
    if (forced) env.insert(QStringLiteral("KELVORA_TEST_STORE_THREAD_FIRST"), QStringLiteral("1"));
    second.setProcessEnvironment(env);
    second.start(ProgramPath(), {});
    ASSERT_TRUE(second.waitForStarted(kProcessLimitMs));
    QElapsedTimer t;
    t.start();
    while (second.state() != QProcess::NotRunning && t.elapsed() < kProcessLimitMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    ASSERT_EQ(second.state(), QProcess::NotRunning) << "the second copy did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << forced;
    EXPECT_EQ(second.exitCode(), 0) << forced;
    const QString err = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_FALSE(err.contains(QStringLiteral("main() thread"))) << forced << ": " << qPrintable(err);
  }
  ReleaseSingleInstance();
}
