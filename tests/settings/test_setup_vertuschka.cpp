// The current-meter levels dialog: field pairs against messages and focus
// or the stored levels, "Сброс", "Закрыть" and the key filter with the field.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/RecordHold.h"
#include "core/modCommands.h"
#include "settings/frmSetupVertuschka.h"
#include "settings_fixture.h"
#include "support/DrawingKit.h"

using namespace settingstest;

namespace {

// Presses the buttons of the current-meter levels dialog and checks what reaches the ImpulseOn and
// ImpulseOff globals, their keys in the Config section, the message boxes and the refresh count.
// Each test starts from levels 2000 and 500 and gets its window through Open. The fields hold
// typed text only, and the tests check at which press that text becomes a level. The globals,
// settings and list of shown boxes outlive a single press, so loops and later steps clear them or
// count on from them.
class SetupVertuschka : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // With the Russian locale the comma is the decimal separator, as in the typed values 3500,5
    // and 999,4.
    QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    // These differ from the 3500 and 1000 that the reset button fills in, so an untouched level
    // can't be mistaken for a reset one.
    ImpulseOn = 2000;
    ImpulseOff = 500;
  }
  void TearDown() override {
    // Also runs after tests whose window has already closed, so Unload must cope with no dialog
    // loaded.
    frmSetupVertuschka::Unload();
    SettingsTest::TearDown();
  }
  frmSetupVertuschka* Open() {
    frmSetupVertuschka* d = frmSetupVertuschka::Show();
    QCoreApplication::processEvents();
    return d;
  }
};

TEST_F(SetupVertuschka, FieldPairsGiveAMessageAndFocusOrTheStoredLevels) {
  struct Case {
    const char* on;
    const char* off;
    const char* message;  // nullptr: accepted
    const char* focus;
    // Read only for accepted pairs; refused rows hold 0 here and are checked against the starting
    // 2000 and 500.
    std::int32_t storedOn, storedOff;
  };
  // Row order follows the checks: 0 with 0 also fails the comparison of the two levels, yet must
  // report the zero first. Equal levels are refused, so 1000 with 1000 fails.
  const Case cases[] = {
      {"3500,5", "1000", nullptr, nullptr, 3500, 1000},  // a half to the even neighbour
      {"3501,5", "1000", nullptr, nullptr, 3502, 1000},
      {"3500", "0", nullptr, nullptr, 3500, 0},
      {"+1200", "999,4", nullptr, nullptr, 1200, 999},
      {"", "1000", "Величина включения импульса вертушки должна быть числовым значением!", "txtImpulseOn", 0,
       0},
      {"3,5,1", "1000", "Величина включения импульса вертушки должна быть числовым значением!",
       "txtImpulseOn", 0, 0},
      {"0", "0", "Величина включения импульса вертушки должна быть больше нуля!", "txtImpulseOn", 0, 0},
      {"-10", "0", "Величина включения импульса вертушки должна быть больше нуля!", "txtImpulseOn", 0, 0},
      {"3500", "", "Величина отключения импульса вертушки должна быть числовым значением!", "txtImpulseOff",
       0, 0},
      {"3500", "-1", "Величина отключения импульса вертушки не может быть отрицательной!", "txtImpulseOff", 0,
       0},
      {"1000", "1000",
       "Величина включения импульса вертушки должна быть больше величины отключения импульса!",
       "txtImpulseOn", 0, 0},
      {"999", "1000,4",
       "Величина включения импульса вертушки должна быть больше величины отключения импульса!",
       "txtImpulseOn", 0, 0},
  };
  for (const Case& c : cases) {
    ImpulseOn = 2000;
    ImpulseOff = 500;
    DeleteSetting(QStringLiteral("Config"));
    dialogs::Script::ClearShown();
    refreshes = 0;
    frmSetupVertuschka* d = Open();
    d->txtImpulseOn->setText(QString::fromUtf8(c.on));
    d->txtImpulseOff->setText(QString::fromUtf8(c.off));
    d->cmdOK->click();
    SCOPED_TRACE(std::string(c.on) + " / " + c.off);
    if (!c.message) {
      EXPECT_TRUE(Shown().empty());
      // An accepted press closes the window, so this branch reads only globals and settings, never
      // d.
      EXPECT_FALSE(frmSetupVertuschka::IsLoaded());
      EXPECT_EQ(ImpulseOn, c.storedOn);
      EXPECT_EQ(ImpulseOff, c.storedOff);
      EXPECT_EQ(Key("Config", "ImpulseOn"), QString::number(c.storedOn));
      EXPECT_EQ(Key("Config", "ImpulseOff"), QString::number(c.storedOff));
      EXPECT_EQ(refreshes, 1);
    } else {
      // Stops the test before Shown()[0] would index an empty list.
      ASSERT_EQ(Shown().size(), 1u);
      EXPECT_EQ(Shown()[0].text, QString::fromUtf8(c.message));
      EXPECT_EQ(Shown()[0].title, QStringLiteral("Вертушка"));
      EXPECT_EQ(Shown()[0].style, vbOKOnly + vbExclamation);
      EXPECT_EQ(d->focusWidget()->objectName(), QLatin1String(c.focus));
      EXPECT_TRUE(frmSetupVertuschka::IsLoaded());
      EXPECT_EQ(ImpulseOn, 2000);
      EXPECT_EQ(ImpulseOff, 500);
      EXPECT_EQ(Key("Config", "ImpulseOn"), QStringLiteral("<none>"));
      EXPECT_EQ(refreshes, 0);
    }
    // A refused row leaves its window open; dropping it here keeps its text out of the next row.
    frmSetupVertuschka::Unload();
    FlushDeletes();
  }
}

TEST_F(SetupVertuschka, ALevelBeyond32BitsIsAFailedSetting) {
  frmSetupVertuschka* d = Open();
  // A valid positive number above 500, so it passes the field checks and fails only because it
  // exceeds 2147483647.
  d->txtImpulseOn->setText(QStringLiteral("1e10"));
  d->cmdApply->click();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text, QStringLiteral("Ошибка настройки импульса: Переполнение"));
  EXPECT_EQ(Shown()[0].style, vbOKOnly + vbCritical);
  EXPECT_EQ(ImpulseOn, 2000);
}

// What a report reads stays as it was at its start: "Применить" and "ОК"
// while a report runs are refused with the hold's box, the levels, their
// keys and the window as they were; once the report has ended the same
// press applies. A measurement does not hold them.
TEST_F(SetupVertuschka, ApplyDuringAReportIsRefusedAndChangesNothing) {
  frmSetupVertuschka* d = Open();
  // 6000 is above the stored 500, so nothing but the running report can refuse this pair.
  d->txtImpulseOn->setText(QStringLiteral("6000"));
  {
    // The hold ends with this block, which lets the later press go through.
    const ReportHoldsRecordFields report;
    d->cmdApply->click();
    d->cmdOK->click();
    ASSERT_EQ(Shown().size(), 2u);
    for (const auto& box : Shown())
      EXPECT_TRUE(box.text.startsWith(QStringLiteral("Идет формирование отчета")));
    EXPECT_EQ(ImpulseOn, 2000);
    EXPECT_EQ(Key("Config", "ImpulseOn"), QStringLiteral("<none>"));
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(frmSetupVertuschka::IsLoaded());
  }
  SetChecked(mnuFileRecord, true);
  d->cmdApply->click();
  SetChecked(mnuFileRecord, false);
  // Still the two boxes from the report block: the press during a measurement added none.
  EXPECT_EQ(Shown().size(), 2u);
  EXPECT_EQ(ImpulseOn, 6000);
}

TEST_F(SetupVertuschka, ResetFillsTheFieldsOnlyAndCloseDropsThem) {
  frmSetupVertuschka* d = Open();
  EXPECT_EQ(d->txtImpulseOn->text(), QStringLiteral("2000"));
  EXPECT_EQ(d->txtImpulseOff->text(), QStringLiteral("500"));
  d->cmdReset->click();
  EXPECT_EQ(d->txtImpulseOn->text(), QStringLiteral("3500"));
  EXPECT_EQ(d->txtImpulseOff->text(), QStringLiteral("1000"));
  EXPECT_EQ(ImpulseOn, 2000);
  d->cmdClose->click();
  FlushDeletes();
  EXPECT_FALSE(frmSetupVertuschka::IsLoaded());
  // The fields held 3500 and 1000 at closing, so the old levels show that they were discarded.
  EXPECT_EQ(ImpulseOn, 2000);
  EXPECT_EQ(ImpulseOff, 500);
  EXPECT_EQ(Key("Config", "ImpulseOn"), QStringLiteral("<none>"));
  EXPECT_EQ(refreshes, 0);
}

TEST_F(SetupVertuschka, FieldsTakeOneCommaAndALeadingSign) {
  frmSetupVertuschka* d = Open();
  d->txtImpulseOn->clear();
  // Sent key by key, so each character meets the filter: the second comma, the letter, the late
  // plus and the point are dropped, leaving -12,53.
  QTest::keyClicks(d->txtImpulseOn, QStringLiteral("-12,5,3a+."));
  EXPECT_EQ(d->txtImpulseOn->text(), QStringLiteral("-12,53"));
}

TEST_F(SetupVertuschka, Screenshot) {
  // Set before the dialog opens, so that the window is laid out with this font.
  drawing::UsePinnedFont();
  frmSetupVertuschka* d = Open();
  EXPECT_FALSE(drawing::SaveScreenshot(d, QStringLiteral("frmSetupVertuschka")).isEmpty());
}

}  // namespace
