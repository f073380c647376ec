#include <QFile>
#include <QAction>
#include <QFileInfo>
#include <QShortcutEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

#include "report_fixture.h"
#include "reports/modReportProtokol.h"
#include "reports/modReportsCommands.h"

using namespace reporttest;

namespace {

const QString kAsk = QStringLiteral("Сформировать протокол?");

class ProtocolTest : public ReportTest {
 protected:
  // Runs the command: the two questions answered OK, then the given answers.
  void Run(std::initializer_list<int> answers) {
    PathFileData = Path(QStringLiteral("a.klv"));
    dialogs::Script::Clear();
    dialogs::Script::Push(vbOK);
    dialogs::Script::Push(vbOK);
    for (int a : answers) dialogs::Script::Push(a);
    mnuReportProtokol_Click();
  }
  QString Report() const { return Path(QStringLiteral("Report.xlsx")); }
};

TEST_F(ProtocolTest, BandsFollowEachFilesChannelsWithHandWorkedValues) {
  Write(QStringLiteral("a.klv"), FourChannels());
  Rec b;
  b.mode = QStringLiteral("Режим Б");
  Chan runout;
  runout.type = 0;
  runout.ku = 0.0f;  // counts as 1 in the offset
  runout.ks = 20.0f;
  runout.code = Square(-101, 50);
  b.channels[4] = runout;
  Write(QStringLiteral("b.klv"), b);
  WriteGarbage(QStringLiteral("c.klv"));

  Run({vbOK /* the reader's message for c.klv */, vbOK /* open it */});

  ASSERT_TRUE(QFileInfo::exists(Report()));
  ASSERT_EQ(opened, QStringList{Report()});
  const QJsonObject cells = openpyxl::Cells(Report());
  // File a: the mode cell and its comment.
  EXPECT_EQ(Text(cells, "A3"), QStringLiteral("Режим А"));
  EXPECT_EQ(Cell(cells, "A3")["c"].toString(), QStringLiteral("Файл: a.klv"));
  EXPECT_FALSE(cells.contains("A1"));
  // Runout on channel 1: header, band 1 as "max / mean" (swing 1202 codes
  // × 1.25 / 3 = 500.8 µm), offset floor(101 × 1.25 / 3) = 42.
  EXPECT_EQ(Text(cells, "B1"), QStringLiteral("ВГП"));
  EXPECT_EQ(Text(cells, "B2"), QStringLiteral("Биение"));
  EXPECT_EQ(Text(cells, "B3"), QStringLiteral("ВБ"));
  EXPECT_EQ(Text(cells, "C2"), QStringLiteral("0-20Гц"));
  EXPECT_EQ(Text(cells, "C3"), QStringLiteral("500 / 500"));
  EXPECT_EQ(Text(cells, "D2"), QStringLiteral("1 гарм.(А)"));
  EXPECT_EQ(Cell(cells, "D3")["t"].toString(), QStringLiteral("n"));
  EXPECT_EQ(Text(cells, "E2"), QStringLiteral("1 гарм.(Ф)"));
  EXPECT_EQ(Text(cells, "F2"), QStringLiteral("Смещение"));
  EXPECT_EQ(Cell(cells, "F3")["v"].toDouble(), 42.0);
  EXPECT_EQ(Cell(cells, "F3")["t"].toString(), QStringLiteral("n"));
  // Phase marker on channel 2: marks every 200 frames at 1000 Hz = 300 rpm,
  // 100 % of the rated 300 rpm; N the whole revolutions the values were
  // read over, from the first mark inside the view (position 200; the one
  // at position 0 lies before the view's first frame) to the last (3,800),
  // not the recording setup's 19.
  EXPECT_EQ(Text(cells, "G2"), QStringLiteral("Отметчик"));
  EXPECT_EQ(Text(cells, "H2"), QStringLiteral("n, об/мин"));
  EXPECT_EQ(Cell(cells, "H2")["c"].toString(), QStringLiteral("Частота вращения"));
  EXPECT_EQ(Text(cells, "H3"), QStringLiteral("300,00 об/мин (100%) "));
  EXPECT_EQ(Text(cells, "I2"), QStringLiteral("N"));
  EXPECT_EQ(Cell(cells, "I2")["c"].toString(), QStringLiteral("Количество оборотов"));
  EXPECT_EQ(Cell(cells, "I3")["v"].toInt(), 18);
  // Velocity on channel 3: overall mean 800 × 0.5 × 0.707 = 282.8 -> 282.
  EXPECT_EQ(Text(cells, "J2"), QStringLiteral("Виброскорость"));
  EXPECT_EQ(Text(cells, "K2"), QStringLiteral("ОУ"));
  EXPECT_EQ(Cell(cells, "K3")["v"].toInt(), 282);
  EXPECT_EQ(Cell(cells, "K3")["t"].toString(), QStringLiteral("n"));
  EXPECT_EQ(Cell(cells, "K3")["c"].toString(), QStringLiteral("Cреднее"));  // Latin C
  EXPECT_EQ(Cell(cells, "L3")["c"].toString(), QStringLiteral("Среднее"));
  EXPECT_EQ(Text(cells, "N2"), QStringLiteral("30-200 Гц"));
  // Probe slots: 1 at 5 Hz, 2 free (its column stays empty), 3 at 15 Hz.
  EXPECT_EQ(Text(cells, "O2"), QStringLiteral("5,00 Гц"));
  EXPECT_TRUE(Text(cells, "O3").contains(QLatin1Char('/')));
  EXPECT_EQ(Cell(cells, "O3")["c"].toString(), QStringLiteral("Амплитуда/Фаза"));
  EXPECT_FALSE(cells.contains("P2"));
  EXPECT_FALSE(cells.contains("P3"));
  EXPECT_EQ(Text(cells, "Q2"), QStringLiteral("15,00 Гц"));
  // 69 columns for the velocity channel (J..BZ), then the type-5 channel's
  // header alone in column 79 (CA).
  EXPECT_FALSE(cells.contains("BZ2"));
  EXPECT_EQ(Text(cells, "CA1"), QStringLiteral("Ток"));
  EXPECT_EQ(Text(cells, "CA2"), QStringLiteral("Напряжение"));
  EXPECT_FALSE(cells.contains("CB2"));
  EXPECT_FALSE(cells.contains("CB3"));

  // File b: its own band from column 2; a runout with Ku 0, which counts
  // as 1 as on the parameter bar: the swing of 100 codes × 1.25 = 125 µm
  // (a number: no marks, so no mean), and the offset
  // floor((-101 - 20) × 1.25).
  EXPECT_EQ(Text(cells, "A6"), QStringLiteral("Режим Б"));
  EXPECT_EQ(Text(cells, "B4"), QStringLiteral("ВГП"));
  EXPECT_EQ(Cell(cells, "C6")["v"].toInt(), 125);
  EXPECT_EQ(Cell(cells, "C6")["t"].toString(), QStringLiteral("n"));
  EXPECT_EQ(Cell(cells, "F6")["v"].toDouble(), -152.0);
  EXPECT_FALSE(cells.contains("G4"));

  // File c is not a data file: its band holds the mark alone.
  EXPECT_EQ(Text(cells, "A9"), QStringLiteral("файл не прочитан"));
  EXPECT_EQ(Cell(cells, "A9")["c"].toString(), QStringLiteral("Файл: c.klv"));
  for (const char* ref : {"B7", "B8", "B9", "C9"}) EXPECT_FALSE(cells.contains(ref)) << ref;

  // Every column is as wide as its longest text.
  EXPECT_EQ(QJsonDocument(openpyxl::NarrowColumns(Report())).toJson(QJsonDocument::Compact).toStdString(),
            "{}");

  // Every written cell is text-formatted.
  for (auto it = cells.begin(); it != cells.end(); ++it) {
    if (it.key() == "__sheet__") continue;
    EXPECT_EQ(it.value().toObject()["f"].toString(), "@") << it.key().toStdString();
  }

  const QString last = Shown().back();
  EXPECT_TRUE(last.startsWith(QStringLiteral("Протокол успешно сформирован!")));
  EXPECT_TRUE(last.contains(QStringLiteral("Не прочитано файлов: 1")));
  EXPECT_TRUE(last.contains(QStringLiteral("Файл протокола: ") + Report()));
  // The last file that was loaded stays the record.
  EXPECT_EQ(Mode, QStringLiteral("Режим Б"));
}

// Each file's "N" is the whole revolutions its values were read over, not
// the count the recording setup names (17 in all three files): marks every
// 200 frames (the values read from the first inside the view, position
// 200, on) give 18 revolutions over 4,000 frames and 8 over 2,000; a marker without
// pulses gives none, shown as the mark of no value.
TEST_F(ProtocolTest, RevolutionCountIsEachFilesOwn) {
  WriteRevolutionFiles();
  Run({vbOK /* open it */});
  ASSERT_TRUE(QFileInfo::exists(Report()));
  const QJsonObject cells = openpyxl::Cells(Report());
  EXPECT_EQ(Text(cells, "I2"), QStringLiteral("N"));
  EXPECT_EQ(Cell(cells, "I3")["v"].toInt(), 18);
  EXPECT_EQ(Cell(cells, "I6")["v"].toInt(), 8);
  EXPECT_EQ(Cell(cells, "I6")["t"].toString(), QStringLiteral("n"));
  EXPECT_EQ(Text(cells, "I9"), QStringLiteral("?"));
}

TEST_F(ProtocolTest, CancelSavesTheBandsDoneAndSaysSo) {
  SignalParameterMax = true;
  for (const char* name : {"a.klv", "b.klv", "c.klv"}) Write(QString::fromLatin1(name), FourChannels());
  host.onOpen = [this] {
    if (host.opened == 2) WaitCancel = true;  // pressed while the second file loads
  };
  Run({vbCancel /* do not open */});

  ASSERT_TRUE(opened.isEmpty());
  const QJsonObject cells = openpyxl::Cells(Report());
  EXPECT_EQ(Text(cells, "K3"), QStringLiteral("282/282"));
  EXPECT_EQ(Cell(cells, "K3")["c"].toString(), QStringLiteral("Максимальное/Cреднее"));
  EXPECT_EQ(Cell(cells, "L3")["c"].toString(), QStringLiteral("Максимальное/Среднее"));
  // The second band ends after its first channel; no third band.
  EXPECT_EQ(Text(cells, "A6"), QStringLiteral("Режим А"));
  EXPECT_EQ(Text(cells, "C6"), QStringLiteral("500 / 500"));
  EXPECT_FALSE(cells.contains("G4"));
  EXPECT_FALSE(cells.contains("A9"));
  EXPECT_EQ(host.opened, 2);
  EXPECT_TRUE(Shown().back().startsWith(QStringLiteral("Протокол сформирован не полностью.")));
}

// Cancel clicked while the second file's samples are read is answered
// during the read; the run ends as when it is pressed while that file loads
// (above): the bands done, the second one after its first channel.
TEST_F(ProtocolTest, CancelDuringAFileReadIsAnsweredWhileItIsRead) {
  for (const char* name : {"a.klv", "b.klv", "c.klv"}) Write(QString::fromLatin1(name), FourChannels());
  const CancelDuringRead cancel(host, 1);
  Run({vbCancel /* do not open */});

  EXPECT_TRUE(cancel.pressed);
  EXPECT_TRUE(cancel.answered);
  const QJsonObject cells = openpyxl::Cells(Report());
  EXPECT_TRUE(cells.contains("G1"));
  EXPECT_EQ(Text(cells, "C6"), QStringLiteral("500 / 500"));
  EXPECT_FALSE(cells.contains("G4"));
  EXPECT_FALSE(cells.contains("A9"));
  EXPECT_EQ(host.opened, 2);
  EXPECT_TRUE(Shown().back().startsWith(QStringLiteral("Протокол сформирован не полностью.")));
}

// Cancel pressed while the first channel is computed is answered at once;
// the run ends after that channel with a whole workbook of it and says so.
TEST_F(ProtocolTest, CancelDuringAChannelIsAnsweredWhileItIsComputed) {
  for (const char* name : {"a.klv", "b.klv"}) Write(QString::fromLatin1(name), FourChannels());
  const CancelDuringChannel cancel(host, 1);
  Run({vbCancel /* do not open */});

  EXPECT_TRUE(cancel.pressed);
  EXPECT_TRUE(cancel.answered);
  const QJsonObject cells = openpyxl::Cells(Report());
  // The runout of channel 1 (swing 1202 codes × 1.25 / 3 = 500.8 µm), then
  // nothing: no marker column, no second band.
  EXPECT_EQ(Text(cells, "B1"), QStringLiteral("ВГП"));
  EXPECT_EQ(Text(cells, "C3"), QStringLiteral("500 / 500"));
  EXPECT_FALSE(cells.contains("G1"));
  EXPECT_FALSE(cells.contains("A6"));
  EXPECT_EQ(host.opened, 1);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(Shown().back().startsWith(QStringLiteral("Протокол сформирован не полностью.")));
}

TEST_F(ProtocolTest, AnExistingReportIsReplacedOnlyAfterYes) {
  Write(QStringLiteral("a.klv"), FourChannels());
  struct Case {
    int answer;
    bool replaced;
  };
  for (const Case c : {Case{vbNo, false}, Case{vbYes, true}}) {
    QFile old(Report());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("old");
    old.close();
    host.opened = 0;
    Run({c.answer, vbCancel});
    EXPECT_EQ(QFileInfo(Report()).size() != 3, c.replaced);
    EXPECT_EQ(host.opened, c.replaced ? 1 : 0);  // asked before any file is loaded
  }
}

TEST_F(ProtocolTest, UnsavedDataAreAskedAboutOnceAndNoEnds) {
  Write(QStringLiteral("a.klv"), FourChannels());
  Write(QStringLiteral("b.klv"), FourChannels());
  ModeRec = 1;
  for (const int answer : {vbNo, vbYes}) {
    DataSave = false;
    dialogs::Script::ClearShown();
    Run({answer, vbCancel});
    EXPECT_EQ(Shown().count(MessageText(6)), 1);
    EXPECT_EQ(QFileInfo::exists(Report()), answer == vbYes);
    EXPECT_EQ(host.opened, answer == vbYes ? 2 : 0);
  }
}

TEST_F(ProtocolTest, AFailedSaveIsReportedAndNothingIsOffered) {
  Write(QStringLiteral("a.klv"), FourChannels());
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Report.xlsx")));  // in the way
  // The check before the run passes; the write at its end fails.
  SetFolderWriteCheck([](const QString&, QString*) { return true; });
  Run({vbYes /* replace */, vbOK});
  const auto& shown = dialogs::Script::ShownDialogs();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().icon(), vbCritical);
  EXPECT_TRUE(shown.back().text.startsWith(QStringLiteral("Протокол не сохранен.")));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".xlsx")), QStringList{});
}

// The test of a folder for writing, on real folders (a folder below a
// plain file cannot be made, whoever asks).
TEST_F(ProtocolTest, AFolderTakesFilesOnlyWhereAFileCanBeMade) {
  QString reason;
  EXPECT_TRUE(FolderTakesFiles(dir.path(), &reason)) << reason.toStdString();
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  WriteGarbage(QStringLiteral("plain"));
  EXPECT_FALSE(FolderTakesFiles(Path(QStringLiteral("plain")), &reason));
  EXPECT_EQ(reason, QStringLiteral("папка не найдена"));
  EXPECT_FALSE(FolderTakesFiles(Path(QStringLiteral("plain/sub")), &reason));
  EXPECT_FALSE(FolderTakesFiles(Path(QStringLiteral("missing")), &reason));
}

// A folder the report cannot be written to is refused at once, with the
// reason, before any data file is loaded: no questions, no wait window.
TEST_F(ProtocolTest, AFolderThatTakesNoFilesIsRefusedBeforeAnyFileIsLoaded) {
  Write(QStringLiteral("a.klv"), FourChannels());
  Write(QStringLiteral("b.klv"), FourChannels());
  QString asked;
  SetFolderWriteCheck([&asked](const QString& folder, QString* reason) {
    asked = folder;
    *reason = QStringLiteral("нет прав на запись в папку");
    return false;
  });
  DataSave = false;
  ModeRec = 1;
  dialogs::Script::ClearShown();
  Run({vbOK});
  EXPECT_EQ(QDir::cleanPath(asked), dir.path());
  ASSERT_EQ(Shown().size(), 3);  // the two questions, then the refusal
  const dialogs::Shown refusal = dialogs::Script::ShownDialogs().back();
  EXPECT_EQ(refusal.icon(), vbCritical);
  EXPECT_EQ(refusal.title, QStringLiteral("Протокол"));
  EXPECT_TRUE(refusal.text.startsWith(QStringLiteral("Отчет не может быть записан в папку:")));
  EXPECT_TRUE(refusal.text.contains(QStringLiteral("нет прав на запись в папку")));
  EXPECT_EQ(host.opened, 0);
  EXPECT_FALSE(QFileInfo::exists(Report()));
  EXPECT_TRUE(opened.isEmpty());

  // A folder in the target's place: the real check refuses it just as early.
  SetFolderWriteCheck({});
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Report.xlsx")));
  dialogs::Script::ClearShown();
  Run({vbOK});
  ASSERT_EQ(Shown().size(), 3);
  EXPECT_TRUE(Shown().back().contains(QStringLiteral("на месте файла отчета находится папка")));
  EXPECT_EQ(host.opened, 0);
}

// While the report runs the main window takes no commands and no drops;
// afterwards it is as before.
TEST_F(ProtocolTest, TheMainWindowIsLockedOnlyWhileTheReportRuns) {
  Write(QStringLiteral("a.klv"), FourChannels());
  QMainWindow main;
  QMenuBar* bar = main.menuBar();
  auto* tools = main.addToolBar(QStringLiteral("t"));
  main.setAcceptDrops(true);
  host.window = &main;
  QAction item(&main);
  int triggered = 0;
  QObject::connect(&item, &QAction::triggered, [&] { ++triggered; });
  auto pressShortcut = [&] {
    QShortcutEvent press(QKeySequence(Qt::Key_F9), 0);
    QCoreApplication::sendEvent(&item, &press);
  };
  bool lockedWhileLoading = false;
  host.onOpen = [&] {
    lockedWhileLoading = ReportActive && !bar->isEnabled() && !tools->isEnabled() && !main.acceptDrops();
    pressShortcut();
  };
  Run({vbCancel});
  EXPECT_EQ(triggered, 0);
  pressShortcut();
  EXPECT_EQ(triggered, 1);
  EXPECT_TRUE(lockedWhileLoading);
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_TRUE(tools->isEnabled());
  EXPECT_TRUE(main.acceptDrops());
  host.window = nullptr;
}

TEST_F(ProtocolTest, TheReportMenuItemsAreServed) {
  InstallReportsCommands();
  for (const CommandId id : {mnuReportMaster, mnuReportProtokol, mnuReportPattern}) EXPECT_TRUE(Served(id));
  dialogs::Script::Push(vbCancel);
  Trigger(mnuReportProtokol);
  ASSERT_EQ(Shown().size(), 1);
  EXPECT_TRUE(Shown()[0].contains(QStringLiteral(
      "конфигурацию каналов. Протокол формируется в формате книги .xlsx.\r\n\r\nСформировать протокол?")));
  EXPECT_EQ(host.opened, 0);
}

TEST_F(ProtocolTest, WithoutACurrentFileOnlyTheMessageShows) {
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbOK);
  mnuReportProtokol_Click();
  ASSERT_EQ(Shown().size(), 2);
  EXPECT_TRUE(Shown()[1].startsWith(QStringLiteral("Не выбрана папка")));
  EXPECT_EQ(host.opened, 0);
}

}  // namespace
