// A recording to a file survives the program being killed: the real program
// (offscreen, with settings, log and data folders of its own) starts a
// recording by itself (automatic start, recording mode 0, the simulated
// module streaming its counter pattern), is killed with SIGKILL while it
// records, and the file it leaves opens with every whole block.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "acq_fixture.h"
#include "core/modAssociation.h"
#include "core/modStart.h"
#include "datafiles/modFile.h"

using namespace acqfixture;

namespace {

constexpr qint64 kHeader = 23100;
constexpr int kChannels = 4;
constexpr qint64 kBlockBytes = 262144 * 2;  // 200 kHz total: 262,144-word blocks

QString ProgramPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kelvora"));
}

class KillRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo(ProgramPath()).isExecutable()) GTEST_SKIP() << "the program is not built next to the test";
    ASSERT_TRUE(dir.isValid());
    settings = dir.filePath(QStringLiteral("Kelvora.ini"));
    data = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    WriteSettings();
    QFile sim(dir.filePath(QStringLiteral("e140.ini")));
    ASSERT_TRUE(sim.open(QIODevice::WriteOnly));
    // Ten times real time: a block every 130 ms or so.
    sim.write("[Module]\nClock=10\nPattern=counter\n");
  }

  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
    if (!settings.isEmpty()) {
      const QString name = SingleInstanceServerName(settings);
      QFile::remove(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock")));
      QFile::remove(QDir(QDir::tempPath()).filePath(name));
    }
  }

  // The program's own settings: a clean last run, the automatic start, a
  // recording to a file of channels 1..4 at 200 kHz in all.
  void WriteSettings() {
    const QByteArray saved = qgetenv("KELVORA_SETTINGS");
    qputenv("KELVORA_SETTINGS", settings.toLocal8Bit());
    const QString config = QStringLiteral("Config");
    SaveSetting(config, QStringLiteral("GoodRun"), QStringLiteral("1"));
    SaveSetting(config, QStringLiteral("ModeRec"), QStringLiteral("0"));
    SaveSetting(config, QStringLiteral("FreqADC"), QStringLiteral("200000"));
    SaveSetting(config, QStringLiteral("InitDirOpen"), data);
    SaveSetting(config, QStringLiteral("SolidFileName"), QStringLiteral("Kill"));
    SaveSetting(QStringLiteral("Parameters"), QStringLiteral("RecordAuto"), QStringLiteral("True"));
    for (int n = 1; n <= 32; ++n) {
      SaveSetting(QStringLiteral("Channel"), QStringLiteral("Channel%1").arg(n),
                  n <= kChannels ? QStringLiteral("1") : QStringLiteral("0"));
      SaveSetting(QStringLiteral("Channel"), QStringLiteral("Type%1").arg(n), QStringLiteral("5"));
    }
    FlushSettings();
    qputenv("KELVORA_SETTINGS", saved);
  }

  QTemporaryDir dir;
  QString settings, data;
  QProcess program;
};

TEST_F(KillRecording, TheFileKeepsEveryWholeBlock) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("KELVORA_SETTINGS"), settings);
  env.insert(QStringLiteral("KELVORA_LOG_DIR"), dir.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("xdg-data")));
  {
    // The association as the program writes it, there before it starts: it
    // finds nothing to change and runs no desktop database tool, which
    // would outlive the program killed below and write into the removed
    // folder.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("xdg-data")).toLocal8Bit());
    RegisterFileType(false);
    qputenv("XDG_DATA_HOME", saved);
  }
  env.insert(QStringLiteral("KELVORA_E140_SIM"), dir.filePath(QStringLiteral("e140.ini")));
  env.remove(QStringLiteral("KELVORA_LIB_DIR"));
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(ProgramPath(), {});
  ASSERT_TRUE(program.waitForStarted(5000 * TestTimeScale()));

  // Start-up, the three-second countdown, the first attempt a second later,
  // then six blocks at least.
  const QString path = QDir(data).filePath(QStringLiteral("Kill.klv"));
  QElapsedTimer t;
  t.start();
  while (QFileInfo(path).size() < kHeader + 6 * kBlockBytes) {
    ASSERT_LT(t.elapsed(), 60000 * TestTimeScale()) << "no recording came";
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended early";
    QThread::msleep(50);
  }
  program.kill();  // SIGKILL: nothing of the program runs after this
  ASSERT_TRUE(program.waitForFinished(5000 * TestTimeScale()));

  // Every word behind the header is the stream's next one; at least the
  // blocks seen before the kill are whole.
  const std::vector<std::uint16_t> words = FileWords(path, kHeader);
  EXPECT_EQ(FirstCounterError(words), -1);
  const qint64 wholeBlocks = static_cast<qint64>(words.size()) * 2 / kBlockBytes;
  EXPECT_GE(wholeBlocks, 6);

  // The file opens as any recording does.
  const std::int64_t frames = static_cast<std::int64_t>(words.size()) / kChannels;
  PathFileData = path;
  ASSERT_TRUE(OpenDataFile());
  EXPECT_EQ(ModeRec, 0);
  EXPECT_EQ(ChannelsOnCount, kChannels);
  EXPECT_EQ(FileHeaderSize, kHeader);
  EXPECT_DOUBLE_EQ(FileFrames, static_cast<double>(QFileInfo(path).size() - kHeader) / 2 / kChannels);
  const auto shown = static_cast<std::int32_t>(std::min<std::int64_t>(frames, SignalDataN));
  ASSERT_GT(shown, 0);
  for (std::int32_t f = 1; f <= shown; f += 101)
    for (int c = 1; c <= kChannels; ++c)
      ASSERT_EQ(SignalData(c, f), CounterCode(static_cast<std::uint64_t>(f - 1) * kChannels + (c - 1))) << f;

  // The program had written its record line.
  QFile log(dir.filePath(QStringLiteral("Kelvora.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains(", Record: "));
}

}  // namespace
