// The recording setup's edits that are not applied never reach the record:
// with "Настройка измерений" open and a tab's values changed, every way a
// record leaves the program (Save of a continuous recording's header, Save
// to a new file, Save over its own file, export) writes the record as it
// is, and the values every computation reads stay those of the record. The
// files are read back field by field at the offsets of the version-20
// header.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSlider>
#include <QComboBox>
#include <QTabWidget>
#include <QPushButton>
#include <cstring>
#include <functional>

#include "acquisition/frmSetupRec.h"
#include "datafiles/files_fixture.h"
#include "datafiles/modFileCommands.h"

namespace {

using filestest::FilesTest;

std::int32_t Long(const QByteArray& b, int at) {
  std::int32_t v = 0;
  std::memcpy(&v, b.constData() + at, 4);
  return v;
}
std::int32_t Field(const QByteArray& b, const char* name) { return Long(b, fx::OffsetOf(20, name)); }

// Channels 1 and 2 at 2,000 Hz: 1,000 Hz a channel.
fx::Values TwoChannels(std::int32_t modeRec) {
  fx::Values x = fx::Distinct(20);
  for (int c = 0; c < 32; ++c) {
    x.num["ChannelOn"][static_cast<std::size_t>(c)] = c < 2 ? 1 : 0;
    x.num["ChannelType"][static_cast<std::size_t>(c)] = 5;
  }
  x.num["ModeRec"] = {static_cast<double>(modeRec)};
  x.num["FreqADC"] = {2000};
  x.num["FreqDesc"] = {1000};
  x.num["FreqDescR"] = {1000};
  x.num["FirstChannelActive"] = {1};
  x.num["Imposition"] = {0};
  return x;
}

struct Tab {
  const char* name;
  std::function<void(frmSetupRec*)> edit;
};

const Tab kTabs[] = {
    {"continuous, 32,000 Hz",
     [](frmSetupRec* d) {
       d->SSTab->setCurrentIndex(0);
       d->sldFreqSolid->setValue(6);
     }},
    {"cyclic, 32,000 Hz for 10 s",
     [](frmSetupRec* d) {
       d->SSTab->setCurrentIndex(1);
       d->sldFreqCycle->setValue(6);
       d->cmbRecTimeSecCycle->setCurrentIndex(10);
     }},
    {"rotor-bound, 1,024 frames",
     [](frmSetupRec* d) {
       d->SSTab->setCurrentIndex(2);
       d->cmbSignalDataN->setCurrentIndex(1);
     }},
};

class SetupRecSave : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    FreqMaxADC = 100000;
    ReminderDetectADC = false;  // no module: no reminder box
    ChannelsOnCount = 2;
  }
  void TearDown() override {
    frmSetupRec::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FilesTest::TearDown();
  }
  // Opens the record, edits a tab of the recording setup (not applied),
  // runs a route with the window open and closes the window.
  void EditThen(const QString& record, const Tab& tab, const std::function<void()>& route) {
    dialogs::Script::Clear();  // no answer left over from another route
    PathFileData = record;
    ASSERT_TRUE(OpenFile());
    const std::int32_t mode = ModeRec, rate = FreqDesc, adc = FreqADC, frames = SignalDataN;
    const std::int32_t recorded = RecordedFrameCount();
    frmSetupRec* d = frmSetupRec::Show();
    tab.edit(d);
    dialogs::Script::ClearShown();
    route();
    // What the record's computations read is the record's.
    EXPECT_EQ(ModeRec, mode);
    EXPECT_EQ(FreqDesc, rate);
    EXPECT_EQ(FreqDescR, rate);
    EXPECT_EQ(FreqADC, adc);
    EXPECT_EQ(SignalDataN, frames);
    EXPECT_EQ(RecordedFrameCount(), recorded);
    d->cmdCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

TEST_F(SetupRecSave, UnappliedEditsNeverReachTheFile) {
  // A continuous recording of 3,000 frames (3.0 s) and a cyclic record of
  // 4,096 frames, both 1,000 Hz a channel.
  auto continuous = fx::Header(20, TwoChannels(0));
  fx::AppendInterleaved(continuous, {1, 2}, 3000);
  fx::Values cyclicValues = TwoChannels(1);
  cyclicValues.num["SignalDataN"] = {4096};
  cyclicValues.num["SignalDuration"] = {4.096};
  auto cyclic = fx::Header(20, cyclicValues);
  fx::AppendChannelMajor(cyclic, {1, 2}, 4096);
  const std::int64_t cyclicBytes = 23100 + 4096 * 2 * 2;

  for (const Tab& tab : kTabs) {
    SCOPED_TRACE(tab.name);
    // Each route on its own: a failed assertion ends only its route.
    [&] {
      SCOPED_TRACE("Save of the continuous recording: its header rewritten");
      const QString path = Write("cont.klv", continuous);
      EditThen(path, tab, [] { mnuFileSave_Click(); });
      EXPECT_TRUE(dialogs::Script::ShownDialogs().empty()) << LastText().toStdString();
      const QByteArray b = ReadAll(path);
      ASSERT_EQ(b.size(), static_cast<qsizetype>(continuous.size()));
      EXPECT_EQ(Field(b, "ModeRec"), 0);
      EXPECT_EQ(Field(b, "FreqADC"), 2000);
      ASSERT_TRUE(OpenFile());
      EXPECT_EQ(FreqDesc, 1000);
      EXPECT_DOUBLE_EQ(TimeRecord, 3.0);
    }();
    for (const bool over : {false, true})
      [&] {
        SCOPED_TRACE(over ? "Save over its own file" : "Save to a new file");
        const QString path = Write("cyc.klv", cyclic);
        const QString target = over ? path : Path("as.klv");
        EditThen(path, tab, [&] {
          dialogs::Script::PushText(target);
          if (over) dialogs::Script::Push(vbOK);
          mnuFileSave_Click();
        });
        const QByteArray b = ReadAll(target);
        ASSERT_EQ(b.size(), cyclicBytes);
        EXPECT_EQ(Field(b, "ModeRec"), 1);
        EXPECT_EQ(Field(b, "SignalDataN"), 4096);
        EXPECT_EQ(Field(b, "FreqDesc"), 1000);
        EXPECT_EQ(Field(b, "FreqDescR"), 1000);
        EXPECT_EQ(Field(b, "FreqADC"), 2000);
        EXPECT_EQ(b.mid(23100),
                  QByteArray(reinterpret_cast<const char*>(cyclic.data()) + 23100, 4096 * 2 * 2))
            << "samples";
      }();
    [&] {
      SCOPED_TRACE("export");
      const QString path = Write("cyc.klv", cyclic);
      EditThen(path, tab, [&] {
        dialogs::Script::PushText(Path("out.wav"));
        mnuFileExport_Click();
      });
      const QByteArray w = ReadAll(Path("out.wav"));
      ASSERT_GE(w.size(), 44);
      EXPECT_EQ(Long(w, 24), 1000);          // samples a second
      EXPECT_EQ(Long(w, 40), 4096 * 2 * 2);  // the data chunk: every frame, two channels
      EXPECT_EQ(w.size(), 44 + 4096 * 2 * 2);
      QFile::remove(Path("out.wav"));
    }();
  }
}

}  // namespace
