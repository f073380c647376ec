// The commands this subsystem serves: F4, "Информация АЦП" after the
// module probe, "Цифровые линии", and the E-502 detection behind the probe.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "acquisition/frmDigitalLines.h"
#include "acquisition/frmSetupRec.h"
#include "acquisition/frmViewInfoADC.h"
#include "acquisition/modSetupRecCommands.h"
#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "core/modServices.h"
#include "library/e140_sim_fixture.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"

namespace {

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

TEST(SetupRecCommands, OpenTheirWindows) {
  LoadLanguage();
  CreateCommands();
  InstallSetupRecCommands();
  SimModule sim("Revision=B\n");
  ReminderDetectADC = true;
  RecTimeSecCycle = 5;  // the cycle of the factory set-up, as the settings' load reads it
  dialogs::Script::ClearShown();

  Trigger(mnuSetupRecord);
  frmSetupRec* setup = frmSetupRec::Instance();
  ASSERT_NE(setup, nullptr);
  Trigger(mnuSetupRecord);  // an open one only comes to the front
  EXPECT_EQ(frmSetupRec::Instance(), setup);
  setup->cmdCancel_Click();

  Trigger(mnuServiceDigitalLines);
  EXPECT_NE(frmDigitalLines::Instance(), nullptr);
  frmDigitalLines::Unload();

  ADCName.clear();
  Trigger(mnuHelpADC);
  EXPECT_EQ(ADCName, QStringLiteral("E14"));
  ASSERT_TRUE(ViewInfoADCLoaded);
  EXPECT_TRUE(frmViewInfoADC::Instance()->InfoText().contains(QStringLiteral("Ревизия: B")));
  frmViewInfoADC::Unload();

  // No E14-140 and, here, no E-502 libraries: the reminder and no window.
  SimModule none("Slot=none\n");
  ASSERT_TRUE(static_cast<bool>(ServicesFromAbove().DetectE502));
  Trigger(mnuHelpADC);
  EXPECT_FALSE(ViewInfoADCLoaded);
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  EXPECT_EQ(dialogs::Script::ShownDialogs()[0].text, MessageText(1));
  // With the reminder off the window opens for the family found last.
  ReminderDetectADC = false;
  Trigger(mnuHelpADC);
  ASSERT_TRUE(ViewInfoADCLoaded);
  EXPECT_TRUE(frmViewInfoADC::Instance()->InfoText().endsWith(QStringLiteral("> Нет данных АЦП!!!")));
  frmViewInfoADC::Unload();
  FlushDeletes();
}
