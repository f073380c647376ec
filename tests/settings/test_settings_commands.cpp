// The analysis settings dialogs from the main window: Setup menu items,
// F11 and F12, the toolbar buttons and the spectrum view's ways in. Each
// opens its dialog modeless and owned by the main window, once.
#include <QAction>
#include <QKeySequence>
#include <QTableWidget>

#include "core/modServices.h"
#include "mainwindow/main_fixture.h"
#include "settings/frmSetupFilter.h"
#include "settings/frmSetupOtmetchick.h"
#include "settings/frmSetupProbe.h"
#include "settings/frmSetupSpectrumAnalyser.h"
#include "settings/modAnalysisSettingsCommands.h"

namespace {

class SettingsCommands : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InstallAnalysisSettingsCommands();
  }
};

template <class Form>
void ExpectOpenOnce(QWidget* main, const bool& loaded, const std::function<void()>& open) {
  open();
  ASSERT_TRUE(loaded);
  Form* first = Form::Instance();
  EXPECT_EQ(first->parentWidget(), main);
  EXPECT_FALSE(first->isModal());
  EXPECT_TRUE(first->isVisible());
  open();  // brought to the front, not loaded again
  EXPECT_EQ(Form::Instance(), first);
  Form::Unload();
  QCoreApplication::processEvents();
  EXPECT_FALSE(loaded);
}

}  // namespace

TEST_F(SettingsCommands, EveryWayInOpensItsDialogOwnedByTheMainWindow) {
  EXPECT_EQ(Action(mnuSetupCheckF)->shortcut(), QKeySequence(Qt::Key_F11));
  EXPECT_EQ(Action(mnuSetupFiltr)->shortcut(), QKeySequence(Qt::Key_F12));
  ExpectOpenOnce<frmSetupOtmetchick>(main, SetupOtmetchickLoaded, [] { Trigger(mnuSetupOtmetchick); });
  ExpectOpenOnce<frmSetupProbe>(main, SetupProbeLoaded, [] { Trigger(mnuSetupCheckF); });
  ExpectOpenOnce<frmSetupProbe>(main, SetupProbeLoaded, [] { Action(tbProbeFreq)->trigger(); });
  ExpectOpenOnce<frmSetupFilter>(main, SetupFilterLoaded, [] { Trigger(mnuSetupFiltr); });
  ExpectOpenOnce<frmSetupFilter>(main, SetupFilterLoaded, [] { Action(tbFiltr)->trigger(); });
  ExpectOpenOnce<frmSetupSpectrumAnalyser>(main, SetupSpectrumAnalyserLoaded,
                                           [] { Trigger(mnuSetupSpectrumAnalyser); });
  ASSERT_TRUE(ServicesFromAbove().ShowSetupSpectrumAnalyser);
  ExpectOpenOnce<frmSetupSpectrumAnalyser>(main, SetupSpectrumAnalyserLoaded,
                                           [] { ServicesFromAbove().ShowSetupSpectrumAnalyser(); });
}

// The spectrum view names the probe column, then opens the window: the
// active channel's row in that column becomes current, once.
TEST_F(SettingsCommands, SpectrumViewOpensTheProbeWindowOnItsColumn) {
  ActiveChannel = 3;
  ProbeSelectCol = 5;
  ASSERT_TRUE(ServicesFromAbove().ShowSetupProbe);
  ServicesFromAbove().ShowSetupProbe();
  frmSetupProbe* d = frmSetupProbe::Instance();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->parentWidget(), main);
  EXPECT_EQ(d->CurrentRow(), 4);  // "Все" is row 1, channels 1..4 on rows 2..5
  EXPECT_EQ(d->CurrentCol(), 5);
  EXPECT_EQ(ProbeSelectCol, 0);
  frmSetupProbe::Unload();
}
