// The main status bar: texts and hiding rules, the path panel, clicks that
// open the editors; and a picture of the whole main window.
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include "core/KeyedStatusBar.h"
#include "core/RecordHold.h"
#include "main_fixture.h"
#include "mainwindow/modLaunchers.h"
#include "support/DrawingKit.h"

namespace {

class MainStatusBar : public mainfixture::MainWindowTest {
 protected:
  KeyedStatusBar* bar() { return main->StatusBar; }
  QString Text(const char* key) { return bar()->Text(QString::fromLatin1(key)); }
  bool Shown(const char* key) { return bar()->PanelVisible(QString::fromLatin1(key)); }
};

}  // namespace

TEST_F(MainStatusBar, TwelvePanelsInOrder) {
  const QStringList keys = {"DateTime",  "Station", "Agregat",    "Mode",      "Type",     "Place",
                            "Direction", "Volume",  "SensorName", "FreqRotor", "FileData", "Start"};
  ASSERT_EQ(bar()->Count(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bar()->Key(i), keys[i]);
  EXPECT_EQ(bar()->ToolTip("Direction"), "Направление расположения");
  EXPECT_EQ(bar()->ToolTip("FreqRotor"), "Частота вращения, об/мин");
  EXPECT_FALSE(Shown("Start"));
}

TEST_F(MainStatusBar, TextsAndHiding) {
  // An empty record: no date, station or unit; the range is always there.
  ChannelType(1) = 1;
  ChannelVolume(1) = 2;
  RefreshStatusBar();
  for (const char* k :
       {"DateTime", "Station", "Agregat", "Mode", "Place", "Direction", "SensorName", "FileData"})
    EXPECT_FALSE(Shown(k)) << k;
  EXPECT_TRUE(Shown("Volume"));
  EXPECT_EQ(Text("Volume"), "±0.625В ");
  EXPECT_EQ(Text("Type"), "Виброперемещение ");

  RecordDateTime = 45000.5;  // 15.03.2023 12:00:00
  Station = "Саяно-Шушенская ГЭС";
  Agregat = 7;
  Mode = "Холостой ход";
  ChannelPlace(1) = "ВГП";
  ChannelDirect(1) = "+Y";
  ChannelSensorName(1) = "ДВ-1";
  RefreshStatusBar();
  EXPECT_EQ(Text("DateTime"), "15.03.2023 12:00:00 ");
  EXPECT_EQ(Text("Station"), "Саяно-Шушенская ГЭС ");
  EXPECT_EQ(Text("Agregat"), "г/а №7 ");
  EXPECT_EQ(Text("Mode"), "Холостой ход ");
  EXPECT_EQ(Text("Place"), "ВГП ");
  EXPECT_EQ(Text("Direction"), "+Y ");
  EXPECT_EQ(Text("SensorName"), "ДВ-1 ");
  RecordDateTime = 45000;  // midnight: the date alone
  RefreshStatusBar();
  EXPECT_EQ(Text("DateTime"), "15.03.2023 ");

  // Values from a file or the store outside their tables show nothing.
  ChannelType(1) = 40;
  ChannelVolume(1) = 9;
  RefreshStatusBar();
  EXPECT_FALSE(Shown("Type"));
  EXPECT_TRUE(Shown("Volume"));
  EXPECT_EQ(Text("Volume"), " ");
}

TEST_F(MainStatusBar, HiddenBarChangesNothing) {
  Station = "ГЭС-1";
  RefreshStatusBar();
  Trigger(mnuViewStatusBar);  // hide it (the item was unchecked: check it first)
  if (!main->StatusBar->isHidden()) Trigger(mnuViewStatusBar);
  ASSERT_TRUE(main->StatusBar->isHidden());
  Station = "ГЭС-2";
  RefreshStatusBar();
  EXPECT_EQ(Text("Station"), "ГЭС-1 ");
  Trigger(mnuViewStatusBar);
  RefreshStatusBar();
  EXPECT_EQ(Text("Station"), "ГЭС-2 ");
}

TEST_F(MainStatusBar, PathShortenedToThePanel) {
  // 300 pixels = 4500 twips: 50 characters fit. A longer path keeps
  // (50 - 5) / 2 = 22.5, to even 22, characters in front and 23 behind.
  main->StatusBar->Panel("FileData")->setFixedWidth(300);
  PathFileData = "/home/engineer/records/2023/unit7/idle_run_vibration_measurement_0001.klv";
  RefreshStatusBar();
  QCoreApplication::processEvents();
  OutPathFileDataToStatusBar();
  EXPECT_EQ(Text("FileData"), "/home/engineer/records ... on_measurement_0001.klv");
  PathFileData = QString(50, 'a');
  OutPathFileDataToStatusBar();
  EXPECT_EQ(Text("FileData"), QString(50, 'a'));
  // Too narrow for both ends.
  main->StatusBar->Panel("FileData")->setFixedWidth(30);
  QCoreApplication::processEvents();
  OutPathFileDataToStatusBar();
  EXPECT_EQ(Text("FileData"), "-");
  PathFileData.clear();
  OutPathFileDataToStatusBar();
  EXPECT_FALSE(Shown("FileData"));
}

TEST_F(MainStatusBar, PathPanelKeepsItsWidthTheOthersShorten) {
  // A record whose panels need more than a 900 pixel window: the record's
  // panels shorten (their whole texts in their tips), the data file keeps
  // its 3000 twips (its click saves the file) and the whole path in its tip.
  main->resize(900, 700);
  RecordDateTime = 45000.5;
  Station = "Саяно-Шушенская гидроэлектростанция имени П. С. Непорожнего";
  Agregat = 7;
  Mode = "Холостой ход без возбуждения после ремонта";
  ChannelType(1) = 1;
  ChannelPlace(1) = "Верхний генераторный подшипник";
  ChannelDirect(1) = "+Y";
  ChannelSensorName(1) = "Датчик вихретоковый ДВ-1, зав. № 12345";
  PathFileData = "/home/engineer/records/2023/unit7/idle_run_vibration_measurement_0001.klv";
  RefreshStatusBar();
  QCoreApplication::processEvents();
  const QLabel* file = bar()->Panel("FileData");
  EXPECT_GE(file->width(), 200);
  EXPECT_LE(file->geometry().right(), bar()->width());
  EXPECT_TRUE(file->isVisible());
  // The path is shown whole where its row holds it, else shortened with the
  // whole path in its tip.
  if (Text("FileData") == PathFileData)
    EXPECT_EQ(file->toolTip(), QStringLiteral("Файл данных"));
  else
    EXPECT_EQ(file->toolTip().section(u'\n', 0, 1), QStringLiteral("Файл данных\n") + PathFileData);
  int shortened = 0;
  for (const char* key :
       {"DateTime", "Station", "Agregat", "Mode", "Type", "Place", "Direction", "Volume", "SensorName"}) {
    SCOPED_TRACE(key);
    const QLabel* label = bar()->Panel(key);
    EXPECT_LE(label->geometry().right(), bar()->width());
    if (label->text() == Text(key)) {
      EXPECT_GE(label->width(), label->sizeHint().width());
      continue;
    }
    ++shortened;
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(label->toolTip(), bar()->ToolTip(key) + u'\n' + Text(key));
  }
  EXPECT_GT(shortened, 2);
  // A short path is shown whole, and the tip is the panel's own.
  PathFileData = "/data/a.klv";
  OutPathFileDataToStatusBar();
  EXPECT_EQ(Text("FileData"), "/data/a.klv");
  EXPECT_EQ(file->toolTip(), QStringLiteral("Файл данных"));
}

TEST_F(MainStatusBar, ClicksOpenTheEditors) {
  std::vector<std::string> ran;
  OnCommand(mnuSetupObject, [&] { ran.push_back("object " + std::to_string(ObjectFieldToEdit)); });
  ServeSetupChannels([&] { ran.push_back("channels " + std::to_string(ChannelFieldToEdit)); });
  OnCommand(mnuSetupOtmetchick, [&] { ran.push_back("otmetchick"); });
  OnCommand(mnuFileSave, [&] { ran.push_back("save"); });
  ShowEditDateTime = [&] { ran.push_back("date"); };
  RecordDateTime = 45000.25;
  Station = "ГЭС";
  Agregat = 2;
  Mode = "Режим";
  ChannelPlace(1) = "ВГП";
  PathFileData = "/tmp/x.klv";
  ModeRec = 0;  // Save is disabled for a continuous record, and so is the panel's
  RefreshToolbarMainMenu();
  RefreshStatusBar();
  QCoreApplication::processEvents();
  for (const char* key : {"DateTime", "Station", "Agregat", "Mode", "Type", "Place", "Direction", "Volume",
                          "FreqRotor", "FileData"})
    QTest::mouseClick(main->StatusBar->Panel(key), Qt::LeftButton);
  QTest::mouseClick(main->StatusBar->Panel("Station"), Qt::RightButton);  // only the left button
  const std::vector<std::string> expected = {"date",       "object 1",   "object 2",
                                             "object 3",   "channels 1", "channels 2",
                                             "channels 3", "channels 4", "otmetchick"};
  EXPECT_EQ(ran, expected);
  // A record in memory: the panel saves.
  ran.clear();
  ModeRec = 1;
  RefreshToolbarMainMenu();
  QTest::mouseClick(main->StatusBar->Panel("FileData"), Qt::LeftButton);
  EXPECT_EQ(ran, std::vector<std::string>{"save"});
  // While acquisition runs, the date and file panels are disabled.
  ran.clear();
  SetChecked(mnuFileRecord, true);
  RefreshToolbarMainMenu();
  QTest::mouseClick(main->StatusBar->Panel("DateTime"), Qt::LeftButton);
  QTest::mouseClick(main->StatusBar->Panel("FileData"), Qt::LeftButton);
  EXPECT_TRUE(ran.empty());
  ShowEditDateTime = nullptr;
}

TEST_F(MainStatusBar, Screenshot) {
  drawing::UsePinnedFont();
  main->resize(1100, 600);
  for (int i = 1; i <= 8; ++i) ChannelOn(i) = 1;
  ChannelType(1) = 0;
  ChannelType(2) = 0;
  ChannelType(3) = 1;
  ChannelType(4) = 3;
  ChannelType(5) = 4;
  ChannelType(6) = 14;
  ChannelPlace(1) = "ВГП";
  ChannelDirect(1) = "+X";
  ChannelPlace(2) = "ВГП";
  ChannelDirect(2) = "+Y";
  RecordDateTime = 45000.5;
  Station = "Саяно-Шушенская ГЭС";
  Agregat = 7;
  Mode = "Холостой ход";
  PathFileData = "/home/engineer/records/unit7/idle_run_0001.klv";
  for (const CommandId id : {mnuViewToolbarMain, mnuViewToolbarChannels, mnuViewStatusBar})
    SetChecked(id, true);
  mainfixture::ServeEverythingElse();
  RefreshToolbarChannels();
  RefreshToolbarMainMenu();
  RefreshStatusBar();
  QCoreApplication::processEvents();
  OutPathFileDataToStatusBar();
  drawing::SaveScreenshot(main, "frmMain");
  // The View menu and the signal view's pop-up menu as they open.
  for (const auto& [id, name] :
       {std::pair{mnuView, "frmMain_mnuView"}, std::pair{mnuSignal, "frmMain_mnuSignal"}}) {
    QMenu* menu = Action(id)->menu<QMenu*>();
    menu->popup(main->mapToGlobal(QPoint(40, 40)));
    QCoreApplication::processEvents();
    drawing::SaveScreenshot(menu, name);
    menu->hide();
  }
}

// The record's panels (its date and its file) are greyed while anything
// holds the record and come back as the holder lets go, however it ends: a
// report or the stationary mode ending, a measurement whose run is let go
// after the last refresh of the window (an abandoned start), with no
// refresh of the window after.
TEST_F(MainStatusBar, TheRecordsPanelsFollowTheHolder) {
  auto panels = [&] {
    return std::make_pair(bar()->PanelEnabled(QStringLiteral("DateTime")),
                          bar()->PanelEnabled(QStringLiteral("FileData")));
  };
  const auto on = std::make_pair(true, true), off = std::make_pair(false, false);
  ASSERT_EQ(panels(), on);
  for (const RecordHolder who : {RecordHolder::Report, RecordHolder::StationaryMode}) {
    {
      const HoldRecord hold(who, QString());
      ASSERT_TRUE(hold.Taken());
      EXPECT_EQ(panels(), off);
      RefreshToolbarMainMenu();
      EXPECT_EQ(panels(), off);
    }
    EXPECT_EQ(panels(), on);
  }
  // A measurement: the mark, then the run; the mark cleared and the window
  // refreshed while the run still holds; the run let go last.
  SetChecked(mnuFileRecord, true);
  RecordingActive = 1;
  EXPECT_EQ(panels(), off);
  SetChecked(mnuFileRecord, false);
  RefreshToolbarMainMenu();
  EXPECT_EQ(panels(), off);
  RecordingActive = 0;
  NoteRecordHolderMayHaveChanged();
  EXPECT_EQ(panels(), on);
}
