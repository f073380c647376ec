// The channel setup dialog in the main window: F2, the channel toolbar's
// setup button and the status bar's channel panels open it, the panels with
// the field to edit.
#include <QKeySequence>

#include <QComboBox>
#include <QLineEdit>

#include "acquisition/frmSetupChannels.h"
#include "acquisition/modSetupChannelsCommands.h"
#include "mainwindow/main_fixture.h"
#include "model/modGlobal.h"

namespace {

// Adds the setup dialog's commands to the main window fixture. The dialog is reached through one
// shared instance, so it is taken down after each test and the next one starts with none loaded.
class SetupChannelsMain : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallSetupChannelsCommands();
  }
  void TearDown() override {
    frmSetupChannels::Unload();
    // No event loop runs between tests, so deferred deletions are carried out here, before the
    // base class takes the main window down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainWindowTest::TearDown();
  }
};

TEST_F(SetupChannelsMain, F2OpensTheDialogOwnedByTheMainWindow) {
  EXPECT_EQ(Action(mnuSetupChannels)->shortcut(), QKeySequence(Qt::Key_F2));
  Trigger(mnuSetupChannels);
  ASSERT_TRUE(SetupChannelsLoaded);
  EXPECT_EQ(frmSetupChannels::Instance()->parentWidget(), main);
  EXPECT_FALSE(frmSetupChannels::Instance()->isModal());
  frmSetupChannels::Unload();
  // The dialog was unloaded just above, so the loaded flag can only come from the toolbar button.
  ToolbarChannels_ButtonClick("Setup");
  EXPECT_TRUE(SetupChannelsLoaded);
}

TEST_F(SetupChannelsMain, StatusBarPanelsOpenItAtTheirField) {
  ActiveChannel = 3;
  const struct {
    const char* panel;
    int field;
  } panels[] = {{"Type", 1}, {"Place", 2}, {"Direction", 3}, {"Volume", 4}, {"SensorName", 5}};
  for (const auto& p : panels) {
    // A fresh dialog for each panel, so no focus is left over from the panel before.
    frmSetupChannels::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StatusBar_PanelClick(p.panel);
    ASSERT_TRUE(SetupChannelsLoaded) << p.panel;
    frmSetupChannels* d = frmSetupChannels::Instance();
    // The field is focused when the dialog becomes active.
    QCoreApplication::processEvents();
    // A non-zero field number means that activation has not consumed it yet, so the activation
    // handler is called by hand.
    if (ChannelFieldToEdit != 0) {
      EXPECT_EQ(ChannelFieldToEdit, p.field) << p.panel;
      d->Form_Activate();
    }
    QWidget* const expected[] = {d->cmbChannel(3), d->cmbPlace(3), d->cmbDirect(3), d->cmbVolume(3),
                                 d->txtSensorName(3)};
    QWidget* f = d->focusWidget();
    QWidget* w = expected[p.field - 1];
    // An editable box may hand the focus to its inner line edit, so a descendant counts too.
    EXPECT_TRUE(f == w || (f && w->isAncestorOf(f))) << p.panel;
    EXPECT_EQ(ChannelFieldToEdit, 0);
  }
}

}  // namespace
