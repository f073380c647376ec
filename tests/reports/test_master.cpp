#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "core/PathComboBox.h"
#include "datafiles/modFile.h"
#include "model/modGlobalReports.h"
#include "report_fixture.h"
#include "reports/frmReport01Files.h"
#include "reports/frmReport02SelectFiles.h"
#include "reports/frmReport03SelectChannels.h"
#include "reports/frmReport04SelectParameters.h"
#include "reports/frmReport05OK.h"
#include "reports/modReportMaster.h"
#include "support/DrawingKit.h"
#include "support/WindowFit.h"

using namespace reporttest;

namespace {

template <class W>
W* As(QDialog* d) {
  W* w = dynamic_cast<W*>(d);
  EXPECT_NE(w, nullptr) << d->objectName().toStdString();
  return w;
}

QListWidget* List(QDialog* d) { return d->findChild<QListWidget*>(QStringLiteral("lstList")); }
void Click(QDialog* d, const char* name) {
  auto* b = d->findChild<QAbstractButton*>(QString::fromLatin1(name));
  ASSERT_NE(b, nullptr) << name;
  ASSERT_TRUE(b->isEnabled()) << name;
  b->click();
}
// Selects item p of the step's list.
void Pick(QDialog* d, int p) {
  List(d)->clearSelection();
  List(d)->item(p)->setSelected(true);
}
QStringList Items(QDialog* d) {
  QStringList out;
  for (int i = 0; i < List(d)->count(); ++i) out << List(d)->item(i)->text();
  return out;
}

class MasterTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    drawing::UsePinnedFont();
  }
  // Step 1 on the test folder, then "Далее >".
  void Step1() {
    dialogs::Script::PushModal([this](QDialog* d) {
      As<frmReport01Files>(d)->SetFolder(dir.path());
      Click(d, "cmbNext");
    });
  }
  void Then(const char* button) {
    dialogs::Script::PushModal([button](QDialog* d) { Click(d, button); });
  }
  // Titles of the step windows shown, in order.
  static QStringList Steps() {
    QStringList out;
    for (const auto& s : dialogs::Script::ShownDialogs())
      if (s.kind == dialogs::Kind::Modal) out << s.title;
    return out;
  }
  QString Report() const { return Path(QStringLiteral("Report.xlsx")); }
  // The wizard on the test folder, "Далее >" through every step, then OK.
  void RunThroughEveryStep() {
    Step1();
    Then("cmbNext");
    Then("cmbNext");
    for (int k = 0; k < 4; ++k) Then("cmbNext");
    Then("cmdOK");
    mnuReportMaster_Click();
  }
};

TEST_F(MasterTest, RowsPerFileColumnsPerChosenParameter) {
  Write(QStringLiteral("a.klv"), FourChannels());
  Rec b = FourChannels();
  b.mode = QStringLiteral("Режим Б");
  b.channels[1].code = Square(201, 601);           // offset floor(201 × 1.25 / 3) = 83
  b.channels[3].place = QStringLiteral("Крышка");  // another entry: its columns stay empty
  Write(QStringLiteral("b.klv"), b);
  WriteGarbage(QStringLiteral("c.klv"));

  dialogs::Script::PushModal([this](QDialog* d) {
    As<frmReport01Files>(d)->SetFolder(dir.path());
    EXPECT_EQ(d->findChild<QListWidget*>(QStringLiteral("filListReport"))->count(), 3);
    drawing::SaveScreenshot(d, QStringLiteral("frmReport01Files"));
    Click(d, "cmbNext");
  });
  dialogs::Script::PushModal([](QDialog* d) {
    EXPECT_EQ(Items(d), (QStringList{"a.klv", "b.klv", "c.klv"}));
    drawing::SaveScreenshot(d, QStringLiteral("frmReport02SelectFiles"));
    Click(d, "cmbNext");
  });
  dialogs::Script::PushModal([](QDialog* d) {
    EXPECT_EQ(Items(d), (QStringList{QStringLiteral("Канал №01: Биение - ВГП - ВБ"),
                                     QStringLiteral("Канал №02: Отметчик - Вал - -"),
                                     QStringLiteral("Канал №03: Виброскорость - НГП - ВБ"),
                                     QStringLiteral("Канал №05: Напряжение - Ток - -")}));
    drawing::SaveScreenshot(d, QStringLiteral("frmReport03SelectChannels"));
    Pick(d, 3);
    Click(d, "cmdRemove");
    EXPECT_EQ(ReportChannelsN, 3);
    Click(d, "cmbNext");
  });
  dialogs::Script::PushModal([](QDialog* d) {  // runout: band and offset
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Мастер протокола (Шаг 4/1-3)"));
    drawing::SaveScreenshot(d, QStringLiteral("frmReport04SelectParameters"));
    Pick(d, 1);
    Click(d, "cmdRemove");
    Click(d, "cmdRemove");
    EXPECT_EQ(Items(d), (QStringList{QStringLiteral("0-20 Гц"), QStringLiteral("Смещение")}));
    Click(d, "cmbNext");
  });
  dialogs::Script::PushModal([](QDialog* d) {  // marker: the count first
    Pick(d, 1);
    Click(d, "cmdUp");
    Click(d, "cmbNext");
  });
  dialogs::Script::PushModal([](QDialog* d) {  // velocity: the overall level
    Pick(d, 2);
    for (int i = 0; i < 6; ++i) Click(d, "cmdRemove");
    Click(d, "cmbNext");
  });
  dialogs::Script::PushModal([](QDialog* d) {
    const QString crlf = QStringLiteral("\r\n");
    EXPECT_EQ(
        As<frmReport05OK>(d)->txtInfo->toPlainText().replace(QLatin1Char('\n'), crlf),
        QStringLiteral("Обрабатываемые файлы:\r\na.klv\r\nb.klv\r\nc.klv\r\n\r\n"
                       "Обрабатываемые каналы:\r\nКанал №01: Биение - ВГП - ВБ\r\n"
                       "Канал №02: Отметчик - Вал - -\r\nКанал №03: Виброскорость - НГП - ВБ\r\n\r\n"
                       "Обрабатываемые параметры:\r\n"
                       "Канал №01: Биение - ВГП - ВБ\r\n0-20 Гц\tСмещение\t\r\n\r\n"
                       "Канал №02: Отметчик - Вал - -\r\nКоличество оборотов\tЧастота вращения\t\r\n\r\n"
                       "Канал №03: Виброскорость - НГП - ВБ\r\nОУ (макс.)\tОУ (сред.)\t\r\n\r\n\r\n")
            .replace(crlf, QStringLiteral("\n"))
            .replace(QLatin1Char('\n'), crlf));
    drawing::SaveScreenshot(d, QStringLiteral("frmReport05OK"));
    Click(d, "cmdOK");
  });
  dialogs::Script::Push(vbOK);  // the reader's message for c.klv
  dialogs::Script::Push(vbOK);  // open the protocol
  mnuReportMaster_Click();

  ASSERT_EQ(opened, QStringList{Report()});
  EXPECT_EQ(dialogs::Script::Unanswered(), 0);
  const QJsonObject cells = openpyxl::Cells(Report());
  EXPECT_FALSE(cells.contains("A1"));
  EXPECT_FALSE(cells.contains("A2"));
  const std::pair<const char*, const char*> texts[] = {
      {"B1", "ВГП - Биение - ВБ"},
      {"B2", "0-20 Гц"},
      {"C2", "Смещение"},
      {"D1", "Вал - Отметчик - -"},
      {"D2", "Количество оборотов"},
      {"E2", "Частота вращения"},
      {"F1", "НГП - Виброскорость - ВБ"},
      {"F2", "ОУ (макс.)"},
      {"G2", "ОУ (сред.)"},
      {"A3", "Режим А"},
      {"B3", "500 / 500"},
      {"E3", "300,00 об/мин (100%) "},
      {"A4", "Режим Б"},
      {"A5", "файл не прочитан"},
  };
  for (const auto& [ref, text] : texts) EXPECT_EQ(Text(cells, ref), QString::fromUtf8(text)) << ref;
  const std::pair<const char*, double> numbers[] = {
      {"C3", 42}, {"D3", 18}, {"F3", 282}, {"G3", 282}, {"C4", 83},
  };
  for (const auto& [ref, v] : numbers) {
    EXPECT_EQ(Cell(cells, ref)["v"].toDouble(), v) << ref;
    EXPECT_EQ(Cell(cells, ref)["t"].toString(), QStringLiteral("n")) << ref;
  }
  EXPECT_EQ(Cell(cells, "A3")["c"].toString(), QStringLiteral("Файл: a.klv"));
  EXPECT_EQ(Cell(cells, "A5")["c"].toString(), QStringLiteral("Файл: c.klv"));
  for (const char* ref : {"F4", "G4", "B5", "C5"}) EXPECT_FALSE(cells.contains(ref)) << ref;
  // Every column is as wide as its longest text.
  EXPECT_EQ(QJsonDocument(openpyxl::NarrowColumns(Report())).toJson(QJsonDocument::Compact).toStdString(),
            "{}");
}

// Every heading of a channel stands over its columns: a channel that has no
// parameter to report (every one removed, or none its type offers) gets no
// column and no heading.
TEST_F(MasterTest, NoHeadingWithoutItsColumn) {
  Write(QStringLiteral("a.klv"), FourChannels());
  Step1();
  Then("cmbNext");
  Then("cmbNext");
  int offered = -1;  // what the voltage channel's step offers
  for (int k = 0; k < 4; ++k)
    dialogs::Script::PushModal([k, &offered](QDialog* d) {
      if (k == 3) offered = List(d)->count();
      Click(d, "cmbNext");
    });
  Then("cmdOK");
  dialogs::Script::Push(vbOK);  // open the protocol
  mnuReportMaster_Click();
  ASSERT_EQ(opened, QStringList{Report()});
  const QJsonObject cells = openpyxl::Cells(Report());
  int headings = 0;
  for (auto it = cells.begin(); it != cells.end(); ++it) {
    const QString ref = it.key();
    if (!ref.endsWith(QLatin1Char('1')) || ref.size() != 2) continue;
    ++headings;
    const QString below = ref.left(1) + QLatin1Char('2');
    EXPECT_FALSE(Text(cells, below).isEmpty())
        << ref.toStdString() << " \"" << Text(cells, ref).toStdString()
        << "\" stands over no column";
  }
  EXPECT_EQ(offered, 0);
  EXPECT_GE(headings, 3);
}

// The wizard's "Количество оборотов" is each file's own: 18 whole
// revolutions over 4,000 frames (marks at positions 200 to 3,800), 8 over
// 2,000, the mark of no value without pulses, whatever count the recording
// setup names (17).
TEST_F(MasterTest, RevolutionCountIsEachFilesOwn) {
  WriteRevolutionFiles();
  Step1();
  for (int k = 0; k < 6; ++k) Then("cmbNext");
  Then("cmdOK");
  dialogs::Script::Push(vbOK);  // open the protocol
  mnuReportMaster_Click();
  ASSERT_EQ(opened, QStringList{Report()});
  const QJsonObject cells = openpyxl::Cells(Report());
  QString column;
  for (char c = 'B'; c <= 'Z' && column.isEmpty(); ++c)
    if (Text(cells, QString(QLatin1Char(c)) + QStringLiteral("2")) == QStringLiteral("Количество оборотов"))
      column = QString(QLatin1Char(c));
  ASSERT_FALSE(column.isEmpty());
  EXPECT_EQ(Cell(cells, column + QStringLiteral("3"))["v"].toDouble(), 18.0);
  EXPECT_EQ(Cell(cells, column + QStringLiteral("4"))["v"].toDouble(), 8.0);
  EXPECT_EQ(Text(cells, column + QStringLiteral("5")), QStringLiteral("?"));
}

TEST_F(MasterTest, BackStepsFollowTheCommandsPath) {
  Rec r;
  Chan runout;
  runout.type = 0;
  runout.code = Square(0, 100);
  r.channels[1] = runout;
  Chan marker;
  marker.type = 3;
  marker.code = Mark;
  r.channels[2] = marker;
  Write(QStringLiteral("a.klv"), r);

  Step1();
  Then("cmdPrevious");  // step 2 back to step 1, on the data folder again
  ASSERT_NE(QDir::cleanPath(InitDirOpen), QDir::cleanPath(QDir::currentPath()));
  dialogs::Script::PushModal([this](QDialog* d) {
    EXPECT_EQ(As<frmReport01Files>(d)->FolderPath(), QDir::cleanPath(InitDirOpen));
    As<frmReport01Files>(d)->SetFolder(dir.path());
    Click(d, "cmbNext");
  });
  Then("cmbNext");      // step 2
  Then("cmbNext");      // step 3
  Then("cmbNext");      // step 4, entry 1
  Then("cmdPrevious");  // step 4, entry 2: back to entry 1
  Then("cmdPrevious");  // entry 1: back to step 3
  Then("cmbNext");      // step 3
  Then("cmbNext");      // entry 1
  Then("cmbNext");      // entry 2
  Then("cmdPrevious");  // step 5: back to entry 1
  Then("cmdCancel");    // entry 1
  mnuReportMaster_Click();

  const QString s1 = QStringLiteral("Мастер протокола (Шаг 1)"),
                s2 = QStringLiteral("Мастер протокола (Шаг 2)"),
                s3 = QStringLiteral("Мастер протокола (Шаг 3)"),
                e1 = QStringLiteral("Мастер протокола (Шаг 4/1-2)"),
                e2 = QStringLiteral("Мастер протокола (Шаг 4/2-2)"), s5 = QStringLiteral("Мастер протокола");
  EXPECT_EQ(Steps(), (QStringList{s1, s2, s1, s2, s3, e1, e2, e1, s3, e1, e2, s5, e1}));
  EXPECT_EQ(dialogs::Script::Unanswered(), 0);
  EXPECT_FALSE(QFileInfo::exists(Report()));
  // Cancelled after its second step read the first file: that file is the
  // record wholly (the rest of its open ran once, when the wizard ended),
  // and a save proposes its name.
  EXPECT_EQ(host.opened, 1);
  const QString a = QDir(dir.path()).filePath(QStringLiteral("a.klv"));
  EXPECT_EQ(PathFileData, a);
  EXPECT_EQ(RecordFilePath, a);
  EXPECT_EQ(InitDirOpen, a);
}

// Step 1 opens on the data folder: the drive list shows the home folder
// that holds it, and the tree has the folder selected and in view once the
// folders on the way are read (in the background), below many others.
TEST_F(MasterTest, Step1ShowsAndSelectsTheDataFolder) {
  QTemporaryDir home;
  const QByteArray savedHome = qgetenv("HOME");
  qputenv("HOME", home.path().toLocal8Bit());
  QDir(home.path()).mkpath(QStringLiteral("a/b/Data"));
  for (int i = 0; i < 80; ++i) {
    QDir(home.path()).mkpath(QStringLiteral("a/%1").arg(i, 2, 10, QLatin1Char('0')));
    QDir(home.path()).mkpath(QStringLiteral("a/b/%1").arg(i, 2, 10, QLatin1Char('0')));
  }
  InitDirOpen = QDir(home.path()).filePath(QStringLiteral("a/b/Data"));
  dialogs::Script::PushModal([&](QDialog* d) {
    auto* w = As<frmReport01Files>(d);
    auto* model = qobject_cast<QFileSystemModel*>(w->dirListReport->model());
    ASSERT_NE(model, nullptr);
    // Until the folders on the way are read and sorted: 80 folders beside
    // "b", 80 beside "Data", each of those two last in its folder (a state
    // that stays once reached: a later sort keeps them where they are).
    const QModelIndex a = model->index(QDir(home.path()).filePath(QStringLiteral("a")));
    const QModelIndex b = model->index(QDir(home.path()).filePath(QStringLiteral("a/b")));
    auto lastIn = [&](const QModelIndex& folder, const QString& name) {
      return model->rowCount(folder) == 81 && model->index(80, 0, folder).data().toString() == name;
    };
    for (int i = 0; i < 24000 && !(lastIn(a, QStringLiteral("b")) && lastIn(b, QStringLiteral("Data")));
         ++i) {
      if (model->canFetchMore(a)) model->fetchMore(a);
      if (model->canFetchMore(b)) model->fetchMore(b);
      QTest::qWait(5);
    }
    ASSERT_EQ(model->rowCount(b), 81);
    ASSERT_TRUE(lastIn(a, QStringLiteral("b")) && lastIn(b, QStringLiteral("Data")));
    QCoreApplication::processEvents();  // the window's answer to the last sort
    // The path box names the folder the tree and the list show.
    EXPECT_EQ(w->drvReport->currentText(), QDir::cleanPath(InitDirOpen));
    EXPECT_EQ(w->FolderPath(), QDir::cleanPath(InitDirOpen));
    const QModelIndex current = w->dirListReport->currentIndex();
    EXPECT_EQ(QDir::cleanPath(model->filePath(current)), QDir::cleanPath(InitDirOpen));
    const QRect item = w->dirListReport->visualRect(current);
    EXPECT_TRUE(w->dirListReport->viewport()->rect().contains(item)) << item.y();
    drawing::SaveScreenshot(d, QStringLiteral("frmReport01Files-data-folder"));
    Click(d, "cmdCancel");
  });
  mnuReportMaster_Click();
  qputenv("HOME", savedHome);
  EXPECT_EQ(dialogs::Script::Unanswered(), 0);
}

// A home folder whose path is longer than the drive list's field: the
// field shows it shortened in its middle, whole in the tool tips, whatever
// the machine's folders are called.
TEST_F(MasterTest, Step1ShowsALongHomePathShortenedWithItsToolTip) {
  QTemporaryDir base;
  const QString home =
      QDir(base.path())
          .filePath(QStringLiteral(
              "a-home-folder-whose-name-is-longer-than-the-drive-list-of-the-wizards-first-step"));
  ASSERT_TRUE(QDir().mkpath(home));
  const QByteArray savedHome = qgetenv("HOME");
  qputenv("HOME", home.toLocal8Bit());
  InitDirOpen = home;
  dialogs::Script::PushModal([&](QDialog* d) {
    auto* w = As<frmReport01Files>(d);
    auto* drives = static_cast<PathComboBox*>(w->drvReport);
    ASSERT_EQ(drives->currentText(), QDir::homePath());
    EXPECT_EQ(drives->toolTip(), QDir::homePath());
    EXPECT_EQ(drives->itemData(drives->currentIndex(), Qt::ToolTipRole).toString(), QDir::homePath());
    const QString shown = drives->ShownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("first-step"))) << shown.toStdString();
    for (const fit::Offender& o : fit::Check(d, QStringLiteral("frmReport01Files")))
      EXPECT_FALSE(o.control.startsWith(QStringLiteral("drvReport"))) << fit::Describe({o});
    drawing::SaveScreenshot(d, QStringLiteral("frmReport01Files-long-home"));
    Click(d, "cmdCancel");
  });
  mnuReportMaster_Click();
  qputenv("HOME", savedHome);
  EXPECT_EQ(dialogs::Script::Unanswered(), 0);
}

TEST_F(MasterTest, Step1TakesAtMost101Files) {
  QTemporaryDir empty;
  for (int i = 0; i < 102; ++i) WriteGarbage(QStringLiteral("f%1.klv").arg(i, 3, 10, QLatin1Char('0')));
  dialogs::Script::PushModal([&](QDialog* d) {
    auto* w = As<frmReport01Files>(d);
    w->SetFolder(empty.path());
    Click(d, "cmbNext");
    w->SetFolder(dir.path());
    Click(d, "cmbNext");
    EXPECT_FALSE(ReportNext);  // the step stays
    QFile::remove(Path(QStringLiteral("f101.klv")));
    w->SetFolder(dir.path());
    Click(d, "cmbNext");
  });
  Then("cmdCancel");
  mnuReportMaster_Click();
  const QStringList shown = Shown();
  ASSERT_GE(shown.size(), 4);
  EXPECT_EQ(shown[1], QStringLiteral("Отсутствуют файлы для формирования протокола!"));
  EXPECT_EQ(shown[2], QStringLiteral("Количество файлов превышает допустимый предел (101)."));
  EXPECT_EQ(ReportFilesN, 101);
  EXPECT_EQ(ReportFiles(100), QStringLiteral("f100.klv"));
}

// Step 2 replaces the record in memory: unsaved data are asked about first,
// and "No" ends the wizard with the record as it was.
TEST_F(MasterTest, UnsavedDataAreAskedAboutBeforeStep2ReadsAFile) {
  Write(QStringLiteral("a.klv"), FourChannels());
  DataSave = false;
  ModeRec = 1;
  Mode = QStringLiteral("в памяти");
  Step1();
  Then("cmbNext");
  dialogs::Script::Push(vbNo);
  mnuReportMaster_Click();
  EXPECT_EQ(Shown().count(MessageText(6)), 1);
  EXPECT_EQ(Steps().size(), 2);
  EXPECT_EQ(Mode, QStringLiteral("в памяти"));
}

// The wizard refuses a folder that takes no files at its first step, before
// a file of it is read; the step stays for another folder.
TEST_F(MasterTest, Step1RefusesAFolderThatTakesNoFiles) {
  Write(QStringLiteral("a.klv"), FourChannels());
  SetFolderWriteCheck([](const QString&, QString* reason) {
    *reason = QStringLiteral("нет прав на запись в папку");
    return false;
  });
  bool stayed = false;
  dialogs::Script::PushModal([this, &stayed](QDialog* d) {
    As<frmReport01Files>(d)->SetFolder(dir.path());
    Click(d, "cmbNext");
    stayed = d->isVisible() && d->result() == 0;
    Click(d, "cmdCancel");
  });
  mnuReportMaster_Click();
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Steps().size(), 1);
  EXPECT_TRUE(Shown().join('|').contains(QStringLiteral("нет прав на запись в папку")));
  EXPECT_EQ(host.opened, 0);
  EXPECT_FALSE(QFileInfo::exists(Report()));
}

TEST_F(MasterTest, CancelInTheWaitWindowWritesNothing) {
  Write(QStringLiteral("a.klv"), FourChannels());
  Write(QStringLiteral("b.klv"), FourChannels());
  host.onOpen = [this] {
    if (host.opened == 2) WaitCancel = true;
  };
  RunThroughEveryStep();
  EXPECT_FALSE(QFileInfo::exists(Report()));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(host.opened, 2);
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().kind, dialogs::Kind::Modal);  // no message after step 5
}

TEST_F(MasterTest, CancelDuringAChannelIsAnsweredWhileItIsComputedAndWritesNothing) {
  Write(QStringLiteral("a.klv"), FourChannels());
  Write(QStringLiteral("b.klv"), FourChannels());
  const CancelDuringChannel cancel(host, 1);
  RunThroughEveryStep();
  EXPECT_TRUE(cancel.pressed);
  EXPECT_TRUE(cancel.answered);
  EXPECT_FALSE(QFileInfo::exists(Report()));
  EXPECT_EQ(host.opened, 1);
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().kind, dialogs::Kind::Modal);  // no message after step 5
}

// Cancel pressed while the second file is read is answered during the read,
// and the run ends as every cancel does: nothing is written.
TEST_F(MasterTest, CancelDuringAFileReadIsAnsweredWhileItIsReadAndWritesNothing) {
  Write(QStringLiteral("a.klv"), FourChannels());
  Write(QStringLiteral("b.klv"), FourChannels());
  const CancelDuringRead cancel(host, 1);
  RunThroughEveryStep();
  EXPECT_TRUE(cancel.pressed);
  EXPECT_TRUE(cancel.answered);
  EXPECT_FALSE(QFileInfo::exists(Report()));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(host.opened, 2);
  EXPECT_EQ(dialogs::Script::ShownDialogs().back().kind, dialogs::Kind::Modal);  // no message after step 5
}

// Every step window has one size, at the default font and at 11 pt, so the
// wizard does not jump from step to step.
TEST_F(MasterTest, EveryStepHasOneSize) {
  Write(QStringLiteral("a.klv"), FourChannels());
  for (const double points : {9.0, 11.0}) {
    QFont font = drawing::PinnedFont();
    font.setPointSizeF(points);
    QApplication::setFont(font);
    std::vector<QSize> sizes;
    QFile::remove(Report());
    dialogs::Script::Clear();
    dialogs::Script::PushModal([&](QDialog* d) {
      sizes.push_back(d->size());
      As<frmReport01Files>(d)->SetFolder(dir.path());
      Click(d, "cmbNext");
    });
    auto step = [&](const char* button) {
      dialogs::Script::PushModal([&sizes, button](QDialog* d) {
        sizes.push_back(d->size());
        Click(d, button);
      });
    };
    step("cmbNext");
    step("cmbNext");
    for (int k = 0; k < 4; ++k) step("cmbNext");
    step("cmdOK");
    dialogs::Script::Push(vbCancel);  // the protocol is not opened
    mnuReportMaster_Click();
    ASSERT_EQ(sizes.size(), 8u) << points;  // steps 1 to 3, four entries, the summary
    for (const QSize& size : sizes) EXPECT_EQ(size, sizes.front()) << points;
    const dialogs::Shown last = dialogs::Script::ShownDialogs().back();
    EXPECT_TRUE(last.text.startsWith(QStringLiteral("Протокол успешно сформирован!")))
        << last.text.toStdString();
    EXPECT_EQ(dialogs::Script::Unanswered(), 0);
  }
  drawing::UsePinnedFont();
}

}  // namespace
