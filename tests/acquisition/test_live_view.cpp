// A measurement in memory with the signal view open: the view follows the
// frames the pump copies (through the refresh step), drawing the live
// sine of the simulated module in the channel's colour.
#include "acq_fixture.h"
#include "compute/ParameterSnapshot.h"
#include "model/SignalPyramid.h"
#include "signalview/SignalPicture.h"
#include "signalview/frmViewSignal.h"
#include "support/DrawingKit.h"

using namespace acqfixture;

namespace {

class LiveView : public AcquisitionTest {};

// Pixels of the channel's trace colour in the picture.
int TracePixels(frmViewSignal* v, int channel) {
  v->FlushPicture();
  const QImage& img = v->pctSignal->Buffer();
  return drawing::CountColor(img, img.rect(), VbColor(ChannelColor(channel)));
}

}  // namespace

TEST_F(LiveView, TheSignalViewFollowsAMeasurementInMemory) {
  // A 2 V sine at 2 Hz on input 0 (channel 1), nothing on the others.
  SimModule sim(
      "[Corrections]\nAdcOffset=0 0 0 0\nAdcScale=1 1 1 1\n[Inputs]\nIn0=sine 2 2\nIn1=dc 0\nIn2=dc 0\n");
  SetChannels(3);
  for (int c = 1; c <= 3; ++c) {
    ChannelColor(c) = 0x0000C0 * c;  // distinct colours, channel in the low bits
    EncodeChannelInColor(c);
  }
  ChannelKu(1) = 1;
  AutoY0 = true;  // zero lines and scales follow the signal
  SignalDataN = 4096;
  TakeGlobalsAsSetup();
  for (std::int32_t f = 1; f <= SignalDataN; ++f) SignalData(1, f) = 0;
  SignalData.MarkAllChanged();
  frmViewSignal* v = frmViewSignal::Show();
  v->resize(800, 500);
  QCoreApplication::processEvents();
  const int before = TracePixels(v, 1);

  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  ASSERT_TRUE(TickUntil([] { return RecordPosition >= 4096; }));
  TurnUntilRefreshed();
  // 2 V is 1,600 codes: the codes swing through the record and the trace,
  // flat before, now spans many rows of the picture.
  std::int16_t lo = 0, hi = 0;
  for (std::int32_t f = 1; f <= SignalDataN; ++f) {
    lo = std::min(lo, SignalData(1, f));
    hi = std::max(hi, SignalData(1, f));
  }
  EXPECT_LT(lo, -1500);
  EXPECT_GT(hi, 1500);
  const int during = TracePixels(v, 1);
  EXPECT_GT(during, before * 3);
  drawing::SaveScreenshot(v, QStringLiteral("frmViewSignal_live"));
  EndAndStop();
  EXPECT_FALSE(Checked(mnuFileRecord));
  frmViewSignal::Unload();
  FlushDeletes();
}

TEST_F(LiveView, TheFirstRefreshOfAMeasurementComputesOverTheWindowTheViewShows) {
  // A record of 1,024 frames on screen, with the parameter bar; the
  // measurement's history holds 4,096. The view lays its window out over
  // the measurement's frames as it starts, so that the first refresh
  // computes the active channel's spectrum once, over the window the bar
  // then shows (not over the last record's, to compute it again when the
  // view follows the new length).
  SimModule sim("[Corrections]\nAdcOffset=0 0 0 0\nAdcScale=1 1 1 1\n[Inputs]\nIn0=sine 2 2\n");
  SetChannels(3);
  SignalDataN = 4096;
  TakeGlobalsAsSetup();
  SetSignalDataNRecorded(1024);
  ViewBegin = 1;
  ViewEnd = 1024;
  SetChecked(mnuSignalStatusBarParameter, true);
  struct BarOff {
    ~BarOff() { SetChecked(mnuSignalStatusBarParameter, false); }
  } barOff;
  frmViewSignal* v = frmViewSignal::Show();
  v->resize(800, 500);
  QCoreApplication::processEvents();
  ASSERT_LE(ViewEnd, 1024);

  Trigger(mnuFileRecord);
  ASSERT_TRUE(Checked(mnuFileRecord));
  RecordTimer()->stop();
  TurnUntilRefreshed();
  int spectra = 0;
  SetExportCallObserver([&](const char* name) { spectra += std::string(name) == "AccountSpectrFull"; });
  ASSERT_TRUE(TickUntil([] { return RecordPosition > 0; }));
  TurnUntilRefreshed();
  SetExportCallObserver({});
  EXPECT_FALSE(RefreshRunning());
  EXPECT_EQ(spectra, 1);
  EXPECT_GT(ViewEnd, 1024);
  EXPECT_TRUE(ParameterSnapshotCurrent());
  EndAndStop();
  frmViewSignal::Unload();
  FlushDeletes();
}
