// The file list panel and the file properties window: folder and pattern,
// the double click, the stored place, the menu item, and the texts of the
// properties; a screenshot of each.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <utility>

#include "core/modRefresh.h"
#include "core/modViewHooks.h"
#include "datafiles/frmViewFileProperty.h"
#include "datafiles/frmViewFiles.h"
#include "datafiles/modFileCommands.h"
#include "files_fixture.h"
#include "model/twips.h"
#include "support/DrawingKit.h"

namespace {

using filestest::FilesTest;

class FileWindows : public FilesTest {
 protected:
  void TearDown() override {
    frmViewFiles::Unload();
    frmViewFileProperty::Unload();
    QCoreApplication::processEvents();
  }
};

TEST_F(FileWindows, PatternFollowsTheKindOfTheLastFile) {
  const struct {
    const char* init;
    const char* pattern;
  } cases[] = {{"/d/a.dor", "*.dor"},
               {"/d/a.ZEN ", "*.zen"},
               {"/d/a.klv", "*.klv"},
               {"/d/a.wav", "*.klv"},
               {"/d/", "*.klv"}};
  for (const auto& c : cases) EXPECT_EQ(frmViewFiles::PatternFor(c.init), c.pattern) << c.init;
}

TEST_F(FileWindows, RootFolderJoinsWithoutASecondSeparator) {
  EXPECT_EQ(frmViewFiles::JoinFolder("/", "a.klv"), "/a.klv");
  EXPECT_EQ(frmViewFiles::JoinFolder("/data", "a.klv"), "/data/a.klv");
}

TEST_F(FileWindows, StoredPlaceIsTakenOnlyWhenItFits) {
  const double w = 19200, h = 10800;  // a 1280 x 720 screen in twips
  const struct {
    double l, t, width, height;
    bool fits;
  } cases[] = {{100, 100, 3000, 4000, true},   {-1, -1, -1, -1, false},      {100, 100, 870, 4000, false},
               {100, 100, 871, 406, true},     {100, 100, 3000, 405, false}, {17000, 100, 3000, 4000, false},
               {100, 7000, 3000, 3800, false}, {-15, 100, 3000, 4000, false}};
  for (const auto& c : cases)
    EXPECT_EQ(frmViewFiles::StoredPlaceFits(c.l, c.t, c.width, c.height, w, h), c.fits)
        << c.l << " " << c.t << " " << c.width << " " << c.height;
}

TEST_F(FileWindows, ListShowsTheFolderOfTheLastFileAndOpensADoubleClickedOne) {
  const QString a = WriteKlv("a.klv");
  WriteKlv("b.KLV");
  Write("c.zen", {1});
  Write("d.txt", {1});
  InitDirOpen = a;
  frmViewFiles* w = frmViewFiles::Show();
  EXPECT_TRUE(ViewFilesLoaded);
  EXPECT_EQ(w->Folder(), dir.path());
  EXPECT_EQ(w->Pattern(), "*.klv");
  ASSERT_EQ(w->File1->count(), 2);
  EXPECT_EQ(w->File1->item(0)->text(), "a.klv");
  EXPECT_EQ(w->File1->item(1)->text(), "b.KLV");

  // A file of another folder opened meanwhile moves the list; the pattern stays.
  QDir(dir.path()).mkdir("sub");
  const QString other = WriteKlv("sub/e.klv");
  PathFileData = other;
  ASSERT_TRUE(OpenFile());
  EXPECT_EQ(w->Folder(), dir.filePath("sub"));
  EXPECT_EQ(w->File1->count(), 1);

  // A file that no longer exists: only the last character goes, which names
  // no folder, and the list stays.
  InitDirOpen = dir.filePath("sub/gone.klv");
  w->InitialDir();
  EXPECT_EQ(w->Folder(), dir.filePath("sub"));

  // Double click: refused with a box while acquisition runs; over work no
  // file holds, asked first as every open route asks ("Нет", the default,
  // keeps the record); then opened.
  DataSave = false;
  const bool reminder = std::exchange(ReminderFileSave, true);
  ModeRec = 1;
  InitDirOpen = a;
  w->InitialDir();
  w->File1->setCurrentRow(1);
  SetChecked(mnuFileRecord, true);
  PathFileData.clear();
  dialogs::Script::ClearShown();
  w->File1_DblClick();
  EXPECT_TRUE(PathFileData.isEmpty());
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_TRUE(dialogs::Script::ShownDialogs()[0].text.startsWith(QStringLiteral("Идет измерение")));
  SetChecked(mnuFileRecord, false);
  for (const int answer : {vbNo, vbYes}) {
    dialogs::Script::ClearShown();
    dialogs::Script::Push(answer);
    w->File1_DblClick();
    EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
    EXPECT_EQ(PathFileData, answer == vbYes ? dir.filePath("b.KLV") : QString());
  }
  ReminderFileSave = reminder;
}

// A folder in InitDirOpen (the first start, a folder chosen for recording)
// is listed as itself, with or without a separator at its end.
TEST_F(FileWindows, AFolderIsListedAsItself) {
  WriteKlv("a.klv");
  WriteKlv("b.klv");
  QDir(dir.path()).mkdir("sub");
  WriteKlv("sub/c.klv");
  for (const QString& init : {dir.path(), dir.path() + QLatin1Char('/'), dir.filePath("sub")}) {
    InitDirOpen = init;
    frmViewFiles* w = frmViewFiles::Show();
    EXPECT_EQ(w->Folder(), QDir::cleanPath(init)) << init.toStdString();
    EXPECT_EQ(w->Pattern(), "*.klv");
    EXPECT_EQ(w->File1->count(), init.endsWith("sub") ? 1 : 2) << init.toStdString();
    frmViewFiles::Unload();
    QCoreApplication::processEvents();
  }
}

TEST_F(FileWindows, MenuItemShowsAndHidesAndThePlaceIsStored) {
  InitDirOpen = WriteKlv("a.dor");
  mnuFileFiles_Click();
  EXPECT_TRUE(Checked(mnuFileFiles));
  ASSERT_TRUE(ViewFilesLoaded);
  EXPECT_EQ(GetSetting("Config", "ViewFiles"), "True");
  EXPECT_EQ(frmViewFiles::Instance()->Pattern(), "*.dor");
  frmViewFiles::Instance()->move(60, 40);
  frmViewFiles::Instance()->resize(200, 300);
  // Its own close box: the mark goes and the window is not opened again
  // at the next start; the place is stored.
  frmViewFiles::Instance()->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ViewFilesLoaded);
  EXPECT_FALSE(Checked(mnuFileFiles));
  EXPECT_EQ(GetSetting("Config", "ViewFiles"), "False");
  EXPECT_EQ(GetSettingLong("Config", "ViewFilesL", -1), 900);
  EXPECT_EQ(GetSettingLong("Config", "ViewFilesW", -1), 3000);
  EXPECT_EQ(GetSettingLong("Config", "ViewFilesH", -1), 4500);
  // The next click shows the window again where it was, the one after
  // removes the mark and the window.
  mnuFileFiles_Click();
  EXPECT_TRUE(Checked(mnuFileFiles));
  EXPECT_EQ(GetSetting("Config", "ViewFiles"), "True");
  ASSERT_TRUE(ViewFilesLoaded);
  QCoreApplication::processEvents();
  EXPECT_EQ(frmViewFiles::Instance()->size(), QSize(200, 300));
  mnuFileFiles_Click();
  EXPECT_FALSE(Checked(mnuFileFiles));
  EXPECT_EQ(GetSetting("Config", "ViewFiles"), "False");
  EXPECT_FALSE(ViewFilesLoaded);
  mnuFileFiles_Click();
  ASSERT_TRUE(ViewFilesLoaded);
  mnuFileFiles_Click();
  EXPECT_FALSE(ViewFilesLoaded);
}

TEST_F(FileWindows, FileListScreenshot) {
  drawing::UsePinnedFont();
  for (const char* n :
       {"ВГП_2024-03-01.klv", "НГП_2024-03-01.klv", "Турбина_пуск.klv", "Турбина_останов.klv"})
    WriteKlv(QString::fromUtf8(n));
  InitDirOpen = Path(QString::fromUtf8("Турбина_пуск.klv"));
  frmViewFiles* w = frmViewFiles::Show();
  w->File1->setCurrentRow(2);
  QCoreApplication::processEvents();
  drawing::SaveScreenshot(w, "frmViewFiles");
}

TEST_F(FileWindows, PropertiesTexts) {
  EXPECT_EQ(frmViewFileProperty::SizeText(1234567), "1 234 567 байт");
  EXPECT_EQ(frmViewFileProperty::SizeText(567), "567 байт");
  EXPECT_EQ(frmViewFileProperty::SizeText(4294967296), "4 294 967 296 байт");
  EXPECT_EQ(frmViewFileProperty::SizeText(0), "0 байт");
  EXPECT_EQ(frmViewFileProperty::ModeRecText(0), "Непрерывный");
  EXPECT_EQ(frmViewFileProperty::ModeRecText(1), "Циклический");
  EXPECT_EQ(frmViewFileProperty::ModeRecText(2), "Привязанный");
  frmViewFileProperty::KindTexts t;
  ASSERT_TRUE(frmViewFileProperty::TextsOfKind("dor", t));
  EXPECT_EQ(t.type, "Файл данных ДОРВИ-8");
  EXPECT_EQ(t.system, "ДОРВИ-8 (Дорожный осциллограф роторных вибраций)");
  EXPECT_EQ(t.application, "dorv");
  ASSERT_TRUE(frmViewFileProperty::TextsOfKind("wav", t));
  EXPECT_EQ(t.type, "RIFF WAVE файл");
  EXPECT_EQ(t.system, "-");
  EXPECT_EQ(t.application, "WaveLab");
  ASSERT_TRUE(frmViewFileProperty::TextsOfKind("zen", t));
  EXPECT_EQ(t.system, "ЗЕНТ-16 (Звеньевой регистратор сигналов)");
  EXPECT_FALSE(frmViewFileProperty::TextsOfKind("txt", t));
}

TEST_F(FileWindows, PropertiesOfADataFileFollowTheRefreshStep) {
  fx::Values x;
  PathFileData = WriteKlv("record.klv", [](fx::Values& v) {
    v.num["VersionRevision"] = {673};
    v.num["ModeRec"] = {1};
    v.text["E140SN"] = {"12345678"};
  });
  ASSERT_TRUE(OpenFile());
  mnuFileProperty_Click();
  frmViewFileProperty* w = frmViewFileProperty::Instance();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->txtFileType->text(), "Файл данных Kelvora");
  EXPECT_EQ(w->txtSystem->text(), "ТВР-12 (Турбинный виброрегистратор гидроагрегата)");
  EXPECT_EQ(w->txtApplication->text(), "Kelvora");
  EXPECT_EQ(w->IconKind(), "klv");
  EXPECT_EQ(w->txtFileName->text(), "record.klv");
  EXPECT_EQ(w->txtFileDir->text(), dir.path() + "/");
  EXPECT_EQ(w->txtVersion->text(), "1.20.673");
  EXPECT_EQ(w->txtFileSize->text(), frmViewFileProperty::SizeText(QFileInfo(PathFileData).size()));
  EXPECT_EQ(w->txtE140sn->text(), "12345678");
  EXPECT_EQ(w->txtSolidFile->text(), "Циклический");
  const auto* frames = w->findChild<QLineEdit*>(QStringLiteral("txtRecordFrames"));
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->text(), "64");  // the 64 frames the record holds
  // A file of an unknown kind keeps the kind's boxes; the size of a file that
  // is gone reads "-".
  PathFileData = Path("missing.txt");
  AccountAllAndRefresh(1);
  EXPECT_EQ(w->txtFileType->text(), "Файл данных Kelvora");
  EXPECT_EQ(w->txtFileName->text(), "missing.txt");
  EXPECT_EQ(w->txtFileSize->text(), "-");
  // A record that no file holds (a new measurement) shows nothing of a file.
  ForgetRecordFile();
  AccountAllAndRefresh(1);
  for (const QLineEdit* e :
       std::initializer_list<const QLineEdit*>{w->txtFileType, w->txtSystem, w->txtApplication, w->txtVersion,
                                               w->txtFileSize, w->txtDateEdit, frames})
    EXPECT_EQ(e->text(), "-") << e->objectName().toStdString();
  EXPECT_TRUE(w->txtFileName->text().isEmpty());
  EXPECT_TRUE(w->txtFileDir->text().isEmpty());
  w->cmdClose->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ViewFilePropertyLoaded);
}

// A WAVE file read after a record of ours: the version, the module's serial
// number and the recording mode are not the file's and read as absent; its
// kind reads as an imported record.
TEST_F(FileWindows, PropertiesOfAWaveFileShowWhatItHasNot) {
  PathFileData = WriteKlv("record.klv", [](fx::Values& v) {
    v.num["VersionRevision"] = {673};
    v.num["ModeRec"] = {0};
    v.text["E140SN"] = {"12345678"};
  });
  ASSERT_TRUE(OpenFile());
  mnuFileProperty_Click();
  frmViewFileProperty* w = frmViewFileProperty::Instance();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->txtSolidFile->text(), "Непрерывный");
  // RIFF WAVE, PCM, one channel of 16 bits at 8000 Hz, 1024 frames.
  std::vector<std::uint8_t> b;
  auto text = [&](const char* id) { b.insert(b.end(), id, id + 4); };
  text("RIFF");
  fx::PutLE(b, 36 + 2048, 4);
  text("WAVE");
  text("fmt ");
  for (const auto& [value, size] : std::initializer_list<std::pair<std::uint32_t, int>>{
           {16, 4}, {1, 2}, {1, 2}, {8000, 4}, {16000, 4}, {2, 2}, {16, 2}})
    fx::PutLE(b, value, size);
  text("data");
  fx::PutLE(b, 2048, 4);
  b.resize(b.size() + 2048, 0);
  PathFileData = Write("sound.wav", b);
  ASSERT_TRUE(OpenFile()) << LastText().toStdString();
  AccountAllAndRefresh(1);
  EXPECT_EQ(w->txtFileType->text(), "RIFF WAVE файл");
  EXPECT_EQ(w->IconKind(), "wav");
  EXPECT_EQ(w->txtFileName->text(), "sound.wav");
  EXPECT_EQ(w->txtFileSize->text(), "2 092 байт");
  EXPECT_EQ(w->txtVersion->text(), "-");
  EXPECT_EQ(w->txtE140sn->text(), "-");
  EXPECT_EQ(w->txtSolidFile->text(), "Импортированный");
  EXPECT_EQ(w->txtRecordFrames->text(), "1 024");
  drawing::UsePinnedFont();
  drawing::SaveScreenshot(w, "frmViewFileProperty-wav");
}

TEST_F(FileWindows, PropertiesScreenshot) {
  drawing::UsePinnedFont();
  PathFileData = WriteKlv(QString::fromUtf8("ВГП_2024-03-01.klv"), [](fx::Values& v) {
    v.num["VersionRevision"] = {673};
    v.num["ModeRec"] = {1};
    v.text["E140SN"] = {"3T402519"};
    v.num["RecordDateTime"] = {45352.4375};
  });
  ASSERT_TRUE(OpenFile());
  frmViewFileProperty* w = frmViewFileProperty::Show();
  QCoreApplication::processEvents();
  drawing::SaveScreenshot(w, "frmViewFileProperty");
}

}  // namespace
