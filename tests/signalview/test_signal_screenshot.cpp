// A screenshot of the signal view on a closed-form record, for a person to
// look at (not compared).
#include "signal_fixture.h"

#include "signalview/SignalPicture.h"

using namespace signaltest;

TEST_F(SignalViewTest, Screenshot) {
  SetChecked(mnuSignalLineCenter, true);
  frmViewSignal* v = Open(900, 560);
  v->State().CenterSample = 2048;
  v->SetTypeMouseCursor();
  SetRadio(mnuSignalCursor, 0);
  v->pctSignal_MouseMove(0, 0, 300, 120);
  SelectBegin = 1500;
  SelectEnd = 2300;
  v->BuildSelectRegion();
  QCoreApplication::processEvents();
  EXPECT_FALSE(drawing::SaveScreenshot(v, QStringLiteral("frmViewSignal")).isEmpty());
}
