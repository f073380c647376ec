// While a measurement runs, every live value reads the frames measured so
// far and nothing after them: the parameter bar (its panels and their
// tips), the values it leaves in the store for programs outside
// (Ch<n>Parameter<k>), the parameters page and the parameter table. Each
// kind of measurement (a cyclic one in memory, a recording to a file, the
// stationary mode) is sampled as its buffer fills; after the stop, the
// frames each sample had measured are made a record of their own (the
// buffer behind them holding something else) and read again: every surface
// reads what it read live, a "?" with its reason where the frames were too
// few.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QClipboard>
#include <QTableWidget>
#include <vector>

#include "compute/ChannelStep.h"
#include "core/KeyedStatusBar.h"
#include "core/modConfig.h"
#include "core/modRefresh.h"
#include "model/SharedNames.h"
#include "model/modRegistry.h"
#include "program/record_files.h"
#include "signalview/frmViewSignal.h"
#include "views/parameters/ParametersPage.h"
#include "views/parameters/frmViewParameters.h"
#include "views/parameters/frmViewTable.h"

using namespace acqfixture;

namespace {

constexpr std::int32_t kChannels = 3;

// What the engineer and programs outside read.
struct Surfaces {
  std::vector<QString> bar;    // each panel's text and tip
  std::vector<QString> store;  // Ch<n>Parameter1..32 of the active channel
  QString page;
  std::vector<QString> table;  // every cell
  bool operator==(const Surfaces&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Surfaces& s) {
  auto list = [&os](const char* name, const std::vector<QString>& v) {
    os << name << ":";
    for (const QString& t : v) os << " [" << t.toStdString() << "]";
    os << "\n";
  };
  list("bar", s.bar);
  list("store", s.store);
  os << "page: " << s.page.toStdString() << "\n";
  list("table", s.table);
  return os;
}

// A sample: the frames measured so far, their codes and what was read.
struct Sample {
  std::int32_t frames = 0;
  std::int32_t rate = 0;
  std::int32_t recordingActive = 0;  // whether the bar left values for programs outside
  std::vector<std::int16_t> codes;  // frames 1..frames of channels 1..kChannels
  Surfaces read;
};

void WaitForTheTable() {
  if (!ViewTableLoaded) return;
  TurnUntilRefreshed();
  while (frmViewTable::Instance()->RowsPending()) QCoreApplication::processEvents();
}

Surfaces ReadSurfaces() {
  Surfaces s;
  frmViewSignal* v = frmViewSignal::Instance();
  for (int k = 1; k <= 6; ++k) {
    const QString key = QString::number(k);
    if (!v->StatusBarParameter->Has(key)) continue;
    s.bar.push_back(v->StatusBarParameter->Text(key) + QStringLiteral(" | ") +
                    v->StatusBarParameter->ToolTip(key));
  }
  for (int k = 1; k <= 32; ++k)
    s.store.push_back(GetSetting(kChannel, QStringLiteral("Ch%1Parameter%2").arg(ActiveChannel).arg(k)));
  s.page = ParametersPageText(false).value_or(QString());
  const frmViewTable* t = frmViewTable::Instance();
  for (int r = 0; r < t->MSFlexGrid1->rowCount(); ++r)
    for (int c = 0; c < t->MSFlexGrid1->columnCount(); ++c) s.table.push_back(t->CellText(r, c));
  return s;
}

// The surfaces as they stand, with the codes of the `measured` frames the
// module has given so far.
Sample TakeSample(std::int32_t measured) {
  WaitForTheTable();
  Sample s;
  s.frames = measured;
  s.rate = FreqDesc;
  s.recordingActive = RecordingActive;
  for (std::int32_t c = 1; c <= kChannels; ++c)
    for (std::int32_t f = 1; f <= s.frames; ++f) s.codes.push_back(SignalData(c, f));
  s.read = ReadSurfaces();
  return s;
}

// The sample's frames as the record in memory, behind them codes no
// measurement gave, read again.
Surfaces ReadAgain(const Sample& s, std::int32_t bufferFrames) {
  SignalDataN = bufferFrames;
  FreqDesc = s.rate;
  std::size_t i = 0;
  for (std::int32_t c = 1; c <= kChannels; ++c) {
    for (std::int32_t f = 1; f <= s.frames; ++f) SignalData(c, f) = s.codes[i++];
    for (std::int32_t f = s.frames + 1; f <= bufferFrames; ++f) SignalData(c, f) = 3000;
  }
  SignalData.MarkAllChanged();
  ViewBegin = 1;
  ViewEnd = bufferFrames;
  SelectBegin = SelectEnd = 0;
  SetSignalDataNRecorded(s.frames);
  // The bar leaves its values for programs outside while a measurement
  // runs, as it did when the sample was taken.
  DeleteChannelParameterKeys();
  RecordingActive = s.recordingActive;
  AccountAllAndRefresh(1);
  TurnUntilRefreshed();
  WaitForTheTable();
  const Surfaces read = ReadSurfaces();
  RecordingActive = 0;
  return read;
}

class LiveValues : public recordfiles::RecordWindowTest {
 protected:
  void SetUp() override {
    RecordWindowTest::SetUp();
    SetChannels(kChannels);
    BlockSizeFFTa = BlockSizeFFTr = 1024;  // the bands read the spectrum over 1,024-frame blocks
    DeleteChannelParameterKeys();
    for (int c = 1; c <= kChannels; ++c) {
      ChannelType(c) = 1;  // vibration displacement: the bands, the harmonic, the page and the table
      ChannelKu(c) = 1;
      ChannelActive(c) = 1;
    }
    SetChecked(mnuSignalStatusBarParameter, true);
    frmViewSignal::Show()->resize(900, 500);
    frmViewParameters::Show();
    frmViewTable::Show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    SetChecked(mnuSignalStatusBarParameter, false);
    frmViewTable::Unload();
    frmViewParameters::Unload();
    frmViewSignal::Unload();
    FlushDeletes();
    RecordWindowTest::TearDown();
  }

  // Every sample read again after the stop reads as it did live.
  void ExpectSamplesReadAgain(const std::vector<Sample>& samples, std::int32_t bufferFrames) {
    for (const Sample& s : samples) {
      SCOPED_TRACE(testing::Message() << s.frames << " frames measured of " << bufferFrames);
      EXPECT_EQ(ReadAgain(s, bufferFrames), s.read);
    }
  }
};

// The module: a slow swing, a steady offset and a faster line on channel 1,
// others on channels 2 and 3, at a real-time clock so that the buffer fills
// while the test samples it.
std::string Inputs() {
  return SimClock(1) +
         "[Corrections]\nAdcOffset=0 0 0 0\nAdcScale=1 1 1 1\n[Inputs]\n"
         "In0=dc 0.8; sine 1 1.39 0; sine 0.3 40\nIn1=sine 0.6 1.39 90; sine 0.2 7\nIn2=dc -0.5; sine 0.4 3\n";
}

TEST_F(LiveValues, ACyclicMeasurementReadsTheFramesItHasFilled) {
  SimModule sim(Inputs());
  ModeRec = 1;
  FreqDescR = FreqDesc = 1000;
  SignalDataN = 8192;
  BlockSizeRealTime = 512;
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  RecordTimer()->stop();
  // Before the first block nothing was measured.
  EXPECT_EQ(RecordedWindowNow().frames, 0);
  std::vector<Sample> samples;
  std::int32_t last = 0;
  while (samples.size() < 4) {
    ASSERT_TRUE(TickUntil([&] { return RecordPosition > last; }));
    TurnUntilRefreshed();
    last = RecordPosition;
    if (last >= SignalDataN) break;
    samples.push_back(TakeSample(last));
    EXPECT_EQ(RecordedWindowNow().frames, last);
  }
  ASSERT_GE(samples.size(), 2u);
  EndAndStop();
  ASSERT_FALSE(Checked(mnuFileRecord));
  EXPECT_EQ(MeasuredFrames(), -1);
  ExpectSamplesReadAgain(samples, 8192);
}

TEST_F(LiveValues, ARecordingToAFileReadsItsBlockAsItFills) {
  SimModule sim(Inputs());
  ModeRec = 0;
  FreqADC = 3000;
  FreqDescR = FreqDesc = 1000;
  TakeGlobalsAsSetup();
  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  RecordTimer()->stop();
  EXPECT_EQ(RecordedWindowNow().frames, 0);
  const std::int32_t ring = SignalDataN;
  std::vector<Sample> samples;
  std::int32_t last = 0;
  while (samples.size() < 3) {
    ASSERT_TRUE(TickUntil([&] { return RecordPosition > last; }));
    TurnUntilRefreshed();
    last = RecordPosition;
    samples.push_back(TakeSample(last));
    EXPECT_EQ(RecordedWindowNow().frames, last);
  }
  EndAndStop();
  ASSERT_FALSE(Checked(mnuFileRecord));
  EXPECT_EQ(MeasuredFrames(), -1);
  ExpectSamplesReadAgain(samples, ring);
}

TEST_F(LiveValues, TheStationaryModeReadsTheFramesItHasFilled) {
  // Three blocks of 512 frames come, then the module stops answering: the
  // history holds 1,536 frames of its 8,192.
  SimModule sim(Inputs() + "[Hang]\nReadData=4\n");
  ModeRec = 1;
  FreqDescR = FreqDesc = 1000;
  SignalDataN = 8192;
  BlockSizeRealTime = 512;
  TakeGlobalsAsSetup();
  frmServiceStationaryMode* w = frmServiceStationaryMode::Load();
  w->show();
  w->cmdStartStop_Click();
  ASSERT_TRUE(w->Running());
  EXPECT_EQ(RecordedWindowNow().frames, 0);
  auto* copy = KelvoraExport<decltype(CopySignalData)>("CopySignalData");
  ASSERT_NE(copy, nullptr);
  auto filled = [copy] {
    std::int32_t fill = 0, scrolled = 0;
    copy(nullptr, &fill, &scrolled);
    return fill;
  };
  ASSERT_TRUE(TickUntil([&] { return filled() >= 3 * 512; }, 60000, [] { QCoreApplication::processEvents(); }));
  ASSERT_EQ(filled(), 3 * 512);
  // The mode's tick takes the last block (when its timer has not yet).
  w->Timer1_Timer();
  w->Timer1->stop();
  // Whatever computes meanwhile (a channel chosen, a window opened).
  AccountAllAndRefresh(1);
  TurnUntilRefreshed();
  const std::vector<Sample> samples{TakeSample(3 * 512)};
  EXPECT_EQ(RecordedWindowNow().frames, 3 * 512);
  w->Timer1->start(1);
  w->cmdStartStop_Click();
  ASSERT_FALSE(w->Running());
  EXPECT_EQ(MeasuredFrames(), -1);
  frmServiceStationaryMode::Unload();
  FlushDeletes();
  ExpectSamplesReadAgain(samples, 8192);
}

}  // namespace
