// The Service menu's tools in the real main window: each item opens its one
// window, owned by the main window, and a second choice shows it again; the
// shut-down closes the ruler. Each window is saved as a screenshot for a
// person to look at.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

#include "core/PictureBox.h"
#include "core/modViewHooks.h"
#include "mainwindow/main_fixture.h"
#include "service_fixture.h"
#include "support/DrawingKit.h"
#include "tools/ToolWidgets.h"
#include "tools/service/frmGenerator.h"
#include "tools/service/frmPlayerSound.h"
#include "tools/service/frmServiceDetectSensor.h"
#include "tools/service/frmServiceDetectSensorVibro.h"
#include "tools/service/frmServiceEvaluation.h"
#include "tools/service/frmServiceLineka.h"
#include "tools/service/frmServiceOtmetchick.h"
#include "tools/service/frmServiceSoundAlarm.h"
#include "tools/service/modServiceCommands.h"

namespace {

// Drives the Service menu through the real command table: SetUp installs the service commands and
// puts recorders in place of the tone and sound outputs, and the tests trigger items by id. Choose
// is the common path, triggering an item, checking the window's owner and visibility, and
// triggering it again. The other two tests cover the items greyed during a measurement and the
// closing of the main window. The windows, settings and signal record are process-wide, so
// TearDown unloads the windows while the main window still exists, and only then takes the
// recorders away.
class ServiceMenu : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    drawing::UsePinnedFont();
    MainWindowTest::SetUp();
    SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
    SetToneOutput(&tones);
    SetSoundPlayer(&sounds);
    InstallServiceCommands();
    RefreshToolbarMainMenu();
    // A record for the player: a decaying 3 Hz swing on channel 1.
    SignalDataN = 16384;
    // 16384 samples at 1024 a second make 16 seconds. The swing starts near 900 codes and has
    // decayed to about 146 at the end (900 · e^-1.82), so it stays well inside 16 bits.
    FreqDesc = 1024;
    ChannelYm(1) = 1000;
    ChannelKu(1) = 1.25f;
    for (std::int32_t f = 1; f <= SignalDataN; ++f)
      SignalData(1, f) = static_cast<std::int16_t>(
          std::lround(900 * std::exp(-f / 9000.0) * std::sin(2 * M_PI * 3 * f / FreqDesc)));
    SignalData.MarkAllChanged();
  }
  void TearDown() override {
    for (const bool* flag : {&PlayerSoundLoaded, &ServiceSoundAlarmLoaded, &ServiceLinekaLoaded})
      formhost::UnloadByFlag(flag);
    frmServiceDetectSensor::Unload();
    frmServiceDetectSensorVibro::Unload();
    frmServiceEvaluation::Unload();
    frmGenerator::Unload();
    frmServiceOtmetchick::Unload();
    // Deferred deletions are not run by a plain processEvents here, so they are sent by hand. The
    // tools are children of the main window and have to be gone before the base TearDown deals
    // with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::TearDown();
    // The recorders are members of this fixture, so the global pointers to them must be cleared
    // before it is destroyed.
    SetToneOutput(nullptr);
    SetSoundPlayer(nullptr);
    ResetSettingsLocale();
  }

  // Triggers the item and returns the window it shows.
  template <class Form>
  Form* Choose(CommandId id) {
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. The caller
    // gets null on failure and has to assert it itself.
    EXPECT_TRUE(Enabled(id));
    Trigger(id);
    QCoreApplication::processEvents();
    Form* f = Form::Instance();
    EXPECT_NE(f, nullptr);
    if (!f) return nullptr;
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->parentWidget(), main);
    EXPECT_FALSE(f->isModal());
    // One instance: the item shows the same window again.
    Trigger(id);
    EXPECT_EQ(Form::Instance(), f);
    return f;
  }

  servicetest::RecordingTones tones;
  servicetest::RecordingSounds sounds;
};

TEST_F(ServiceMenu, EveryItemOpensItsWindow) {
  servicetest::SimInputs sim;
  sim.Set(2, "dc 9");

  auto* runout = Choose<frmServiceDetectSensor>(mnuServiceDetectSensor);
  ASSERT_TRUE(runout);
  EXPECT_EQ(runout->windowTitle(), QStringLiteral("Тарировка датчиков биения"));
  // The list counts from zero like the simulated inputs, so index 2 reads the input set above.
  runout->cmbChannel->setCurrentIndex(2);
  // The input is changed before each press of OK, so the four readings differ.
  for (const char* v : {"9", "8.5", "7.9", "7.45"}) {
    sim.Set(2, std::string("dc ") + v);
    runout->cmdOK->click();
  }
  drawing::SaveScreenshot(runout, QStringLiteral("frmServiceDetectSensor"));

  auto* vibro = Choose<frmServiceDetectSensorVibro>(mnuServiceDetectSensorIVP);
  ASSERT_TRUE(vibro);
  EXPECT_EQ(vibro->windowTitle(), QStringLiteral("Тарировка датчиков вибрации"));
  SetCellText(vibro->MSFlexGrid, 1, 1, QStringLiteral("8"));
  SetCellText(vibro->MSFlexGrid, 2, 1, QStringLiteral("9"));
  SetCellText(vibro->MSFlexGrid, 1, 4, QStringLiteral("80"));
  // Cells filled by code need the result worked out by an explicit call. Here the ratios are 0.80
  // and 0.90 in the 10 µm column and 0.80 in the 100 µm column.
  vibro->AccountVibro();
  drawing::SaveScreenshot(vibro, QStringLiteral("frmServiceDetectSensorVibro"));

  auto* evaluation = Choose<frmServiceEvaluation>(mnuServiceEvaluation);
  ASSERT_TRUE(evaluation);
  drawing::SaveScreenshot(evaluation, QStringLiteral("frmServiceEvaluation"));

  auto* generator = Choose<frmGenerator>(mnuServiceGenerator);
  ASSERT_TRUE(generator);
  drawing::SaveScreenshot(generator, QStringLiteral("frmGenerator"));

  auto* marker = Choose<frmServiceOtmetchick>(mnuServiceOtm);
  ASSERT_TRUE(marker);
  drawing::SaveScreenshot(marker, QStringLiteral("frmServiceOtmetchick"));

  auto* player = Choose<frmPlayerSound>(mnuServicePlayerSound);
  ASSERT_TRUE(player);
  player->CursorX = 120;  // as while playing
  player->pctSignal->update();
  drawing::SaveScreenshot(player, QStringLiteral("frmPlayerSound"));

  auto* alarm = Choose<frmServiceSoundAlarm>(mnuServiceSoundAlarm);
  ASSERT_TRUE(alarm);
  drawing::SaveScreenshot(alarm, QStringLiteral("frmServiceSoundAlarm"));

  // The ruler: the frame alone, shown over the main window.
  QCoreApplication::processEvents();
  auto* ruler = Choose<frmServiceLineka>(mnuServiceLineka);
  ASSERT_TRUE(ruler);
  // 4 pixels is the frame's left side, so the cursor stands 98 pixels into the inside: 98 · 360 /
  // 392 = 90.
  QCursor::setPos(ruler->geometry().x() + 4 + 98, ruler->geometry().y() + 40);
  ruler->Timer1_Timer();
  EXPECT_EQ(ruler->windowTitle(), QStringLiteral("90°"));  // 98 of 392 pixels
  QImage frame = ruler->grab().toImage();
  QImage shown = main->grab().toImage();
  const QPoint at = main->mapFromGlobal(ruler->geometry().topLeft());
  {
    QPainter p(&shown);
    // The ruler's mask leaves out its inside. Clipping to it lets the main window show through in
    // the composed picture, as it does on the screen. The painter's own block ends it before the
    // image is saved.
    p.setClipRegion(ruler->mask().translated(at));
    p.drawImage(at, frame);
  }
  drawing::SaveScreenshot(shown, QStringLiteral("frmServiceLineka"));
}

// Both calibrations read the module on a connection of their own: idle
// only, as the phase marker and the player; greyed with the reason.
TEST_F(ServiceMenu, AcquisitionLocksTheFourItemsThatTouchTheModuleOrTheRecord) {
  SetChecked(mnuFileRecord, true);
  // The mark alone is not enough for the check: the refresh brings the items' enabled state and
  // status tips up to date.
  RefreshToolbarMainMenu();
  for (CommandId id :
       {mnuServiceDetectSensor, mnuServiceDetectSensorIVP, mnuServiceOtm, mnuServicePlayerSound}) {
    EXPECT_FALSE(Enabled(id)) << Action(id)->text().toStdString();
    EXPECT_TRUE(Action(id)->statusTip().startsWith(QStringLiteral("Идет измерение:")))
        << Action(id)->statusTip().toStdString();
  }
  for (CommandId id : {mnuServiceEvaluation, mnuServiceLineka, mnuServiceGenerator, mnuServiceSoundAlarm})
    EXPECT_TRUE(Enabled(id)) << Action(id)->text().toStdString();
  SetChecked(mnuFileRecord, false);
  RefreshToolbarMainMenu();
}

TEST_F(ServiceMenu, ShutDownClosesTheRulerWhichKeepsItsPlace) {
  Trigger(mnuServiceLineka);
  QCoreApplication::processEvents();
  ASSERT_TRUE(ServiceLinekaLoaded);
  // The left edge at 40 pixels is stored as 40 · 15 = 600 twips, the value expected after the
  // close.
  frmServiceLineka::Instance()->setGeometry(40, 50, 300, 60);
  DataSave = true;
  main->close();
  // The window's deletion is only queued by the close, so it is carried out here before the flag
  // and the setting are read.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(ServiceLinekaLoaded);
  EXPECT_EQ(GetSetting(QStringLiteral("Lineka"), QStringLiteral("LinekaL")), QStringLiteral("600"));
  main = nullptr;  // gone with its close
}

}  // namespace
