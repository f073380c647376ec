// The open dispatch and the File commands: the reader chosen by the path's
// last three letters, what follows a good read and what a refused one
// leaves, Save and Export into files of their own kind, Copy of the active
// view, the recent list and the handed-over file.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "core/frmWait.h"
#include "core/frmWarning.h"
#include "core/modResponsive.h"
#include "core/modStart.h"
#include "core/modViewHooks.h"
#include "datafiles/frmViewFileProperty.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modRecentFiles.h"
#include "files_fixture.h"
#include "legacy_fixture.h"
#include "model/modLog.h"
#include "model/waveFormat.h"
#include "support/EventLoopWaits.h"

namespace {

using filestest::FilesTest;

// Reads entry i of the recent list straight from the settings store, without going through the
// menu. Entry 1 is the newest.
QString Recent(int i) { return GetSetting("Recent", QString::number(i)); }

// ---- Open dispatch -------------------------------------------------------------

TEST_F(FilesTest, KindIsTheLastThreeLettersInLowerCase) {
  // The kind is cut from the end of the path without looking for a dot, so "recordklv" counts as
  // klv. A path shorter than three letters is returned whole and is no data kind.
  const struct {
    const char* path;
    const char* kind;
    bool data;
  } cases[] = {{"/a/b.klv", "klv", true},      {"/a/B.KLV", "klv", true}, {"/a/recordklv", "klv", true},
               {"/a/x.Zen", "zen", true},      {"/a/x.dor", "dor", true}, {"/a/x.wav", "wav", true},
               {"/a/notes.txt", "txt", false}, {"kl", "kl", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(FileKind(c.path), c.kind) << c.path;
    EXPECT_EQ(IsDataFileKind(FileKind(c.path)), c.data) << c.path;
  }
}

TEST_F(FilesTest, ADataFileInCapitalsOpensAndTheWindowFollowsIt) {
  // The header stores the overlay flag as a number, and -1 stands for true.
  const QString path = WriteKlv("RECORD.KLV", [](fx::Values& x) { x.num["Imposition"] = {-1}; });
  // A selection made in the previous record has no meaning in the new one, so opening must reset
  // both ends to 0.
  SelectBegin = 10;
  SelectEnd = 20;
  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  EXPECT_EQ(PathFileData, path);
  EXPECT_EQ(RecordFilePath, path);
  EXPECT_EQ(Recent(1), path);
  EXPECT_EQ(SignalDataN, 64);
  EXPECT_EQ(SelectBegin, 0);
  EXPECT_EQ(SelectEnd, 0);
  EXPECT_EQ(ViewBegin, 1);
  EXPECT_EQ(ViewEnd, 64);
  EXPECT_EQ(InitDirOpen, path);
  EXPECT_EQ(GetSetting("Config", "PathFileData"), path);  // the configuration was saved
  // The overlay mode follows the file: mark, flag and key.
  EXPECT_TRUE(Checked(mnuViewImposition));
  EXPECT_TRUE(Imposition);
  EXPECT_EQ(GetSetting("Config", "Imposition"), "True");
  // The main window's refreshers, then its layout.
  const std::vector<std::string> refreshers = {"RefreshToolbarMainMenu", "RefreshToolbarChannels",
                                               "RefreshStatusBar", "SetViewStyle"};
  // The size is asserted first because the next line takes begin() + 4. Only the order of the
  // first four calls is fixed, and further calls may follow.
  ASSERT_GE(host.calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(host.calls.begin(), host.calls.begin() + 4), refreshers);
  // The log holds the open line.
  QFile log(LogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromLatin1(log.readAll()).contains("Open file: " + path));
}

TEST_F(FilesTest, ANameEndingInKlvWithoutADotOpens) {
  PathFileData = WriteKlv("recordklv");
  EXPECT_TRUE(OpenFile());
  EXPECT_EQ(ModeRec, 1);
}

// The same file is opened twice, once with the signal view closed and once with it open. The hook
// stays registered throughout, so the single call shows that ViewSignalLoaded decides whether it
// runs.
TEST_F(FilesTest, TheSignalViewShowsTheWholeRecordOnlyWhenItIsOpen) {
  QObject owner;
  int called = 0;
  RegisterViewHook(ViewHook::SignalWholeRecord, &owner, [&called](int) { ++called; });
  ViewSignalLoaded = false;
  PathFileData = WriteKlv("a.klv");
  ASSERT_TRUE(OpenFile());
  EXPECT_EQ(called, 0);
  ViewSignalLoaded = true;
  PathFileData = WriteKlv("a.klv");
  ASSERT_TRUE(OpenFile());
  EXPECT_EQ(called, 1);
  // The flag is a global that outlives the test, so it is put back for the tests that follow.
  ViewSignalLoaded = false;
}

// PathFileData is the path being asked for, RecordFilePath the file the record in memory came
// from. A refused open sets the first back to the second, but the recent list has been changed by
// then and keeps the refused path on top.
TEST_F(FilesTest, AnUnknownKindIsReportedAfterTheRecentListAndTouchesNothingElse) {
  PathFileData = WriteKlv("first.klv");
  ASSERT_TRUE(OpenFile());
  const QString first = PathFileData;
  const QString text = Write("notes.txt", {'h', 'i'});
  // 64 frames are the whole length of the record that was opened, so the snapshot covers all of
  // its samples.
  const RecordSnapshot before = RecordSnapshot::Take(64);
  const QString init = InitDirOpen;
  // The good open above has already called the window's refreshers. Clearing the calls and the
  // dialogs leaves only what the refused open does.
  host.calls.clear();
  dialogs::Script::ClearShown();
  PathFileData = text;
  EXPECT_FALSE(OpenFile());
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(LastText(), "Файл неизвестного формата");
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().title, "Внимание");
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().icon(), vbExclamation);
  EXPECT_EQ(Recent(1), text);
  EXPECT_EQ(Recent(2), first);
  // The path names the record's own file again; nothing else moved.
  EXPECT_EQ(PathFileData, first);
  EXPECT_EQ(RecordFilePath, first);
  EXPECT_TRUE(before == RecordSnapshot::Take(64));
  EXPECT_EQ(InitDirOpen, init);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(FilesTest, ARefusedFileLeavesThePathOnTheRecordsFile) {
  PathFileData = WriteKlv("good.klv");
  ASSERT_TRUE(OpenFile());
  const QString good = PathFileData;
  const RecordSnapshot before = RecordSnapshot::Take(64);
  // One refusal for each reader, plus a second klv file with a zero in another rate field. After
  // each of them the path must be back on the good file, since the next round relies on the record
  // still being that one.
  for (const QString& bad :
       {WriteKlv("rate.klv", [](fx::Values& x) { x.num["FreqDesc"] = {0}; }),
        // A measurement of this setup would ask the module for no rate.
        WriteKlv("setup-rate.klv", [](fx::Values& x) { x.num["FreqDescR"] = {0}; }),
        Write("bad.zen", {1, 2, 3}), Write("bad.dor", {1, 2, 3}), Write("bad.wav", {'R', 'I', 'F', 'F'})}) {
    SCOPED_TRACE(bad.toStdString());
    PathFileData = bad;
    EXPECT_FALSE(OpenFile());
    EXPECT_EQ(PathFileData, good);
    EXPECT_TRUE(before == RecordSnapshot::Take(64));
    EXPECT_EQ(Recent(1), bad);
  }
}

TEST_F(FilesTest, EveryKindReachesItsReader) {
  legacy::ZenSpec z;
  legacy::ZenBlock blk;
  // The 100 samples of the block come out as 128 frames, as the table below expects.
  blk.samples.assign(100, 7);
  z.blocks.push_back(blk);
  legacy::DorSpec d;
  d.records.resize(1);
  // The header announces 2,048 data bytes, and the resize appends just as many zero bytes so that
  // the file is as long as it says. With one channel of two-byte samples that makes 1,024 frames.
  std::vector<std::uint8_t> wav = kelvora::wave::MakeHeader(1, 8000, 2048);
  wav.resize(wav.size() + 2048, 0);
  const struct {
    QString path;
    std::int32_t frames;
  } cases[] = {{Write("a.zen", legacy::MakeZen(z)), 128},
               {Write("a.dor", legacy::MakeDor(d)), 1024},
               {Write("a.wav", wav), 1024},
               {WriteKlv("a.klv"), 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    PathFileData = c.path;
    EXPECT_TRUE(OpenFile());
    EXPECT_EQ(SignalDataN, c.frames);
    EXPECT_EQ(RecordFilePath, c.path);
  }
}

// ---- Save and Export ------------------------------------------------------------

TEST_F(FilesTest, SaveWritesAKlvFileAndMarksTheDataSaved) {
  DataSave = false;
  ModeRec = 1;
  PathFileData = Path("old.klv");
  // The answer has no ending, so the .klv of the expected file name has to be added by Save.
  dialogs::Script::PushText(Path("saved"));
  mnuFileSave_Click();
  const QString saved = Path("saved.klv");
  ASSERT_TRUE(QFileInfo::exists(saved));
  // A header of 23,100 bytes is followed by 4,096 frames of three channels with two bytes each,
  // 24,576 bytes, so the file has 47,676 in all.
  EXPECT_EQ(QFileInfo(saved).size(), 23100 + 4096 * 3 * 2);
  EXPECT_EQ(PathFileData, saved);
  EXPECT_EQ(RecordFilePath, saved);
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(Recent(1), saved);
  EXPECT_EQ(InitDirOpen, saved);
  EXPECT_EQ(GetSetting("Config", "InitDirOpen"), saved);
  const auto& shown = dialogs::Script::ShownDialogs();
  // A single dialog means that a name not yet taken is saved without a question about replacing.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, dialogs::Kind::SaveFile);
  EXPECT_EQ(shown[0].title, "Сохранение");
  // What was saved opens again.
  PathFileData = saved;
  EXPECT_TRUE(OpenFile());
}

TEST_F(FilesTest, SaveNeverOverwritesTheSourceOfAnImport) {
  legacy::ZenSpec z;
  legacy::ZenBlock blk;
  blk.samples.assign(100, 7);
  z.blocks.push_back(blk);
  const QString zen = Write("legacy.zen", legacy::MakeZen(z));
  PathFileData = zen;
  ASSERT_TRUE(OpenFile());
  // The bytes are kept from before the save, to show that the source of the import is the same
  // afterwards.
  const QByteArray original = ReadAll(zen);
  // The dialog offers the name with .klv; even the source's own name gets it.
  dialogs::Script::PushText(zen);
  mnuFileSave_Click();
  EXPECT_EQ(dialogs::Script::ShownDialogs().front().defaultText, Path("legacy.klv"));
  EXPECT_EQ(ReadAll(zen), original);
  EXPECT_TRUE(QFileInfo::exists(zen + ".klv"));
  EXPECT_EQ(PathFileData, zen + ".klv");
}

TEST_F(FilesTest, SaveOntoAnExistingFileAsksAndCancelGoesBackToTheDialog) {
  ModeRec = 2;
  const QString existing = Write("exists.klv", {1, 2, 3});
  // The answers are used up in the order pushed: the name, Cancel to the question about replacing,
  // the name again, then OK. Cancel therefore leads back to the file dialog and does not end the
  // save, which gives four dialogs in all.
  dialogs::Script::PushText(existing);
  dialogs::Script::Push(vbCancel);
  dialogs::Script::PushText(existing);
  dialogs::Script::Push(vbOK);
  mnuFileSave_Click();
  const auto& shown = dialogs::Script::ShownDialogs();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1].text, "Файл с таким именем уже существует. Заменить?");
  EXPECT_EQ(shown[1].title, "Сохранение");
  EXPECT_EQ(shown[1].buttons(), vbOKCancel);
  EXPECT_EQ(shown[2].kind, dialogs::Kind::SaveFile);
  // The three bytes written at the start have given way to a complete file, so the second answer
  // did replace it.
  EXPECT_EQ(QFileInfo(existing).size(), 23100 + 4096 * 3 * 2);
  EXPECT_TRUE(DataSave);
}

TEST_F(FilesTest, AFailedOrRefusedSaveKeepsDataSaveFalseAndThePath) {
  ModeRec = 1;
  PathFileData = Path("record.klv");
  // Each case spoils one precondition of a save and names the file to write together with a
  // fragment of the expected message. The first fails because the target's folder does not exist,
  // the others because of the record's own values.
  const struct {
    const char* name;
    std::function<void()> setup;
    QString target;
    const char* text;
  } cases[] = {
      {"no folder", [] {}, Path("missing/x.klv"), "Не удалось сохранить файл"},
      {"no channel on",
       [] {
         for (int c = 1; c <= 32; ++c) ChannelOn(c) = 0;
       },
       Path("none.klv"), "нет включенных каналов"},
      {"no frames", [] { SignalDataN = 0; }, Path("empty.klv"), "длина записи"},
      {"no rate", [] { FreqDesc = 0; }, Path("rate.klv"), "частота"},
      {"negative FFT block", [] { BlockSizeFFT = -4096; }, Path("fft.klv"), "БПФ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Refilling the record undoes the damage of the case before. Otherwise the channels switched
    // off in the second case would still be off in the third, and the wrong refusal would be
    // reported.
    FillRecognisableRecord();
    PathFileData = Path("record.klv");
    c.setup();
    DataSave = false;
    dialogs::Script::ClearShown();
    dialogs::Script::PushText(c.target);
    mnuFileSave_Click();
    EXPECT_FALSE(DataSave);
    EXPECT_EQ(PathFileData, Path("record.klv"));
    // A refusal must not leave an empty or partial file behind under the chosen name.
    EXPECT_FALSE(QFileInfo::exists(c.target));
    EXPECT_TRUE(LastText().contains(QString::fromUtf8(c.text))) << LastText().toStdString();
    EXPECT_EQ(dialogs::Script::ShownDialogs().back().icon(), vbCritical);
  }
}

// The samples of a continuous recording (ModeRec 0) stay in their file, so Save writes the changed
// header in place. The file's length and each byte from 23,100 on must stay as they were, and no
// dialog is shown.
TEST_F(FilesTest, SaveOfAContinuousRecordingRewritesOnlyItsHeader) {
  fx::Values x = fx::Distinct(20);
  x.num["ModeRec"] = {0};
  x.num["SignalDuration"] = {0};  // a file as long as its header says
  auto b = fx::Header(20, x);
  fx::AppendInterleaved(b, {1, 2, 5}, 5000);
  const QString path = Write("cont.klv", b);
  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  ASSERT_EQ(ModeRec, 0);
  // The new name exists only in memory here. Reading it back after the second open proves that the
  // header reached the disk.
  Station = "Новая станция";
  mnuFileSave_Click();
  const QByteArray after = ReadAll(path);
  ASSERT_EQ(after.size(), static_cast<qsizetype>(b.size()));
  EXPECT_EQ(after.mid(23100), QByteArray(reinterpret_cast<const char*>(b.data()) + 23100,
                                         static_cast<qsizetype>(b.size()) - 23100));
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  PathFileData = path;
  ASSERT_TRUE(OpenFile());
  EXPECT_EQ(Station, "Новая станция");
}

TEST_F(FilesTest, TheHeaderOfARecordingIsNeverWrittenIntoAnotherKindOfFile) {
  const QString wav = Write("sound.wav", [] {
    auto w = kelvora::wave::MakeHeader(1, 8000, 200);
    w.resize(w.size() + 200, 9);
    return w;
  }());
  const QByteArray before = ReadAll(wav);
  // WriteFileHeader is given only a path, so the header is built from the record first.
  BuildFileHeader();
  EXPECT_FALSE(WriteFileHeader(wav));
  EXPECT_EQ(ReadAll(wav), before);
  EXPECT_TRUE(LastText().contains("не является файлом данных Kelvora"));
  // A new file and a data file of the program take it.
  EXPECT_TRUE(WriteFileHeader(Path("new.klv")));
  EXPECT_EQ(QFileInfo(Path("new.klv")).size(), 23100);
  EXPECT_TRUE(WriteFileHeader(Path("new.klv")));
  // Save of a continuous record whose path names a foreign file: refused.
  ModeRec = 0;
  // Both paths point at the sound file, so Save of a continuous record has no other file to turn
  // to and must refuse.
  RecordFilePath = wav;
  PathFileData = wav;
  mnuFileSave_Click();
  EXPECT_EQ(ReadAll(wav), before);
}

TEST_F(FilesTest, ExportWritesAWaveFileAndKeepsTheRecordsPath) {
  PathFileData = WriteKlv("rec.klv");
  ASSERT_TRUE(OpenFile());
  const QByteArray klv = ReadAll(PathFileData);
  DataSave = false;
  // The dialog offers rec.wav; a .klv name is not overwritten with sound.
  dialogs::Script::PushText(Path("rec.klv"));
  dialogs::Script::Push(vbOK);
  mnuFileExport_Click();
  EXPECT_EQ(dialogs::Script::ShownDialogs().front().defaultText, Path("rec.wav"));
  EXPECT_EQ(dialogs::Script::ShownDialogs().front().title, "Экспорт");
  EXPECT_EQ(ReadAll(Path("rec.klv")), klv);
  const QByteArray sound = ReadAll(Path("rec.klv.wav"));
  // 44 bytes is the size of a plain PCM wave header, the least a valid result can have.
  ASSERT_GE(sound.size(), 44);
  EXPECT_EQ(sound.left(4), "RIFF");
  // Export is not a save: the record still belongs to its klv file, still counts as unsaved, and
  // the sound file does not enter the recent list.
  EXPECT_EQ(PathFileData, Path("rec.klv"));
  EXPECT_FALSE(DataSave);
  EXPECT_EQ(Recent(1), Path("rec.klv"));
}

// ---- Copy ------------------------------------------------------------------------

TEST_F(FilesTest, CopyPutsTheActiveViewsPictureWithTheStampOnTheClipboard) {
  QObject owner;
  // The hook stands in for the spectrum view. It sizes the canvas of the shared copy window and
  // paints the lower half red, leaving the top free for the stamp.
  RegisterViewHook(ViewHook::SpectrCopyPicture, &owner, [](int) {
    frmCopy* c = frmCopy::Instance();
    c->SetCanvasSize(400, 120);
    QPainter p(&c->pctCopy->Buffer());
    p.fillRect(QRect(0, 60, 400, 60), Qt::red);
  });
  // The tag of the active window selects which view's hook draws the picture.
  host.tag = "ViewSpectr";
  mnuFileCopy_Click();
  EXPECT_FALSE(frmCopy::IsLoaded());
  const QImage copy = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copy.size(), QSize(400, 120));
  // A point in the lower half shows that the view's drawing itself reached the clipboard.
  EXPECT_EQ(QColor(copy.pixel(10, 100)), QColor(Qt::red));
  int dark = 0;  // the stamp at the top right
  // Counts the dark pixels in the top right area of 150 by 20. More than 20 of them mean that text
  // was drawn there, without tying the test to a font.
  for (int y = 0; y < 20; ++y)
    for (int x = 250; x < 400; ++x) dark += qGray(copy.pixel(x, y)) < 128 ? 1 : 0;
  EXPECT_GT(dark, 20);

  // A window without one of the views' tags: the stamp alone.
  host.tag = "ViewParameters";
  mnuFileCopy_Click();
  const QImage stamp = QGuiApplication::clipboard()->image();
  // The red picture was 120 high. A height under 40 shows that neither the hook's drawing nor the
  // earlier canvas size was carried over.
  EXPECT_LT(stamp.height(), 40);
  EXPECT_GT(stamp.width(), 40);
  EXPECT_FALSE(frmCopy::IsLoaded());
}

// ---- File properties -------------------------------------------------------------

TEST_F(FilesTest, PropertiesNeedAFile) {
  PathFileData.clear();
  mnuFileProperty_Click();
  EXPECT_EQ(LastText(), "Нет открытого файла!");
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().title, "Свойства");
  // The message takes the place of the window, which must not be loaded behind it.
  EXPECT_FALSE(ViewFilePropertyLoaded);
}

// ---- Recent files -----------------------------------------------------------------

TEST_F(FilesTest, RecentListMovesAFoundPathUpAndDropsTheNinth) {
  // The list starts full, with /p1 to /p9. Moving /p5 to the top shifts only the four entries that
  // stood above it, and /p6 to /p9 keep their places. A path not yet listed shifts all of them, so
  // /p9 falls off.
  for (int i = 1; i <= 9; ++i) SaveSetting("Recent", QString::number(i), QStringLiteral("/p%1.klv").arg(i));
  PathFileData = "/p5.klv";
  AddNewRecentFile();
  const char* moved[] = {"/p5.klv", "/p1.klv", "/p2.klv", "/p3.klv", "/p4.klv",
                         "/p6.klv", "/p7.klv", "/p8.klv", "/p9.klv"};
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(Recent(i), moved[i - 1]) << i;
  PathFileData = "/new.klv";
  AddNewRecentFile();
  EXPECT_EQ(Recent(1), "/new.klv");
  EXPECT_EQ(Recent(2), "/p5.klv");
  EXPECT_EQ(Recent(9), "/p8.klv");
  // Other capitals: another entry.
  PathFileData = "/NEW.klv";
  // Paths are compared with their capitals, so this one is added as new and does not replace the
  // entry that differs only in case.
  AddNewRecentFile();
  EXPECT_EQ(Recent(1), "/NEW.klv");
  EXPECT_EQ(Recent(2), "/new.klv");
}

// All nine keys have to exist after the first entry, although only one of them has a path to hold.
TEST_F(FilesTest, TheFirstEntryCreatesAllNineValues) {
  PathFileData = "/only.klv";
  AddNewRecentFile();
  const QMap<QString, QString> all = AllSettings();
  for (int i = 1; i <= 9; ++i) EXPECT_TRUE(all.contains(QStringLiteral("Recent/%1").arg(i))) << i;
}

TEST_F(FilesTest, RecentItemsShowTheirEntriesWithAccessKeys) {
  const QString p60 = "/" + QString(49, u'a') + "/file.klv0";  // 60 characters
  ASSERT_EQ(p60.size(), 60);
  // A long path is shortened to its first 10 and last 36 characters around " ... ", so the 60
  // characters become 51. The path of 50 characters below is shown whole.
  EXPECT_EQ(RecentFileCaption(1, p60), "&1 " + p60.left(10) + " ... " + p60.right(36));
  const QString p50 = QString(46, u'b') + ".klv";
  EXPECT_EQ(RecentFileCaption(9, p50), "&9 " + p50);
  // Qt takes a single & in a menu text as the mark of an access key, so one that belongs to the
  // path is doubled.
  EXPECT_EQ(RecentFileCaption(2, "/a&b.klv"), "&2 /a&&b.klv");

  // Entry 2 is left out on purpose: its item is hidden, while item 3 keeps its own number and
  // access key and does not move up.
  SaveSetting("Recent", "1", "/one.klv");
  SaveSetting("Recent", "3", "/three.klv");
  ReadRecentFile();
  EXPECT_TRUE(Action(mnuFileRecentFile, 1)->isVisible());
  EXPECT_FALSE(Action(mnuFileRecentFile, 2)->isVisible());
  EXPECT_TRUE(Action(mnuFileRecentFile, 3)->isVisible());
  EXPECT_EQ(Action(mnuFileRecentFile, 3)->text(), "&3 /three.klv");
  EXPECT_TRUE(Action(mnuFileLineRecent)->isVisible());
  // With the whole group gone no item is left to show, and the separator line above them must
  // disappear too.
  DeleteSetting("Recent");
  ReadRecentFile();
  EXPECT_FALSE(Action(mnuFileLineRecent)->isVisible());
  EXPECT_FALSE(Action(mnuFileRecentFile, 1)->isVisible());
}

TEST_F(FilesTest, AMissingRecentFileIsReportedAndStaysOnTheList) {
  // The hidden file does exist, but a name starting with a dot is treated like a missing one and
  // gets the same message.
  const QString hidden = WriteKlv(".hidden.klv");
  SaveSetting("Recent", "1", Path("gone.klv"));
  SaveSetting("Recent", "2", hidden);
  SaveSetting("Recent", "3", WriteKlv("here.klv"));
  for (int i : {1, 2}) {
    dialogs::Script::ClearShown();
    mnuFileRecentFile_Click(i);
    EXPECT_EQ(LastText(), "Файл по указанному Вами пути отсутствует.");
    EXPECT_EQ(dialogs::Script::ShownDialogs().back().title, "Открытие");
    EXPECT_EQ(dialogs::Script::ShownDialogs().back().icon(), vbCritical);
  }
  EXPECT_EQ(Recent(1), Path("gone.klv"));
  // The two failed clicks did not change the order, so the third entry is still in its place.
  // Opening it moves it to the top.
  mnuFileRecentFile_Click(3);
  EXPECT_EQ(PathFileData, Path("here.klv"));
  EXPECT_EQ(Recent(1), Path("here.klv"));
}

// The question comes before anything is read: with the answer No the record must be the same as
// before the click.
TEST_F(FilesTest, UnsavedDataAreAskedAboutBeforeARecentFileReplacesThem) {
  SaveSetting("Recent", "1", WriteKlv("here.klv"));
  DataSave = false;
  ModeRec = 1;
  const RecordSnapshot before = RecordSnapshot::Take(64);
  dialogs::Script::Push(vbNo);
  mnuFileRecentFile_Click(1);
  EXPECT_EQ(LastText(), "Данные не сохранены, продолжить?");
  EXPECT_TRUE(before == RecordSnapshot::Take(64));
}

// ---- Handed-over file -------------------------------------------------------------

QString LogText() {
  QFile log(LogFilePath());
  return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

TEST_F(FilesTest, AHandedOverFileOpensWhileIdleAndClosesTheProperties) {
  // ReportActive counts as busy and would make the tick hold the path back. The tests that expect
  // an open clear it first and set it again at the end.
  ReportActive = false;
  const QString path = WriteKlv("handed.klv");
  // The properties window needs a file path to open, so one is set for Show and cleared
  // afterwards. The path found after the tick can then only come from the hand-over.
  PathFileData = path;
  frmViewFileProperty::Show();
  ASSERT_TRUE(ViewFilePropertyLoaded);
  PathFileData.clear();
  SaveSetting("Config", "PathFileToOpen", path);
  TimerFileOpen_Timer();
  EXPECT_FALSE(ViewFilePropertyLoaded);
  EXPECT_EQ(PathFileData, path);
  EXPECT_EQ(RecordFilePath, path);
  // The default "x" tells a value that is present but empty from a key that is gone: the tick must
  // leave an empty value.
  EXPECT_EQ(GetSetting("Config", "PathFileToOpen", "x"), "");
  ReportActive = true;
}

// While the program is busy the handed-over path waits (out of the store,
// where a later hand-over would write over it) and opens at the first tick
// after; during a measurement too (it opens after the stop, nothing
// dropped).
TEST_F(FilesTest, AHandedOverPathWaitsWhileTheProgramIsBusy) {
  const QString path = WriteKlv("handed.klv");
  QDialog modal;
  const struct {
    const char* name;
    std::function<void()> on, off;
    bool kept;
  } cases[] = {
      {"acquisition", [] { SetChecked(mnuFileRecord, true); }, [] { SetChecked(mnuFileRecord, false); },
       true},
      {"a stop asked for", [] { RecordingActive = 1; }, [] { RecordingActive = 0; }, true},
      {"report", [] { ReportActive = true; }, [] { ReportActive = false; }, true},
      {"notice", [] { frmWarning::Load(); }, [] { frmWarning::Unload(); }, true},
      {"wait window", [] { frmWait::Load(); }, [] { frmWait::Unload(); }, true},
      {"modal dialog",
       [&modal] {
         modal.setModal(true);
         modal.show();
       },
       [&modal] { modal.hide(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before each state is entered, so that the state under test is the only reason to
    // wait. The report case sets it again itself.
    ReportActive = false;
    c.on();
    SaveSetting("Config", "PathFileToOpen", path);
    PathFileData.clear();
    RecordFilePath.clear();
    // A fresh log keeps lines of earlier cases out of the check below.
    QFile::remove(LogFilePath());
    // The first tick moves the path from the store into the queue without opening it. The second,
    // after the state has ended, opens it from there, as the store is already empty by then.
    TimerFileOpen_Timer();
    EXPECT_TRUE(PathFileData.isEmpty());
    EXPECT_EQ(GetSetting("Config", "PathFileToOpen", "x"), "");
    EXPECT_EQ(LogText().contains("Handed-over file ignored (a measurement under way): " + path), !c.kept);
    c.off();
    TimerFileOpen_Timer();
    EXPECT_EQ(RecordFilePath, c.kept ? path : QString());
    EXPECT_EQ(GetSetting("Config", "PathFileToOpen", "x"), "");
  }
  ReportActive = true;
}

// A tick inside a sequence that turns the event loop (a stop waiting for
// the library, a block read) opens nothing; the next one opens the file.
TEST_F(FilesTest, AHandedOverPathWaitsForASequenceThatTurnsTheEventLoop) {
  ReportActive = false;
  const QString path = WriteKlv("handed.klv");
  SaveSetting("Config", "PathFileToOpen", path);
  PathFileData.clear();
  bool ticked = false;
  // The tick is queued as an event, so it runs from within the loop that TurnEventLoopUntilWithin
  // turns. To the timer's code this looks like a tick in the middle of a waiting sequence.
  QTimer::singleShot(0, [&ticked] {
    TimerFileOpen_Timer();
    ticked = true;
  });
  ASSERT_TRUE(TurnEventLoopUntilWithin([&ticked] { return ticked; }));
  EXPECT_TRUE(PathFileData.isEmpty());
  EXPECT_EQ(GetSetting("Config", "PathFileToOpen", "x"), "");  // taken, waiting in the queue
  // Called directly, with no wait around it, the same function opens the queued file.
  TimerFileOpen_Timer();
  EXPECT_EQ(RecordFilePath, path);
  ReportActive = true;
}

// Paths handed over while a handed-over file is being opened (its open
// turns the event loop, as a long continuous file's block read does) wait
// behind it and open after it, in the order they came.
TEST_F(FilesTest, PathsHandedOverDuringAHandedOverOpenOpenAfterIt) {
  ReportActive = false;
  const QString first = WriteKlv("first.klv");
  const QString second = WriteKlv("second.klv");
  const QString third = WriteKlv("third.klv");
  // Collects the record's path each time the table is redrawn. Repeats in a row are dropped, so a
  // second redraw within one open does not count as another open.
  QStringList opened;
  QObject owner;
  ViewTableLoaded = true;  // a view the refresh step of every open redraws
  RegisterViewHook(ViewHook::TableBuildData, &owner, [&](int) {
    if (opened.isEmpty() || opened.back() != RecordFilePath) opened << RecordFilePath;
    // Only the first redraw of the first file hands the others over. Without this condition the
    // redraws for the second and third file would hand them over again.
    if (RecordFilePath != first || opened.size() != 1) return;
    // Two more copies of the program hand a file over, back to back, while
    // the once-a-second tick comes round inside the open's event loop.
    for (const QString& path : {second, third}) {
      // HandOverFile returns the path it was given when it accepts it. The nested tick then
      // empties the store before the next path comes, so the third does not write over the second.
      ASSERT_EQ(HandOverFile(path), path);
      bool ticked = false;
      QTimer::singleShot(0, [&ticked] {
        TimerFileOpen_Timer();
        ticked = true;
      });
      ASSERT_TRUE(TurnEventLoopUntilWithin([&ticked] { return ticked; }));
    }
  });
  ASSERT_EQ(HandOverFile(first), first);
  // This single tick has to open all three files: the nested ticks only queue their paths, and the
  // outer one works through the queue once its own open is done.
  TimerFileOpen_Timer();
  // The hook refers to local variables of this test, so it is removed while they still exist.
  UnregisterViewHooksOf(&owner);
  ViewTableLoaded = false;
  EXPECT_EQ(opened, (QStringList{first, second, third}));
  EXPECT_EQ(RecordFilePath, third);
  EXPECT_EQ(GetSetting("Config", "PathFileToOpen", "x"), "");
  ReportActive = true;
}

// When the program ends, a path still waiting (in the queue while the
// program was busy, or handed over and not taken yet) is dropped with its
// line in the log; none of them opens later.
TEST_F(FilesTest, PathsStillWaitingAtTheEndAreDroppedWithALogLine) {
  // The two files cover both places where a path can wait: one is taken into the queue by a tick
  // while busy, the other is still in the store when the program ends.
  const QString queued = WriteKlv("queued.klv");
  const QString stored = WriteKlv("stored.klv");
  ReportActive = true;  // busy: a tick only takes the path into the queue
  SaveSetting("Config", "PathFileToOpen", queued);
  TimerFileOpen_Timer();
  ASSERT_EQ(GetSetting("Config", "PathFileToOpen", "x"), "");
  SaveSetting("Config", "PathFileToOpen", stored);
  QFile::remove(LogFilePath());
  DropHandedOverPaths();
  for (const QString& p : {queued, stored})
    EXPECT_TRUE(LogText().contains("Handed-over file ignored (the program closed): " + p)) << p.toStdString();
  EXPECT_EQ(GetSetting("Config", "PathFileToOpen", "x"), "");
  // The last tick runs in the idle state, so nothing but the dropping can explain that no file
  // opens.
  ReportActive = false;
  PathFileData.clear();
  TimerFileOpen_Timer();
  EXPECT_TRUE(PathFileData.isEmpty());
  ReportActive = true;
}

TEST_F(FilesTest, OnlyAbsoluteExistingDataFilesAreTakenOver) {
  ReportActive = false;
  const QString folder = Path("folder.klv");
  QDir().mkpath(folder);
  // One path for each rule: a relative name, a file that does not exist, a folder whose name ends
  // in klv, and an existing file of a kind that is not data.
  const QString cases[] = {"handed.klv", Path("missing.klv"), folder, Write("notes.txt", {1})};
  // A file of the relative name does exist in the test's folder, and the bare name must be refused
  // all the same.
  WriteKlv("handed.klv");
  for (const QString& p : cases) {
    SCOPED_TRACE(p.toStdString());
    SaveSetting("Config", "PathFileToOpen", p);
    PathFileData.clear();
    TimerFileOpen_Timer();
    EXPECT_TRUE(PathFileData.isEmpty());
    // The check gives the reason for a refusal as text, and an empty text would mean that the path
    // is acceptable.
    EXPECT_FALSE(HandedOverPathProblem(p).isEmpty());
    // A refused path is taken out of the store as well, so the next tick does not meet it again.
    EXPECT_EQ(GetSetting("Config", "PathFileToOpen", "x"), "");
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLocal8Bit(log.readAll()).contains("Handed-over file ignored"));
  }
  ReportActive = true;
}

}  // namespace
