// A continuous recording's block in memory and its file:
// - every block read, after each edit that gives a channel new samples and
//   a new description ("S", "V", "A", a parameter channel, "Импорт"), leaves
//   each channel described as its file describes it, and a channel the file
//   records stays on;
// - after each edit the program offers (a marker, the remarks, the object,
//   a channel's place, the rate, a decimated view), File > Save is offered
//   by every route (menu, Ctrl+S, toolbar, the status bar's "FileData"
//   panel), and the file it rewrites still describes its own samples: what
//   it cannot write stays in memory with one box saying so;
// - Save is offered the moment a stop leaves a block in no file, and a
//   block in its file with nothing to save says why Save is greyed.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "acquisition/frmSetupChannels.h"
#include "core/modCommands.h"
#include "datafiles/frmImport.h"
#include "datafiles/klv_fixture.h"
#include "datafiles/modFileCommands.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/main_fixture.h"
#include "model/klvFormat.h"
#include "program/file_on_disk.h"
#include "program/import_step.h"
#include "reports/modOpenWithDesktop.h"
#include "settings/frmSetupObject.h"
#include "settings/frmSetupParameters.h"
#include "signalview/frmViewMarker.h"
#include "signalview/modSignalEdit.h"
#include "signalview/modSignalEditCommands.h"
#include "support/RecordKinds.h"
#include "support/RouteWalker.h"
#include "support/ScriptedMain.h"
#include "support/ScriptedMainTest.h"

using fileondisk::Content;
using fileondisk::HeaderOnDisk;
using recordkinds::Kind;

namespace {

namespace klv = kelvora::klv;
constexpr std::int32_t kBlock = 1048576;
constexpr int kFrames = kBlock + 4096;  // two file blocks
constexpr std::int32_t kModuleRate = 4000;
constexpr std::int32_t kChannelRate = 1000;  // four channels share the module's rate

// A continuous recording of two blocks: channel 1 velocity, 2 and 3
// voltage, 4 displacement, each with a description of its own.
std::vector<std::uint8_t> TwoBlockRecording() {
  fx::Values x = fx::Distinct(20);
  const int types[] = {14, 5, 5, 1};
  for (int c = 0; c < 32; ++c) {
    const auto i = static_cast<std::size_t>(c);
    x.num["ChannelOn"][i] = c < 4 ? 1 : 0;
    x.num["ChannelType"][i] = c < 4 ? types[c] : 5;
    x.num["ChannelVolume"][i] = c % 3;
  }
  x.num["ModeRec"] = {0};
  x.num["FirstChannelActive"] = {1};
  x.num["Imposition"] = {0};
  x.num["ViewScan"] = {0};
  x.num["ViewStyle"] = {0};
  x.num["MarkerN"] = {0};
  x.num["FreqADC"] = {kModuleRate};
  x.num["FreqDesc"] = {kChannelRate};
  x.num["FreqDescR"] = {kChannelRate};
  x.num["ChannelDifferential"] = {0};
  std::vector<std::uint8_t> b = fx::Header(20, x);
  fx::AppendInterleaved(b, {1, 2, 3, 4}, kFrames);
  return b;
}

// Each channel in memory as the header describes it: on exactly where the
// header records a channel, with its type, coefficient, zero, input range,
// place, direction, sensor name and formula.
void ExpectDescribedAsFile(const klv::KlvHeader& h) {
  for (int c = 1; c <= 32; ++c) {
    SCOPED_TRACE(testing::Message() << "channel " << c);
    const auto i = static_cast<std::size_t>(c - 1);
    EXPECT_EQ(ChannelOn(c), h.ChannelOn[i]);
    if (h.ChannelOn[i] != 1) continue;
    EXPECT_EQ(ChannelType(c), h.ChannelType[i]);
    EXPECT_FLOAT_EQ(ChannelKu(c), h.ChannelKu[i]);
    EXPECT_FLOAT_EQ(ChannelZero(c), h.ChannelZero[i]);
    EXPECT_EQ(ChannelVolume(c), h.ChannelVolume[i]);
    EXPECT_EQ(ChannelKS(c), h.ChannelKS[i]);
    EXPECT_EQ(ChannelPlace(c).toStdString(), klv::Text(h.ChannelPlace[i]));
    EXPECT_EQ(ChannelDirect(c).toStdString(), klv::Text(h.ChannelDirect[i]));
    EXPECT_EQ(ChannelSensorName(c).toStdString(), klv::Text(h.ChannelSensorName[i]));
    EXPECT_EQ(ChannelF(c).toStdString(), klv::Text(h.ChannelF[i]));
  }
  EXPECT_EQ(ChannelOn(ActiveChannel), 1);
}

class BlockLabels : public scriptedmain::ScriptedMainTest {
 protected:
  void SetUp() override {
    ScriptedMainTest::SetUp();
    DataSave = true;
  }
  void UnloadOwnForms() override {
    frmImport::Unload();
    frmViewMarker::Unload();
  }
  // Opens the recording anew at block `block` (nothing unsaved before).
  static void OpenAt(const QString& path, int block) {
    DataSave = true;
    PathFileData = path;
    ASSERT_TRUE(Host().OpenFile(path));
    scriptedmain::Flush();
    ASSERT_EQ(ModeRec, 0);
    ASSERT_EQ(SolidBlockCount, 2);
    if (block == 2) {
      ASSERT_TRUE(Trigger(mnuViewBlockNext));
      scriptedmain::Flush();
    }
    ASSERT_EQ(SolidBlockCurrent, block);
    ASSERT_TRUE(DataSave);
  }
  // A command of the table as the user gives it, "Данные не сохранены" answered Yes.
  static void GiveWithYes(CommandId id) {
    dialogs::Script::Clear();
    if (UnsavedRecordToAskAbout()) dialogs::Script::Push(vbYes);
    ASSERT_TRUE(Enabled(id)) << FindCommand(id)->name;
    ASSERT_TRUE(Trigger(id)) << FindCommand(id)->name;
    scriptedmain::Flush();
  }
};

// ---- Block reads after an edit of samples ---------------------------------------------------------

TEST_F(BlockLabels, EveryBlockReadAfterEachSampleEditDescribesEachChannelAsItsFile) {
  const QString path = Write(QStringLiteral("запись.klv"), TwoBlockRecording());
  const klv::KlvHeader file = HeaderOnDisk(path);
  // The import's source: a record in memory of the block's length.
  fx::Values s = fx::Distinct(20);
  for (int c = 0; c < 32; ++c) {
    s.num["ChannelOn"][static_cast<std::size_t>(c)] = c == 0 ? 1 : 0;
    s.num["ChannelType"][static_cast<std::size_t>(c)] = 7;
  }
  s.num["ModeRec"] = {1};
  s.num["SignalDataN"] = {kBlock};
  s.num["FreqADC"] = {kModuleRate};
  std::vector<std::uint8_t> sourceBytes = fx::Header(20, s);
  fx::AppendChannelMajor(sourceBytes, {1}, kBlock);
  const QString source = Write(QStringLiteral("источник.klv"), sourceBytes);

  struct Edit {
    const char* name;
    int channel;  // the channel given new samples
    std::function<void()> run;
  };
  const auto convert = [](int channel, const char* key) {
    return [channel, key] {
      ActiveChannel = channel;
      ConvertVibroSignal(QString::fromLatin1(key));
    };
  };
  const Edit edits[] = {
      {"S on the velocity channel", 1, convert(1, "S")},
      {"A on the velocity channel", 1, convert(1, "A")},
      {"V on the displacement channel", 4, convert(4, "V")},
      {"a parameter channel into channel 3", 3,
       [] {
         ParameterCodes p;
         p.codes.assign(static_cast<std::size_t>(kBlock), 77);
         p.dimension = QStringLiteral("об/мин");
         p.divider = 10;
         WriteParameterChannel(3, 2, p);
       }},
      {"an import into channel 3", 3, [&source] { importstep::ImportIntoChannelThatIsOn(source, 2); }},
      {"a parameter channel into channel 9, which the file has not", 9,
       [] {
         ParameterCodes p;
         p.codes.assign(static_cast<std::size_t>(kBlock), 55);
         p.dimension = QStringLiteral("об/мин");
         p.divider = 10;
         WriteParameterChannel(9, 2, p);
       }},
  };
  const struct {
    const char* name;
    CommandId id;
    int from, to;
  } reads[] = {
      {"Следующий", mnuViewBlockNext, 1, 2},  {"Предыдущий", mnuViewBlockPrevious, 2, 1},
      {"Первый", mnuViewBlockFirst, 2, 1},    {"Последний", mnuViewBlockLast, 1, 2},
      {"Уменьшить", mnuViewBlockMinus, 1, 1},
  };
  for (const Edit& e : edits) {
    for (const auto& r : reads) {
      SCOPED_TRACE(testing::Message() << e.name << ", then " << r.name);
      OpenAt(path, r.from);
      dialogs::Script::Clear();
      e.run();
      scriptedmain::Flush();
      ASSERT_EQ(ChannelOn(e.channel), 1);
      ASSERT_FALSE(DataSave);
      GiveWithYes(r.id);
      EXPECT_EQ(SolidBlockCurrent, r.to);
      ExpectDescribedAsFile(file);
      EXPECT_TRUE(DataSave) << "the block read is its file's";
      // The samples are the file's too.
      const std::int32_t first = (r.to - 1) * kBlock * SolidBlockView + 1;
      for (int c = 1; c <= 4; ++c) EXPECT_EQ(SignalData(c, 1), fx::Code(c, first)) << "channel " << c;
    }
  }
}

// ---- Save after each edit the program offers --------------------------------------------------------

TEST_F(BlockLabels, AfterEachEditOfARecordingSaveIsOfferedByEveryRouteAndTheFileDescribesItsSamples) {
  const std::vector<std::uint8_t> bytes = TwoBlockRecording();
  routewalk::Walker walker(main, QString(), {}, {});
  const auto addMarker = [] {
    frmViewMarker::Load()->cmdAdd_Click();
    frmViewMarker::Unload();
  };
  struct Edit {
    const char* name;
    std::function<void()> run;
    bool staysInMemory;  // what the rewrite cannot write: one box, the record unsaved
  };
  const Edit edits[] = {
      {"a marker", addMarker, false},
      {"the remarks",
       [] {
         frmSetupObject* w = frmSetupObject::Show();
         w->SetDataText(0, QStringLiteral("Примечание"));
         w->cmdOK_Click();
       },
       false},
      {"the object",
       [] {
         frmSetupObject* w = frmSetupObject::Show();
         w->cmbStation->setEditText(QStringLiteral("Станция Щ"));
         w->cmdOK_Click();
       },
       false},
      {"a channel's place",
       [] {
         frmSetupChannels* w = frmSetupChannels::Show();
         w->cmbPlace(2)->setEditText(QStringLiteral("Подпятник"));
         w->cmdOK_Click();
       },
       false},
      {"the rate relabelled",
       [] {
         frmSetupParameters* w = frmSetupParameters::Show();
         w->txtFreqDesc->setText(QString::number(kChannelRate / 2));
         w->cmdOK_Click();
       },
       true},
      {"a decimated view, then a marker",
       [&addMarker] {
         ASSERT_TRUE(Trigger(mnuViewBlockMinus));
         scriptedmain::Flush();
         ASSERT_EQ(SolidBlockView, 2);
         ASSERT_EQ(FreqDesc, kChannelRate / 2);
         addMarker();
       },
       false},
  };
  const struct {
    const char* name;
    std::function<void(frmMain*)> save;
  } routes[] = {
      {"File > Save", [](frmMain*) { ASSERT_TRUE(Trigger(mnuFileSave)); }},
      {"Ctrl+S",
       [](frmMain* m) {
         QApplication::setActiveWindow(m);
         m->activateWindow();
         QTest::keyClick(m, Qt::Key_S, Qt::ControlModifier);
       }},
      {"the toolbar's Save",
       [](frmMain* m) {
         auto* button = qobject_cast<QToolButton*>(m->ToolbarMain->widgetForAction(Action(tbSave)));
         ASSERT_NE(button, nullptr);
         ASSERT_TRUE(button->isEnabled());
         button->click();
       }},
      {"the status bar's FileData panel", [](frmMain*) { StatusBar_PanelClick(QStringLiteral("FileData")); }},
  };
  int k = 0;
  for (const Edit& e : edits) {
    for (const auto& r : routes) {
      SCOPED_TRACE(testing::Message() << e.name << ", saved by " << r.name);
      const QString path = Write(QStringLiteral("запись %1.klv").arg(k++), bytes);
      const klv::KlvHeader was = HeaderOnDisk(path);
      OpenAt(path, 1);
      // Nothing to save yet, and Save says so.
      EXPECT_FALSE(Enabled(mnuFileSave));
      EXPECT_TRUE(Action(mnuFileSave)->statusTip().contains(QStringLiteral("запись уже в своем файле")))
          << Action(mnuFileSave)->statusTip().toStdString();
      dialogs::Script::Clear();
      e.run();
      scriptedmain::Flush();
      ASSERT_FALSE(DataSave);
      // Every route to Save is open.
      EXPECT_TRUE(Enabled(mnuFileSave));
      EXPECT_TRUE(walker.Reachable(*FindCommand(mnuFileSave)));
      EXPECT_TRUE(Enabled(tbSave));
      EXPECT_EQ(Action(mnuFileSave)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
      const std::int32_t markers = MarkerN;
      dialogs::Script::Clear();
      dialogs::Script::ClearShown();
      r.save(main);
      scriptedmain::Flush();

      const klv::KlvHeader now = HeaderOnDisk(path);
      EXPECT_EQ(Content(path).mid(klv::kHeaderLength),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()))
                    .mid(klv::kHeaderLength));
      EXPECT_EQ(now.MarkerN, markers) << "the edit never reached the file";
      // The file's own rates, whatever memory says.
      EXPECT_EQ(now.FreqADC, was.FreqADC);
      EXPECT_EQ(now.FreqDesc, was.FreqDesc);
      EXPECT_EQ(now.FreqDescR, was.FreqDescR);
      EXPECT_EQ(now.StepDesc, was.StepDesc);
      EXPECT_FLOAT_EQ(now.SignalDuration, static_cast<float>(kFrames / 1000.0));
      for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(now.ChannelType[i], was.ChannelType[i]);
        EXPECT_EQ(now.ChannelVolume[i], was.ChannelVolume[i]);
      }
      const QStringList shown = recordkinds::Shown();
      if (e.staysInMemory) {
        ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" // ")).toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("только в памяти"))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("частот"))) << shown[0].toStdString();
        EXPECT_FALSE(DataSave);
        EXPECT_TRUE(Enabled(mnuFileSave));
      } else {
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QStringLiteral(" // ")).toStdString();
        EXPECT_TRUE(DataSave);
        EXPECT_FALSE(Enabled(mnuFileSave));
      }
      // The file opens again at the rate of its samples.
      DataSave = true;
      PathFileData = path;
      ASSERT_TRUE(Host().OpenFile(path));
      scriptedmain::Flush();
      EXPECT_EQ(FreqDesc, kChannelRate);
      EXPECT_EQ(MarkerN, markers);
    }
  }
}

// ---- Save the moment a block becomes unsaved work ---------------------------------------------------

TEST_F(BlockLabels, SaveIsOfferedRightAfterAStopThatLeftABlockInNoFile) {
  ASSERT_TRUE(recordkinds::Make(Kind::ContinuousBlock, data_.path(), QString()));
  EXPECT_TRUE(DataSave);
  EXPECT_FALSE(Enabled(mnuFileSave));
  EXPECT_TRUE(Action(mnuFileSave)->statusTip().contains(QStringLiteral("запись уже в своем файле")))
      << Action(mnuFileSave)->statusTip().toStdString();

  ASSERT_TRUE(recordkinds::Make(Kind::BlockInNoFile, data_.path(), QString()));
  ASSERT_FALSE(DataSave);
  ASSERT_TRUE(RecordFilePath.isEmpty());
  // No menu refresh in between: the stop itself left Save offered.
  EXPECT_TRUE(Enabled(mnuFileSave));
  EXPECT_TRUE(Enabled(tbSave));
  const QString saved = Path(QStringLiteral("Блок.klv"));
  dialogs::Script::Clear();
  dialogs::Script::PushText(saved);
  QApplication::setActiveWindow(main);
  main->activateWindow();
  QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
  scriptedmain::Flush();
  EXPECT_TRUE(QFile::exists(saved)) << "Ctrl+S saved nothing";
  EXPECT_TRUE(DataSave);
}

}  // namespace
