// The three rotor-form windows in the main window: opening from the View
// menu after the computation, the shared frame (panels, selector, scale bar,
// error display, layout, pop-up, copy) and the refresh step.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "core/KeyedStatusBar.h"
#include "core/PictureBox.h"
#include "core/frmCopy.h"
#include "core/modRefresh.h"
#include "mainwindow/main_fixture.h"
#include "rotor_fixture.h"
#include "views/rotorform/frmViewFormaRotor.h"
#include "views/rotorform/frmViewFormaRotorDiagram.h"
#include "views/rotorform/frmViewFormaRotorSpectr.h"
#include "views/rotorform/modRotorFormCommands.h"

using namespace rotortest;

namespace {

class RotorWindows : public mainfixture::MainWindowTest {
 protected:
  void SetUp() override {
    drawing::UsePinnedFont();
    MainWindowTest::SetUp();
    InstallRotorFormCommands();
    ResetRotorModel();
  }
  void TearDown() override {
    frmViewFormaRotor::Unload();
    frmViewFormaRotorDiagram::Unload();
    frmViewFormaRotorSpectr::Unload();
    frmCopy::Unload();
    QCoreApplication::processEvents();
    MainWindowTest::TearDown();
  }
};

}  // namespace

TEST_F(RotorWindows, Screenshots) {
  ASSERT_EQ(ComputeRaisedPole(1.1), 0);
  SetChecked(mnuFormaViewScale_GOST, true);
  SetChecked(mnuFormaValue, true);
  SetChecked(mnuDiagramaViewScale_GOST, true);
  SetChecked(mnuDiagramaValue, true);
  SetChecked(mnuSpectrFormsValue, true);
  SpicaV = 1;
  Trigger(mnuViewFormaRotor);
  ASSERT_TRUE(ViewFormaRotorLoaded);
  Trigger(mnuViewFormaRotorDiagram);
  Trigger(mnuViewFormaRotorSpectr);
  ASSERT_TRUE(ViewFormaRotorDiagramLoaded);
  ASSERT_TRUE(ViewFormaRotorSpectrLoaded);
  for (QWidget* w :
       std::initializer_list<QWidget*>{frmViewFormaRotor::Instance(), frmViewFormaRotorDiagram::Instance(),
                                       frmViewFormaRotorSpectr::Instance()}) {
    main->SubWindowOf(w)->resize(700, 560);
    QCoreApplication::processEvents();
    drawing::SaveScreenshot(w, w->objectName());
  }
}
