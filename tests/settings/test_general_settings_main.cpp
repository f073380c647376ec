// The general settings in the main window: the Setup menu items, F3, the
// object button and the status bar's object panels, "Типы" over the
// parameters, the hand-over closing the dialogs, and a confirmed reset that
// ends the program without any setting written back.
#include <QComboBox>
#include <QKeySequence>
#include <QMdiArea>
#include <QPushButton>

#include "core/FormHost.h"
#include "core/modDialogs.h"
#include "mainwindow/main_fixture.h"
#include "model/modRegistry.h"
#include "settings/frmConfig.h"
#include "settings/frmSetupColorType.h"
#include "settings/frmSetupObject.h"
#include "settings/frmSetupParameters.h"
#include "settings/frmSetupVertuschka.h"
#include "settings/modGeneralSettingsCommands.h"
#include "signalview/frmViewSignal.h"

namespace {

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class GeneralSettingsMain : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallGeneralSettingsCommands();
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
  }
  void TearDown() override {
    frmSetupColorType::Unload();
    frmSetupObject::Unload();
    frmSetupParameters::Unload();
    frmSetupVertuschka::Unload();
    frmConfig::Unload();
    FlushDeletes();
    ObjectFieldToEdit = 0;
    HoldSettingWrites(false);
    if (main) MainWindowTest::TearDown();
    FlushDeletes();
  }
};

template <class Form>
void ExpectOwnedModeless(QWidget* main) {
  Form* f = Form::Instance();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parentWidget(), main);
  EXPECT_FALSE(f->isModal());
  EXPECT_TRUE(f->isVisible());
}

TEST_F(GeneralSettingsMain, SetupMenuOpensEachDialogOnceOwnedByTheMainWindow) {
  EXPECT_EQ(Action(mnuSetupObject)->shortcut(), QKeySequence(Qt::Key_F3));
  Trigger(mnuSetupObject);
  ExpectOwnedModeless<frmSetupObject>(main);
  EXPECT_TRUE(SetupObjectLoaded);
  Trigger(mnuSetupParameters);
  ExpectOwnedModeless<frmSetupParameters>(main);
  EXPECT_TRUE(SetupParametersLoaded);
  Trigger(mnuSetupVertuschka);
  ExpectOwnedModeless<frmSetupVertuschka>(main);
  Trigger(mnuSetupConfigs);
  ExpectOwnedModeless<frmConfig>(main);
  EXPECT_TRUE(ConfigLoaded);
  // Again: the same windows come to the front.
  frmSetupObject* object = frmSetupObject::Instance();
  Trigger(mnuSetupObject);
  EXPECT_EQ(frmSetupObject::Instance(), object);
  // The main toolbar's object button runs F3's command.
  frmSetupObject::Unload();
  ToolbarMain_ButtonClick(QStringLiteral("Object"));
  EXPECT_TRUE(SetupObjectLoaded);
}

TEST_F(GeneralSettingsMain, StatusBarPanelsOpenTheObjectDialogAtTheirField) {
  const struct {
    const char* panel;
    int field;
  } panels[] = {{"Station", 1}, {"Agregat", 2}, {"Mode", 3}};
  for (const auto& p : panels) {
    frmSetupObject::Unload();
    FlushDeletes();
    StatusBar_PanelClick(QLatin1String(p.panel));
    ASSERT_TRUE(SetupObjectLoaded) << p.panel;
    EXPECT_EQ(ObjectFieldToEdit, p.field);
    frmSetupObject* d = frmSetupObject::Instance();
    QCoreApplication::processEvents();
    d->Form_Activate();
    QWidget* const expected[] = {d->cmbStation, d->cmbAgregat, d->cmbMode};
    QWidget* f = d->focusWidget();
    QWidget* w = expected[p.field - 1];
    EXPECT_TRUE(f == w || (f && w->isAncestorOf(f))) << p.panel;
  }
  // Opened afterwards from the menu: the mode again (nothing resets the field).
  frmSetupObject::Unload();
  FlushDeletes();
  Trigger(mnuSetupObject);
  EXPECT_EQ(ObjectFieldToEdit, 3);
  frmSetupObject* d = frmSetupObject::Instance();
  d->Form_Activate();
  EXPECT_TRUE(d->focusWidget() == d->cmbMode || d->cmbMode->isAncestorOf(d->focusWidget()));
}

TEST_F(GeneralSettingsMain, TypesOpensTheColoursOverTheParametersWithoutWaiting) {
  Trigger(mnuSetupParameters);
  frmSetupParameters* p = frmSetupParameters::Instance();
  p->cmdSelectColorType->click();  // returns at once: no event loop of its own
  frmSetupColorType* c = frmSetupColorType::Instance();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parentWidget(), p);
  EXPECT_EQ(c->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(c->isVisible());
  // Picks and Apply reach the channel toolbar.
  ChannelType(2) = 1;
  RefreshToolbarChannels();
  c->OpenPallete(2);
  c->pctSelect_Click(29);
  c->cmdOK->click();
  EXPECT_EQ(ChannelImageIndex(2), (29 - 1) * 32 + 2 + 2);
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("ColorTypeKit1")), QStringLiteral("29"));
}

TEST_F(GeneralSettingsMain, HandOverClosesTheDialogsWithoutApplying) {
  Trigger(mnuSetupObject);
  Trigger(mnuSetupParameters);
  Trigger(mnuSetupConfigs);
  frmSetupObject::Instance()->cmbStation->setEditText(QStringLiteral("Не применено"));
  for (const bool* flag : {&SetupObjectLoaded, &ConfigLoaded, &SetupParametersLoaded})
    EXPECT_TRUE(formhost::UnloadByFlag(flag));
  EXPECT_FALSE(SetupObjectLoaded || ConfigLoaded || SetupParametersLoaded);
  EXPECT_TRUE(Station.isEmpty());
}

TEST_F(GeneralSettingsMain, ConfirmedResetEndsTheProgramWritingNothingBack) {
  SaveSetting(QStringLiteral("Recent"), QStringLiteral("1"), QStringLiteral("/data/a.klv"));
  // The signal view saves its zero lines when it goes.
  frmViewSignal::Load(main);
  ASSERT_TRUE(ViewSignalLoaded);
  Trigger(mnuSetupParameters);
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbOK);
  frmSetupParameters::Instance()->cmdReset->click();
  EXPECT_FALSE(main->isVisible());
  FlushDeletes();
  FlushDeletes();
  EXPECT_FALSE(MainForm());
  main = nullptr;
  EXPECT_FALSE(ViewSignalLoaded);
  QStringList stored = AllSettings().keys();
  stored.sort();
  QStringList expected;
  for (int i = 1; i <= 9; ++i) expected << QStringLiteral("Recent/%1").arg(i);
  expected << QStringLiteral("Channel/Active1") << QStringLiteral("Config/GoodRun");
  expected.sort();
  EXPECT_EQ(stored, expected);
  // The clean end is marked, so the next start shows no countdown.
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("GoodRun")), QStringLiteral("1"));
}

TEST_F(GeneralSettingsMain, ResetWhoseCloseIsRefusedLeavesTheStoreWritable) {
  // Acquisition running: the main window refuses to close.
  SetChecked(mnuFileRecord, true);
  Trigger(mnuSetupParameters);
  dialogs::Script::Push(vbOK);
  dialogs::Script::Push(vbOK);
  frmSetupParameters::Instance()->cmdReset->click();
  SetChecked(mnuFileRecord, false);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(SettingWritesHeld());
  SaveSetting(QStringLiteral("Config"), QStringLiteral("Station"), QStringLiteral("X"));
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("Station")), QStringLiteral("X"));
}

}  // namespace
