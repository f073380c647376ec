// Every test executable runs under an offscreen Qt application, with the
// dialog script on (no modal window can block) and a settings file, a log
// folder and a desktop data folder of its own in a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <cstdlib>

#include "model/base/QtPoolThreads.h"
#include "core/modAssociation.h"
#include "core/modDialogs.h"
#include "core/modStart.h"
#include "model/base/KeptWorkers.h"
#include "support/EachTest.h"
#include "support/TestScreen.h"

namespace {

// The recording set-up an earlier test applied is not carried into the
// next: each test starts with the factory set-up, as in a process of its own.
class EachTestHasItsOwnSetup : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    eachtest::Begin(std::string(test.test_suite_name()) + "." + test.name());
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir settingsDir;
  qputenv("KELVORA_SETTINGS", settingsDir.filePath(QStringLiteral("Kelvora.ini")).toLocal8Bit());
  qputenv("KELVORA_LOG_DIR", settingsDir.path().toLocal8Bit());
  // The desktop's data folder too (the data-file association is written there).
  qputenv("XDG_DATA_HOME", settingsDir.filePath(QStringLiteral("xdg-data")).toLocal8Bit());
  // And the user's documents folder (the default data folder is made there).
  const QString config = settingsDir.filePath(QStringLiteral("xdg-config"));
  QDir().mkpath(config);
  QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
  if (dirs.open(QIODevice::WriteOnly))
    dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(settingsDir.filePath(QStringLiteral("Documents"))) +
               "\"\n");
  dirs.close();
  qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
  qputenv("KELVORA_TEST_HOME", settingsDir.path().toLocal8Bit());
  // ctest runs every test under LC_ALL=C; KELVORA_TEST_LOCALE names another
  // locale for a run (the engineers' ru_RU.UTF-8), taken up by the
  // application as the user's.
  const QByteArray testLocale = qgetenv("KELVORA_TEST_LOCALE");
  if (!testLocale.isEmpty()) qputenv("LC_ALL", testLocale);
  // A screen of the size the executable asked for (the offscreen platform's
  // configuration file), one screen at 96 dpi; its windows get no frame
  // from the platform, so that the program allows for a window manager's.
  if (const QSize screen = testscreen::Asked(); screen.isValid()) {
    QFile config(settingsDir.filePath(QStringLiteral("screen.json")));
    if (config.open(QIODevice::WriteOnly))
      config.write(QStringLiteral("{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, "
                                  "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                  "\"logicalBaseDpi\": 96, \"dpr\": 1}], \"windowFrameMargins\": false}")
                       .arg(screen.width())
                       .arg(screen.height())
                       .toUtf8());
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
  }
  QApplication app(argc, argv);
  const QtPoolThreadsLeftOut qtPool;  // under the thread sanitizer
  UseCNumericConvention();            // as the program does
  TellLibraryFailuresInBoxes();       // so
  dialogs::Script::Enable();
  // The desktop's databases stay out of the tests: their tools would run on
  // after a test, into its removed folder. The association is there before
  // the first test, so that a program a test starts finds it unchanged.
  SetDesktopDatabaseUpdates(false);
  RegisterFileType(false);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new EachTestHasItsOwnSetup);  // gtest owns it
  const int failed = RUN_ALL_TESTS();
  StopKeptWorkers();  // as the program does
  return failed;
}
