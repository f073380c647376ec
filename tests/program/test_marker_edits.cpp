// The time markers are the record's: its file carries them and a save
// writes them with the samples. Every edit of the marker table over a
// file's record is work that no file holds, so whatever replaces the record
// (File > Open, a file handed over by a second start, quitting) asks first,
// and Enter keeps the work; an edit given up changes nothing.
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "datafiles/modFile.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modRecentFiles.h"
#include "mainwindow/modLaunchers.h"
#include "model/modRegistry.h"
#include "program/record_files.h"
#include "model/SetupModeRec.h"

using namespace acqfixture;
using namespace recordfiles;

namespace {

const QString kUnsaved = QStringLiteral("Данные не сохранены, продолжить?");

// The marker table as a whole, every slot.
auto MarkerTable() {
  std::vector<std::tuple<double, QString, std::int32_t, std::int32_t, std::int32_t>> table;
  for (std::int32_t i = 1; i <= 100; ++i)
    table.emplace_back(MarkerDate(i), MarkerRemark(i).Trimmed(), MarkerColor(i), MarkerOn(i), MarkerShift(i));
  return std::make_pair(MarkerN, table);
}

class MarkerEdits : public RecordWindowTest {
 public:
  void SetUp() override {
    AcquisitionTest::SetUp();
    InitDirOpen = dir.path();
    ReminderConvertFile = false;
    a = Write("a.klv", Record(11000, 48, {1, 2, 5}, 30.5, "Станция А"));
    b = Write("b.klv", Record(2000, 24, {1, 3}, 7.5, "Станция Б"));
    moment_ = EditMomentModal;
  }
  void TearDown() override {
    EditMomentModal = moment_;
    RecordWindowTest::TearDown();
  }
  // File a's record in memory, its file holding two markers, and "Маркеры"
  // shown over it.
  void OverFileA() {
    UnloadAll();
    ASSERT_TRUE(Open(a));
    MarkerN = 2;
    for (std::int32_t i = 1; i <= 2; ++i) {
      MarkerDate(i) = 45000.25 + i;
      MarkerRemark(i) = QStringLiteral("Отметка %1").arg(i);
      MarkerColor(i) = 0x0000FF * i;
      MarkerOn(i) = 1;
      MarkerShift(i) = i;
    }
    ASSERT_TRUE(WriteMarkerTable(a));
    DataSave = true;
    ReminderFileSave = true;
    ASSERT_TRUE(Open(a));
    ASSERT_EQ(MarkerN, 2);
    ASSERT_EQ(MarkerRemark(2).Trimmed(), QStringLiteral("Отметка 2"));
    ASSERT_TRUE(DataSave);
    frmViewMarker::Show();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
  }

  QString a, b;

 private:
  std::function<std::optional<double>(QWidget*, double)> moment_;
};

// One way into an edit: a button of the window, or a double click on a
// cell of the first marker's row.
struct Route {
  std::string name;
  std::function<void(frmViewMarker*)> run;
};

// Every control of "Маркеры" (each button, a double click on each column
// of a marker's row) under every kind of answer to what it asks (a text, a
// colour, a cancelled input, Cancel): whatever changed the marker table
// leaves the record unsaved, and nothing else does. Every control but the
// one that closes the window edits under some answer, and each such edit
// has File > Open and the file handed over by a second start ask once,
// Enter keeping the record with its edited markers.
TEST_F(MarkerEdits, EveryEditOfTheMarkerTableIsUnsavedWork) {
  OverFileA();
  if (HasFatalFailure()) return;
  std::vector<Route> routes;
  for (QPushButton* button : frmViewMarker::Instance()->findChildren<QPushButton*>()) {
    const QString name = button->objectName();
    routes.push_back({"button " + name.toStdString(), [name](frmViewMarker* w) {
                        w->SetCurrentCell(1, frmViewMarker::ColText);
                        if (QPushButton* b = w->findChild<QPushButton*>(name)) b->click();
                      }});
  }
  for (int col = 0; col < frmViewMarker::Instance()->MSFlexGrid1->columnCount(); ++col)
    routes.push_back({"double click on column " + std::to_string(col), [col](frmViewMarker* w) {
                        w->SetCurrentCell(1, col);
                        w->MSFlexGrid1_DblClick();
                      }});
  ASSERT_GE(routes.size(), 9u);

  struct Answer {
    const char* name;
    std::function<void()> push;
    bool accepts;  // what the time dialog does
  };
  const Answer answers[] = {
      {"a text", [] { dialogs::Script::PushText(QStringLiteral("7")); }, true},
      {"a colour", [] { dialogs::Script::PushText(QStringLiteral("#00ff00")); }, true},
      {"an input cancelled", [] { dialogs::Script::PushText(QString()); }, false},
      {"Cancel", [] { dialogs::Script::Push(vbCancel); }, false},
  };
  std::set<std::string> edited, closed;
  for (const Route& route : routes)
    for (const Answer& answer : answers) {
      SCOPED_TRACE(route.name + ", " + answer.name);
      OverFileA();
      if (HasFatalFailure()) return;
      const auto before = MarkerTable();
      for (int i = 0; i < 3; ++i) answer.push();
      const bool accepts = answer.accepts;
      EditMomentModal = [accepts](QWidget*, double moment) -> std::optional<double> {
        if (!accepts) return std::nullopt;
        return moment + 0.25;
      };
      route.run(frmViewMarker::Instance());
      FlushDeletes();
      if (!ViewMarkerLoaded) closed.insert(route.name);
      const bool changed = MarkerTable() != before;
      EXPECT_EQ(DataSave, !changed);
      EXPECT_EQ(UnsavedRecordToAskAbout(), changed);
      // An edit is stored as well.
      if (changed) {
        EXPECT_EQ(GetSetting(QStringLiteral("Marker"), QStringLiteral("MarkerN")), QString::number(MarkerN));
      }
      if (!changed || !edited.insert(route.name).second) continue;

      const auto after = MarkerTable();
      auto asksOnceAndKeeps = [&](const char* what, const std::function<void()>& replace) {
        SCOPED_TRACE(what);
        dialogs::Script::Clear();
        dialogs::Script::ClearShown();
        replace();  // the question unanswered: its default, Enter's
        int asked = 0;
        for (const dialogs::Shown& s : dialogs::Script::ShownDialogs()) {
          if (s.kind != dialogs::Kind::MessageBox || !s.text.contains(kUnsaved)) continue;
          ++asked;
          EXPECT_EQ(dialogs::DefaultAnswer(s.style), vbNo) << s.text.toStdString();
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(RecordFilePath, a);
        EXPECT_TRUE(MarkerTable() == after);
        EXPECT_FALSE(DataSave);
      };
      asksOnceAndKeeps("File > Open", [this] {
        dialogs::Script::PushText(b);
        mnuFileOpen_Click();
      });
      asksOnceAndKeeps("a file handed over by a second start", [this] {
        SaveSetting(QStringLiteral("Config"), QStringLiteral("PathFileToOpen"), b);
        TimerFileOpen_Timer();
      });
    }
  for (const Route& route : routes)
    EXPECT_TRUE(edited.count(route.name) == 1 || closed.count(route.name) == 1) << route.name;
  EXPECT_EQ(closed.size(), 1u);
}

// The other way into the table: a marker added while a start waits for the
// module joins the table when the start is given up (the module refuses
// the rate), and the file's record then holds work its file does not.
TEST_F(MarkerEdits, AMarkerThatJoinsAFilesRecordAfterARefusedStartIsUnsavedWork) {
  OverFileA();
  if (HasFatalFailure()) return;
  SetChannels(4);
  FreqDescR = 60000;  // 240 kHz in all: more than a revision "A" module takes
  SetSetup(RecordingSetup::FromGlobals());
  SimModule sim("Revision=A\n");
  SetExportCallObserver([](const char* name) {
    if (std::string(name) == "StartPotok") frmViewMarker::Instance()->cmdAdd_Click();
  });
  Trigger(mnuFileRecord);
  SetExportCallObserver({});
  ASSERT_FALSE(Checked(mnuFileRecord));
  ASSERT_EQ(MarkerN, 3);
  EXPECT_EQ(RecordFilePath, a);
  EXPECT_FALSE(DataSave);
  EXPECT_TRUE(UnsavedRecordToAskAbout());
}

// A record that no file holds (the empty record of the start) has nothing
// to lose: a marker added over it leaves it saved.
TEST_F(MarkerEdits, AMarkerOverARecordOfNoFileLeavesItSaved) {
  ClearRecordInMemory();
  ASSERT_TRUE(PathFileData.isEmpty());
  DataSave = true;
  const std::int32_t n = MarkerN;
  frmViewMarker::Show()->cmdAdd_Click();
  ASSERT_EQ(MarkerN, n + 1);
  EXPECT_TRUE(DataSave);
}

}  // namespace
