// The plug-in windows in the real main window: the menu "Плагин" opens each
// as its owner rule says, the layout "Сигнал + АФХ" opens the signal view
// and the characteristic, the refresh step, the active-channel refresh and
// the background command redraw them, closing the views closes them.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/PictureBox.h"
#include "compute/modAccount.h"
#include "core/UnloadViewForms.h"
#include "core/modConfig.h"
#include "core/modRefresh.h"
#include "mainwindow/main_fixture.h"
#include "signalview/modSignalViewCommands.h"
#include "support/DrawingKit.h"
#include "tools/plugins/frmPluginAF.h"
#include "tools/plugins/frmPluginBasein.h"
#include "tools/plugins/frmPluginVodovod.h"
#include "tools/plugins/modPluginCommands.h"

namespace {

constexpr std::int32_t kGrid = 0x404040;

class PluginsInMain : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallSignalViewCommands();
    InstallPluginCommands();
    ColorGrid = kGrid;
    ColorBackKitSel = 0;
    SignalDataN = 5000;
    FreqDesc = FreqDescR = 5000;
    ViewBegin = 1;
    ViewEnd = 1001;
    SelectBegin = SelectEnd = 0;
    for (std::int32_t f = 1; f <= SignalDataN; ++f) {
      SignalData(1, f) = static_cast<std::int16_t>((f - 1) % 100 == 25 ? 1000 : 0);
      SignalData(2, f) = static_cast<std::int16_t>((f - 1) % 100 == 35 ? 500 : 0);
    }
    SignalData.MarkAllChanged();
    ChannelActive(1) = 1;
    ChannelActive(2) = 1;
  }
  void TearDown() override {
    UnloadViewForms();
    frmPluginBasein::Unload();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::TearDown();
  }
  static int GridPixels() {
    const QImage& img = frmPluginAF::Instance()->pctAF->Buffer();
    return drawing::CountColor(img, img.rect().adjusted(1, 1, -1, -1), VbColor(kGrid));
  }
};

TEST_F(PluginsInMain, MenuOpensEachWindowOnce) {
  ASSERT_TRUE(Enabled(mnuPluginAF));
  ASSERT_TRUE(Enabled(mnuPluginBasein));
  ASSERT_TRUE(Enabled(mnuPluginVodovod));

  Trigger(mnuPluginAF);
  QCoreApplication::processEvents();
  ASSERT_TRUE(PluginAFLoaded);
  frmPluginAF* af = frmPluginAF::Instance();
  EXPECT_NE(main->SubWindowOf(af), nullptr);  // a child of the main window's area
  Trigger(mnuPluginAF);
  EXPECT_EQ(frmPluginAF::Instance(), af);
  EXPECT_EQ(main->mdiArea->subWindowList().size(), 1);

  Trigger(mnuPluginBasein);
  ASSERT_TRUE(frmPluginBasein::IsLoaded());
  EXPECT_EQ(frmPluginBasein::Instance()->parentWidget(), main);
  EXPECT_TRUE(frmPluginBasein::Instance()->isVisible());

  Trigger(mnuPluginVodovod);
  ASSERT_TRUE(PluginVodovodLoaded);
  frmPluginVodovod* v = frmPluginVodovod::Instance();
  EXPECT_EQ(v->parentWidget(), main);  // kept with the main window
  EXPECT_TRUE(v->isVisible());
  Trigger(mnuPluginVodovod);
  EXPECT_EQ(frmPluginVodovod::Instance(), v);

  UnloadViewForms();
  EXPECT_FALSE(PluginAFLoaded);
  EXPECT_FALSE(PluginVodovodLoaded);
}

TEST_F(PluginsInMain, LayoutTenShowsTheSignalAndTheCharacteristic) {
  ViewStyle = 10;
  SetViewStyle();
  QCoreApplication::processEvents();
  EXPECT_TRUE(ViewSignalLoaded);
  ASSERT_TRUE(PluginAFLoaded);
  EXPECT_NE(main->SubWindowOf(frmPluginAF::Instance()), nullptr);
  // The views the layout replaced leave at the next turn of the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(main->mdiArea->subWindowList().size(), 2);
  drawing::SaveScreenshot(main, QStringLiteral("frmMain_layout10"));
}

TEST_F(PluginsInMain, RefreshesRedrawTheCharacteristic) {
  Trigger(mnuPluginAF);
  QCoreApplication::processEvents();
  frmPluginAF* af = frmPluginAF::Instance();
  ASSERT_NE(af, nullptr);
  ASSERT_GE(af->State.AFWidth, 50);
  EXPECT_EQ(af->State.AFCount, 10);
  EXPECT_EQ(af->State.AFPhase[0], 36);

  // The selection: the refresh step follows it.
  SelectBegin = 1;
  SelectEnd = 501;
  AccountAllAndRefresh(0);
  EXPECT_EQ(af->State.AFCount, 5);

  // The active-channel refresh (after a zoom, say) does too.
  SelectBegin = 0;
  ViewEnd = 701;
  AccountActiveChannel();
  EXPECT_EQ(af->State.AFCount, 7);

  // A third channel shown: the message instead of the diagram.
  const int diagram = GridPixels();
  ChannelActive(3) = 1;
  AccountAllAndRefresh(0);
  EXPECT_LT(GridPixels(), diagram);
}

TEST_F(PluginsInMain, BackgroundCommandRepaintsTheCharacteristic) {
  Trigger(mnuPluginAF);
  QCoreApplication::processEvents();
  frmPluginAF* af = frmPluginAF::Instance();
  ASSERT_TRUE(af->pctAF->Background().isNull());
  Trigger(mnuViewColorBack, 2);
  EXPECT_FALSE(af->pctAF->Background().isNull());
  // The diagram is drawn over the new background.
  EXPECT_GT(drawing::CountColor(af->pctAF->Buffer(), af->pctAF->Buffer().rect(), QColor(255, 255, 0)), 100);
  drawing::SaveScreenshot(af, QStringLiteral("frmPluginAF_background"));
}

TEST_F(PluginsInMain, RefreshStepRedrawsTheConduit) {
  for (int ch = 1; ch <= 4; ++ch) ChannelType(ch) = 12;
  // No parameter bar: the refresh step leaves the meters' speeds as set here.
  SetChecked(mnuSignalStatusBarParameter, false);
  SetChecked(mnuSpectrStatusBarParameter, false);
  Trigger(mnuPluginVodovod);
  frmPluginVodovod* v = frmPluginVodovod::Instance();
  v->resize(800, 600);
  v->Form_Resize();
  // Channel 1's dot (radius 1 of ray 1, 34 px from the top) in class 0 and
  // then, after the refresh step, in the class of its new speed.
  auto dotClass = [v] {
    const QImage& img = v->pctVodovod->Buffer();
    for (int dx = -7; dx <= 7; ++dx) {
      const std::int32_t c = VbColorOf(img.pixel(400 + dx, 34));
      if (vodovod::GetInColorNumberChannel(c) == 1) return c & ~0x030303;
    }
    return -1;
  };
  // Channel 2 at 1 m/s sets the bounds to 1.4 .. 5.0 m/s with channel 1 at 5.
  VertuschkaSpeed(2) = 1;
  VertuschkaSpeed(1) = 0;
  v->BuildPicture();
  EXPECT_EQ(dotClass(), vodovod::SpeedColor(0));
  VertuschkaSpeed(1) = 5;
  AccountAllAndRefresh(0);
  EXPECT_EQ(dotClass(), vodovod::SpeedColor(10));
}

TEST_F(PluginsInMain, SettingsResetDeletesBothSections) {
  SaveSetting(QStringLiteral("Plugin\\Bassein"), QStringLiteral("LenM"), QStringLiteral("700"));
  SaveSetting(QStringLiteral("Plugin\\Vodovod"), QStringLiteral("VD"), QStringLiteral("100"));
  ResetConfigReg();
  EXPECT_EQ(GetSetting(QStringLiteral("Plugin\\Bassein"), QStringLiteral("LenM")), QString());
  EXPECT_EQ(GetSetting(QStringLiteral("Plugin\\Vodovod"), QStringLiteral("VD")), QString());
}

}  // namespace
