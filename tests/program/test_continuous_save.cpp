// A continuous recording and the commands that switch on a channel it does
// not hold (the artificial phase marker, a channel import into a channel
// that is off, a named configuration with another channel set): a click on
// the status bar's "FileData" panel afterwards leaves the recording byte for
// byte as it was, and it opens again with every frame right.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

#include "core/KeyedStatusBar.h"
#include "model/modLog.h"
#include "core/modCommands.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "datafiles/frmImport.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/modDatafilesCommands.h"
#include "datafiles/modFile.h"
#include "mainwindow/main_fixture.h"
#include "model/modLanguage.h"
#include "model/modRegistry.h"
#include "settings/frmConfig.h"
#include "tools/service/frmServiceOtmetchick.h"

namespace {

constexpr int kFrames = 3000;
constexpr int kBuffer = 4096;  // the block of 3,000 frames in memory
const std::vector<int> kRecorded = {1, 2};

class ContinuousSave : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallDatafilesCommands();
    LoadLanguage();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    ReportActive = true;
    ReminderConvertFile = false;
    ReminderFileSave = true;
    DataSave = true;
    RecordFilePath.clear();
    QDir(frmConfig::DefaultConfigFolder()).removeRecursively();
  }
  void TearDown() override {
    frmServiceOtmetchick::Unload();
    frmImport::Unload();
    frmConfig::Unload();
    QDir(frmConfig::DefaultConfigFolder()).removeRecursively();
    ReportActive = false;
    MainWindowTest::TearDown();
  }
  // Channels 1 and 2 of type 5 at 32,000 Hz of the module.
  static fx::Values Fields() {
    fx::Values x = fx::Distinct(20);
    for (int c = 0; c < 32; ++c) {
      x.num["ChannelOn"][static_cast<std::size_t>(c)] = c < 2 ? 1 : 0;
      x.num["ChannelType"][static_cast<std::size_t>(c)] = 5;
    }
    x.num["FirstChannelActive"] = {1};
    x.num["Imposition"] = {0};
    x.num["ViewScan"] = {0};
    x.num["ViewStyle"] = {0};
    x.num["MarkerN"] = {0};
    x.num["FreqADC"] = {32000};
    return x;
  }
  QString WriteFile(const QString& name, const std::vector<std::uint8_t>& bytes) {
    const QString path = dir.filePath(name);
    fx::WriteFile(path.toStdString(), bytes);
    return path;
  }
  static QByteArray Content(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
};

TEST_F(ContinuousSave, AChannelTheRecordingDoesNotHoldNeverReachesItsFile) {
  fx::Values x = Fields();
  x.num["ModeRec"] = {0};
  std::vector<std::uint8_t> bytes = fx::Header(20, x);
  fx::AppendInterleaved(bytes, kRecorded, kFrames);
  // A record of samples in memory of the block's length: the import's source.
  fx::Values s = Fields();
  s.num["ModeRec"] = {1};
  s.num["SignalDataN"] = {kBuffer};
  std::vector<std::uint8_t> sourceBytes = fx::Header(20, s);
  fx::AppendChannelMajor(sourceBytes, kRecorded, kBuffer);
  const QString source = WriteFile("source.klv", sourceBytes);

  const struct {
    const char* route;
    std::function<void()> run;
  } routes[] = {
      {"artificial phase marker",
       [] {
         frmServiceOtmetchick* w = frmServiceOtmetchick::Load();
         w->ChannelA = 1;
         w->ChannelO = 3;
         w->cmdApply_Click();
       }},
      {"channel import into a channel that is off",
       [&source] {
         dialogs::Script::PushText(source);
         dialogs::Script::Push(vbYes);  // the sources differ in their settings
         frmImport* w = frmImport::Show();
         w->Form_Load();
         w->lstSource->setCurrentRow(0);       // channel 1 of the source
         w->lstDestination->setCurrentRow(2);  // channel 3, off
         w->cmdOK_Click();
       }},
      {"named configuration with another channel set",
       [] {
         frmConfig* d = frmConfig::Show();
         QCoreApplication::processEvents();
         SaveSetting(QStringLiteral("Channel"), QStringLiteral("Channel3"), QStringLiteral("1"));
         dialogs::Script::PushText(QStringLiteral("Три канала"));
         d->cmdSave->click();
         SaveConfigReg();  // the store of the record again
         d->lstConfig->setCurrentRow(0);
         dialogs::Script::Push(vbYes);
         d->cmdOpen->click();
         frmConfig::Unload();
         // The record cleared names no file.
         EXPECT_TRUE(PathFileData.isEmpty());
         EXPECT_TRUE(RecordFilePath.isEmpty());
       }},
  };
  for (const auto& r : routes) {
    SCOPED_TRACE(r.route);
    const QString path = WriteFile("rec.klv", bytes);
    const QByteArray before = Content(path);
    DataSave = true;
    ASSERT_TRUE(Host().OpenFile(path));
    ASSERT_EQ(ModeRec, 0);
    ASSERT_EQ(ChannelOn(3), 0);
    dialogs::Script::Clear();
    r.run();
    EXPECT_EQ(ChannelOn(3), 1);

    dialogs::Script::ClearShown();
    StatusBar_PanelClick(QStringLiteral("FileData"));
    EXPECT_EQ(Content(path), before);

    ASSERT_TRUE(Host().OpenFile(path));
    EXPECT_EQ(ChannelOn(3), 0);
    EXPECT_EQ(ChannelsOnCount, 2);
    EXPECT_DOUBLE_EQ(FileFrames, kFrames);
    EXPECT_EQ(RecordedFrameCount(), kFrames);
    int wrong = 0;
    for (int f = 1; f <= kFrames; ++f)
      for (const int c : kRecorded) wrong += SignalData(c, f) != fx::Code(c, f) ? 1 : 0;
    EXPECT_EQ(wrong, 0);
    frmServiceOtmetchick::Unload();
    frmImport::Unload();
  }
}

// Save of a continuous recording rewrites its header and says so as any
// save does: a line of the log and a message on the status bar.
TEST_F(ContinuousSave, TheHeaderRewriteIsLoggedAndSaid) {
  fx::Values x = Fields();
  x.num["ModeRec"] = {0};
  std::vector<std::uint8_t> bytes = fx::Header(20, x);
  fx::AppendInterleaved(bytes, kRecorded, kFrames);
  const QString path = WriteFile("rec.klv", bytes);
  ASSERT_TRUE(Host().OpenFile(path));
  ASSERT_EQ(ModeRec, 0);
  auto logText = [] {
    QFile f(LogFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  };
  const QString line = QStringLiteral("Save file: ") + path;
  const int before = logText().count(line);
  Remark(1) = QStringLiteral("Note");
  MarkRecordUnsaved();
  Trigger(mnuFileSave);
  EXPECT_EQ(logText().count(line), before + 1) << logText().toStdString();
  EXPECT_EQ(main->StatusBar->Message(),
            QStringLiteral("Заголовок файла непрерывной записи %1 записан.").arg(path));
}

}  // namespace
