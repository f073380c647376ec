// The File commands and the block group in the main window: the toolbar
// buttons run the data-file commands, the open dispatch is the host's, the
// recent items sit in the File menu, and the block indicators follow a
// continuous recording.
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "core/KeyedStatusBar.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "model/modLanguage.h"
#include "datafiles/modDatafilesCommands.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/modFile.h"
#include "datafiles/modRecentList.h"
#include "main_fixture.h"

namespace {

class FileMenu : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallDatafilesCommands();
    LoadLanguage();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    ReportActive = true;
    ReminderConvertFile = false;
    DataSave = true;
    RecordFilePath.clear();
  }
  void TearDown() override {
    ReportActive = false;
    MainWindowTest::TearDown();
  }
  // A continuous recording of one channel at 32,000 Hz and `frames` frames
  // (sparse).
  QString Continuous(const QString& name, std::int64_t frames) {
    fx::Values x = fx::Distinct(20);
    for (int c = 0; c < 32; ++c) {
      x.num["ChannelOn"][static_cast<std::size_t>(c)] = c == 0 ? 1 : 0;
      x.num["ChannelType"][static_cast<std::size_t>(c)] = 5;
    }
    x.num["FirstChannelActive"] = {1};
    x.num["Imposition"] = {0};
    x.num["ViewScan"] = {0};
    x.num["ViewStyle"] = {0};
    x.num["ModeRec"] = {0};
    x.num["FreqADC"] = {32000};
    const QString path = dir.filePath(name);
    fx::WriteFile(path.toStdString(), fx::Header(20, x));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.resize(23100 + frames * 2));
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(FileMenu, FileCommandsAreServedAndFollowTheAcquisitionState) {
  RefreshToolbarMainMenu();
  for (const CommandId id : {mnuFileOpen, mnuFileImport, mnuFileExport, mnuFileCopy, mnuFileFiles,
                             mnuFileProperty, tbOpen, tbCopy}) {
    EXPECT_TRUE(Served(id)) << id;
    EXPECT_TRUE(Enabled(id)) << id;
  }
  EXPECT_TRUE(Enabled(mnuFileSave));  // a record in memory
  SetChecked(mnuFileRecord, true);
  RefreshToolbarMainMenu();
  for (const CommandId id : {mnuFileOpen, mnuFileImport, mnuFileSave, tbOpen, tbSave})
    EXPECT_FALSE(Enabled(id)) << id;
  SetChecked(mnuFileRecord, false);
}

TEST_F(FileMenu, ToolbarOpenRunsTheDispatchAndTheRecentItemAppears) {
  const QString path = Continuous("rec.klv", 3000);
  dialogs::Script::PushText(path);
  ToolbarMain_ButtonClick("Open");
  EXPECT_EQ(PathFileData, path);
  EXPECT_EQ(ModeRec, 0);
  EXPECT_EQ(SignalDataN, 4096);
  // As the menu shows a path, whatever the temporary folder's length.
  EXPECT_EQ(Action(mnuFileRecentFile, 1)->text(), RecentFileCaption(1, path));
  EXPECT_TRUE(Action(mnuFileRecentFile, 1)->text().endsWith(QStringLiteral("/rec.klv")));
  EXPECT_TRUE(Action(mnuFileRecentFile, 1)->isVisible());
  EXPECT_TRUE(Action(mnuFileLineRecent)->isVisible());
  EXPECT_TRUE(main->StatusBar->PanelVisible("FileData"));
  // Through the host as start-up and drops call it.
  PathFileData.clear();
  EXPECT_TRUE(Host().OpenFile(path));
  EXPECT_EQ(PathFileData, path);
}

TEST_F(FileMenu, BlockGroupOfAContinuousRecordingOf3500000Frames) {
  PathFileData = Continuous("long.klv", 3500000);
  ASSERT_TRUE(Host().OpenFile(PathFileData));
  EXPECT_EQ(SolidBlockCount, 4);
  EXPECT_EQ(main->txtBlock->text(), "1 / 4");
  EXPECT_EQ(main->txtSolidBlockM->text(), "1:1");
  EXPECT_FALSE(Enabled(mnuViewBlockFirst));
  EXPECT_TRUE(Enabled(mnuViewBlockLast));
  EXPECT_FALSE(Enabled(mnuFileSave));

  ToolbarMain_ButtonClick("BlockLast");
  EXPECT_EQ(main->txtBlock->text(), "4 / 4");
  EXPECT_FALSE(Enabled(tbBlockNext));
  EXPECT_FALSE(Enabled(tbBlockLast));
  EXPECT_TRUE(Enabled(tbBlockPrevious));

  ToolbarMain_ButtonClick("BlockMinus");
  EXPECT_EQ(main->txtSolidBlockM->text(), "1:2");
  EXPECT_EQ(main->txtBlock->text(), "1 / 2");
  EXPECT_EQ(FreqDesc, 16000);  // 32,000 Hz of the module, one channel, every second frame

  ToolbarMain_ButtonClick("BlockMin");
  EXPECT_EQ(SolidBlockView, 8);
  EXPECT_EQ(main->txtBlock->text(), "1 / 1");
  for (const CommandId id : {tbBlockFirst, tbBlockPrevious, tbBlockNext, tbBlockLast})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(tbBlockPlus));
  EXPECT_TRUE(Enabled(tbBlockMax));
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
}

}  // namespace
