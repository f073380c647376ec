// The phase-marker dialog: loading and the enabling of the two modes, the
// automatic level and direction found on records of upward and downward
// pulses and on a flat marker, manual values, and the silent refusal that
// stores nothing.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "settings/frmSetupOtmetchick.h"
#include "analysis_fixture.h"

using namespace analysistest;

namespace {

const QString kSection = QStringLiteral("Otmetchick");

QString Stored(const char* key) {
  return GetSetting(kSection, QString::fromLatin1(key), QStringLiteral("-"));
}

// A marker on channel 1: `floor` codes with a pulse to `top` for 10 frames
// every 256 frames (4 revolutions a second at 1024 Hz).
void WritePulses(std::int16_t floor, std::int16_t top) {
  for (std::int32_t f = 1; f <= kFrames; ++f) SignalData(1, f) = (f - 1) % 256 < 10 ? top : floor;
  SignalData.MarkAllChanged();
}

class Otmetchick : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    SwitchOn({1});
    ChannelType(1) = 3;
    FreqRotorN = 240;
    OtmetchickAuto = 1;
    OtmetchickLevel = 127;
    OtmetchickDirect = 1;
    OtmetchickDrebezg = 10;
    OtmetchickNoise = 100;
  }
  void TearDown() override {
    frmSetupOtmetchick::Unload();
    SettingsFixture::TearDown();
  }
};

}  // namespace

TEST_F(Otmetchick, LoadShowsTheGlobalsAndTheModeEnablesItsFields) {
  OtmetchickDirect = -1;
  frmSetupOtmetchick* d = frmSetupOtmetchick::Show();
  EXPECT_TRUE(SetupOtmetchickLoaded);
  EXPECT_FALSE(d->isModal());
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Отметчик"));
  EXPECT_TRUE(d->chkOtmetchickAuto->isChecked());
  EXPECT_EQ(d->txtOtmetchickDrebezg->text(), QStringLiteral("10"));
  EXPECT_EQ(d->txtOtmetchickNoise->text(), QStringLiteral("100"));
  EXPECT_EQ(d->txtOtmetchickLevel->text(), QStringLiteral("127"));
  EXPECT_TRUE(d->optOtmetchick[1]->isChecked());
  EXPECT_TRUE(d->txtOtmetchickNoise->isEnabled());
  EXPECT_FALSE(d->txtOtmetchickLevel->isEnabled());
  EXPECT_FALSE(d->optOtmetchick[0]->isEnabled());
  d->chkOtmetchickAuto->click();
  EXPECT_FALSE(d->txtOtmetchickDrebezg->isEnabled());
  EXPECT_TRUE(d->txtOtmetchickLevel->isEnabled());
  EXPECT_TRUE(d->optOtmetchick[1]->isEnabled());
  d->Form_Activate();
  EXPECT_EQ(d->focusWidget(), d->txtOtmetchickLevel);
  // Closing stores nothing, the switch included.
  d->cmdClose->click();
  EXPECT_FALSE(SetupOtmetchickLoaded);
  EXPECT_EQ(Stored("OtmetchickAuto"), QStringLiteral("-"));
  EXPECT_EQ(OtmetchickAuto, 1);
}

TEST_F(Otmetchick, FieldsTakeDigitsOnly) {
  frmSetupOtmetchick* d = frmSetupOtmetchick::Show();
  d->txtOtmetchickNoise->clear();
  QTest::keyClicks(d->txtOtmetchickNoise, QStringLiteral("1,-2.+3 a"));
  EXPECT_EQ(d->txtOtmetchickNoise->text(), QStringLiteral("123"));
}

// Level = floor + swing / 2 (fraction dropped); the direction points from
// the mean, which lies near the floor, to the pulses.
TEST_F(Otmetchick, AutomaticModeShowsTheLevelFoundAndStoresOnlyItsSettings) {
  const struct {
    std::int16_t floor, top;
    const char* level;
    int direction;
  } cases[] = {
      {100, 2101, "1100", 1},   // upward pulses
      {2100, 100, "1100", -1},  // downward pulses
      {500, 500, "127", 1},     // flat: the swing is below the noise value, nothing changes
      {500, 560, "127", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.floor << " -> " << c.top);
    OtmetchickLevel = 127;
    OtmetchickDirect = 1;
    WritePulses(c.floor, c.top);
    frmSetupOtmetchick* d = frmSetupOtmetchick::Show();
    d->txtOtmetchickDrebezg->setText(QStringLiteral("20"));
    d->txtOtmetchickNoise->setText(QStringLiteral("100"));
    d->cmdApply->click();
    EXPECT_EQ(d->txtOtmetchickLevel->text(), QString::fromLatin1(c.level));
    EXPECT_EQ(d->optOtmetchick[0]->isChecked(), c.direction == 1);
    EXPECT_EQ(QString::number(OtmetchickLevel), QString::fromLatin1(c.level));
    EXPECT_EQ(OtmetchickDirect, c.direction);
    EXPECT_EQ(OtmetchickDrebezg, 20);
    EXPECT_EQ(Stored("OtmetchickAuto"), QStringLiteral("1"));
    EXPECT_EQ(Stored("OtmetchickDrebezg"), QStringLiteral("20"));
    EXPECT_EQ(Stored("OtmetchickNoise"), QStringLiteral("100"));
    EXPECT_EQ(Stored("OtmetchickLevel"), QStringLiteral("-"));
    EXPECT_EQ(Stored("OtmetchickDirect"), QStringLiteral("-"));
    frmSetupOtmetchick::Unload();
    FlushDeletes();
  }
  EXPECT_EQ(refreshes, 4);
}

TEST_F(Otmetchick, ManualModeStoresLevelAndDirection) {
  OtmetchickAuto = 0;
  frmSetupOtmetchick* d = frmSetupOtmetchick::Show();
  d->txtOtmetchickLevel->setText(QStringLiteral("127"));
  d->txtOtmetchickNoise->setText(QString());  // disabled: not looked at
  d->optOtmetchick[1]->setChecked(true);
  d->cmdOK->click();
  EXPECT_FALSE(SetupOtmetchickLoaded);
  EXPECT_EQ(OtmetchickLevel, 127);
  EXPECT_EQ(OtmetchickDirect, -1);
  EXPECT_EQ(Stored("OtmetchickAuto"), QStringLiteral("0"));
  EXPECT_EQ(Stored("OtmetchickLevel"), QStringLiteral("127"));
  EXPECT_EQ(Stored("OtmetchickDirect"), QStringLiteral("-1"));
  EXPECT_EQ(Stored("OtmetchickNoise"), QStringLiteral("-"));
  EXPECT_EQ(refreshes, 1);
}

// A field of the mode that does not read: nothing is stored, the mode
// switch included, and nothing is said; OK keeps the dialog open.
TEST_F(Otmetchick, RefusalStoresNothing) {
  const struct {
    bool automatic;
    const char* drebezg;
    const char* noise;
    const char* level;
  } cases[] = {
      {true, "", "100", "5"},
      {true, "10", "x", "5"},
      {false, "10", "100", ""},
      {false, "", "", "1-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drebezg << "|" << c.noise << "|" << c.level);
    OtmetchickAuto = c.automatic ? 0 : 1;  // the dialog switches the mode over
    frmSetupOtmetchick* d = frmSetupOtmetchick::Show();
    d->chkOtmetchickAuto->click();
    d->txtOtmetchickDrebezg->setText(QString::fromLatin1(c.drebezg));
    d->txtOtmetchickNoise->setText(QString::fromLatin1(c.noise));
    d->txtOtmetchickLevel->setText(QString::fromLatin1(c.level));
    dialogs::Script::ClearShown();
    d->cmdOK->click();
    EXPECT_TRUE(SetupOtmetchickLoaded);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(OtmetchickAuto, c.automatic ? 0 : 1);
    EXPECT_EQ(Stored("OtmetchickAuto"), QStringLiteral("-"));
    EXPECT_EQ(OtmetchickLevel, 127);
    EXPECT_EQ(OtmetchickDrebezg, 10);
    frmSetupOtmetchick::Unload();
    FlushDeletes();
  }
  EXPECT_EQ(refreshes, 0);
}

TEST_F(Otmetchick, ANumberBeyond32BitsShowsTheErrorBox) {
  OtmetchickAuto = 0;
  frmSetupOtmetchick* d = frmSetupOtmetchick::Show();
  d->txtOtmetchickLevel->setText(QStringLiteral("99999999999"));
  dialogs::Script::ClearShown();
  EXPECT_FALSE(d->ApplyOtmetchick());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].icon(), vbCritical);
  EXPECT_EQ(Shown()[0].title, QStringLiteral("Настройка отметчика"));
  EXPECT_TRUE(Shown()[0].text.startsWith(QStringLiteral("Ошибка настройки отметчика: ")));
  EXPECT_EQ(OtmetchickLevel, 127);
  EXPECT_EQ(Stored("OtmetchickAuto"), QStringLiteral("-"));
}

TEST_F(Otmetchick, Screenshot) {
  frmSetupOtmetchick* d = frmSetupOtmetchick::Show();
  drawing::SaveScreenshot(d, QStringLiteral("frmSetupOtmetchick"));
}
