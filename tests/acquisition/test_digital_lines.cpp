// The digital lines dialog against the simulated E14-140: the input word
// into the boxes, the output boxes onto the module's lines, the driver
// switch, a missing module, and the dialog refused while a measurement holds the module.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "acquisition/frmDigitalLines.h"
#include "core/modServices.h"
#include "acquisition/measurement_fixture.h"
#include <QRegularExpression>

#include "core/RecordHold.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "library/e140_sim_fixture.h"
#include "support/DrawingKit.h"

namespace {

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The library codes reported in boxes since the test began ("Error #<code>").
std::vector<std::int32_t> ReportedCodes() {
  std::vector<std::int32_t> codes;
  const QRegularExpression re(QStringLiteral("^Error #(-?\\d+)"));
  for (const auto& d : dialogs::Script::ShownDialogs()) {
    const auto m = re.match(d.text);
    if (m.hasMatch()) codes.push_back(m.captured(1).toInt());
  }
  return codes;
}

class DigitalLines : public ::testing::Test {
 protected:
  void SetUp() override { dialogs::Script::Enable(); }
  void TearDown() override {
    frmDigitalLines::Unload();
    FlushDeletes();
  }
  // The input boxes as a word, bit i for box i.
  static std::uint32_t InputWord(const frmDigitalLines* d) {
    std::uint32_t w = 0;
    for (int i = 0; i < 16; ++i)
      if (d->chkCnannelIn[static_cast<std::size_t>(i)]->isChecked()) w |= 1u << i;
    return w;
  }
};

}  // namespace

TEST_F(DigitalLines, InputsIntoTheBoxes) {
  struct Case {
    const char* in;
    std::uint32_t word;
  } cases[] = {{"0x8001", 0x8001}, {"0x0000", 0}, {"0xFFFF", 0xFFFF}, {"0x00F0", 0x00F0}};
  frmDigitalLines* d = frmDigitalLines::Show();
  for (const Case& c : cases) {
    SimModule sim(std::string("[Ttl]\nIn=") + c.in + "\n");
    d->cmdRead->click();
    EXPECT_EQ(InputWord(d), c.word) << c.in;
  }
  // 0x8001: "Канал №1" and "Канал №16".
  SimModule sim("[Ttl]\nIn=0x8001\n");
  d->cmdRead->click();
  EXPECT_TRUE(d->chkCnannelIn[0]->isChecked());
  EXPECT_EQ(d->chkCnannelIn[0]->text(), QStringLiteral("Канал №1"));
  EXPECT_TRUE(d->chkCnannelIn[15]->isChecked());
  EXPECT_EQ(d->chkCnannelIn[15]->text(), QStringLiteral("Канал №16"));
  for (QCheckBox* b : d->chkCnannelIn) EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(ReportedCodes().empty());
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

TEST_F(DigitalLines, OutputsAndDrivers) {
  SimModule sim("");
  frmDigitalLines* d = frmDigitalLines::Show();
  EXPECT_FALSE(d->chkDigitalLinesEnable->isChecked());  // unchecked at opening, nothing sent
  EXPECT_FALSE(e140sim::Ttl().outputsEnabled);
  struct Case {
    std::vector<int> boxes;
    std::uint16_t lines;
  } cases[] = {{{3}, 8}, {{0, 15}, 0x8001}, {{}, 0}, {{1, 2, 4, 8}, 0x0116}};
  for (const Case& c : cases) {
    for (int i = 0; i < 16; ++i) d->chkCnannelOut[static_cast<std::size_t>(i)]->setChecked(false);
    for (int i : c.boxes) d->chkCnannelOut[static_cast<std::size_t>(i)]->setChecked(true);
    d->cmdRecord->click();
    EXPECT_EQ(e140sim::Ttl().outputs, c.lines);
  }
  // The switch twice: enabled, then not.
  QTest::mouseClick(d->chkDigitalLinesEnable, Qt::LeftButton);
  EXPECT_TRUE(e140sim::Ttl().outputsEnabled);
  QTest::mouseClick(d->chkDigitalLinesEnable, Qt::LeftButton);
  EXPECT_FALSE(e140sim::Ttl().outputsEnabled);
  EXPECT_TRUE(ReportedCodes().empty());
  EXPECT_EQ(e140sim::LiveInstances(), 0);
  drawing::UsePinnedFont();
  d->chkCnannelOut[3]->setChecked(true);
  drawing::SaveScreenshot(d, QStringLiteral("frmDigitalLines"));
}

TEST_F(DigitalLines, NoModule) {
  frmDigitalLines* d = frmDigitalLines::Show();
  {
    SimModule sim("[Ttl]\nIn=0x00FF\n");
    d->cmdRead->click();
  }
  SimModule none("Slot=none\n[Ttl]\nIn=0xFF00\n");
  d->cmdRead->click();
  EXPECT_EQ(InputWord(d), 0x00FFu);  // unchanged
  d->chkCnannelOut[5]->setChecked(true);
  d->cmdRecord->click();
  EXPECT_TRUE(d->chkCnannelOut[5]->isChecked());
  QTest::mouseClick(d->chkDigitalLinesEnable, Qt::LeftButton);
  EXPECT_TRUE(d->chkDigitalLinesEnable->isChecked());  // keeps what the user gave it
  EXPECT_EQ(ReportedCodes(), (std::vector<std::int32_t>{3, 3, 3}));
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

TEST_F(DigitalLines, FailedWriteIsReportedForTheLines) {
  SimModule sim("[Fail]\nTTL_OUT=1\n");
  frmDigitalLines* d = frmDigitalLines::Show();
  d->cmdRecord->click();
  EXPECT_EQ(ReportedCodes(), std::vector<std::int32_t>{26});
  // Worded for the lines: the output lines could not be set (TTL_OUT).
  EXPECT_TRUE(dialogs::Script::ShownDialogs().back().text.contains(
      QStringLiteral("Невозможна установка выходных цифровых линий!")));
  EXPECT_TRUE(dialogs::Script::ShownDialogs().back().text.contains(QStringLiteral("TTL_OUT")));
}

// The module belongs to the measurement: with the dialog opened before the
// start, "Чтение", "Запись" and the driver switch each meet the one refusal
// box and open no connection of their own beside the stream; the boxes and
// the module's lines stay as they were. After the stop they work again.
TEST_F(DigitalLines, RefusedWhileAMeasurementHoldsTheModule) {
  SimModule sim("Clock=1\n[Ttl]\nIn=0x0003\n");
  frmDigitalLines* d = frmDigitalLines::Show();
  RunningMeasurement measurement;
  ASSERT_TRUE(measurement.Running());
  RecordingActive = 1;  // the program's run, as its start marks it
  ASSERT_EQ(CurrentRecordHolder(), RecordHolder::Measurement);
  const long made = e140sim::InstancesMade();
  dialogs::Script::ClearShown();
  d->cmdRead->click();
  d->chkCnannelOut[1]->setChecked(true);
  d->cmdRecord->click();
  QTest::mouseClick(d->chkDigitalLinesEnable, Qt::LeftButton);
  EXPECT_EQ(e140sim::InstancesMade(), made);
  EXPECT_EQ(e140sim::LiveInstances(), 1);
  EXPECT_EQ(InputWord(d), 0u);
  EXPECT_EQ(e140sim::Ttl().outputs, 0);
  EXPECT_FALSE(e140sim::Ttl().outputsEnabled);
  EXPECT_FALSE(d->chkDigitalLinesEnable->isChecked());  // nothing was sent
  const auto& shown = dialogs::Script::ShownDialogs();
  ASSERT_EQ(shown.size(), 3u);
  for (const dialogs::Shown& box : shown) {
    EXPECT_EQ(box.title, QStringLiteral("Цифровые линии"));
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Идет измерение: модуль АЦП занят")))
        << box.text.toStdString();
  }
  RecordingActive = 0;
  EXPECT_EQ(measurement.Stop(), 0);  // the stream was still there to stop
  EXPECT_EQ(e140sim::LiveInstances(), 0);
  d->cmdRead->click();
  EXPECT_EQ(InputWord(d), 3u);
  d->cmdRecord->click();
  EXPECT_EQ(e140sim::Ttl().outputs, 2);
  EXPECT_EQ(dialogs::Script::ShownDialogs().size(), 3u);
}
