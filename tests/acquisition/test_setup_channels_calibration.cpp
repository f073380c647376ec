// Gap calibration of the runout sensors against the simulated E14-140, and
// the zero of a channel from the record in memory.
//
// The simulator takes DC levels in volts per input from its INI file, read
// again at every connection; with identity corrections a code is 1.25 mV.
// The engineer changes the gap between the two readings: here the INI is
// rewritten when the second reading looks the library up.
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <map>

#include "compute/modLibrary.h"
#include "setup_channels_fixture.h"

using namespace setupfixture;

namespace {

// Input levels by channel (1..32), in codes.
using Levels = std::map<int, double>;

class Calibration : public SetupChannelsTest {
 protected:
  void SetUp() override {
    SetupChannelsTest::SetUp();
    ini_ = dir_.filePath("e140.ini");
    qputenv("KELVORA_E140_SIM", ini_.toLocal8Bit());
  }
  void TearDown() override {
    SetExportCallObserver(nullptr);
    qunsetenv("KELVORA_E140_SIM");
    SetupChannelsTest::TearDown();
  }

  // Every input at 0 V but the given ones; extra INI text appended.
  void WriteInputs(const Levels& codes, const QString& extra = QString()) {
    QFile f(ini_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream s(&f);
    s << "[Module]\nClock=0\n[Corrections]\nAdcOffset=0 0 0 0\nAdcScale=1 1 1 1\n[Inputs]\n";
    for (int n = 1; n <= 32; ++n) {
      const auto it = codes.find(n);
      s << "In" << (n - 1) << "=dc "
        << QString::number((it == codes.end() ? 0 : it->second) * 0.00125, 'g', 12) << "\n";
    }
    s << extra;
  }
  // The levels at the first gap now, and those at the second gap from the
  // second reading on.
  void Gaps(const Levels& first, const Levels& second) {
    WriteInputs(first);
    reads_ = 0;
    SetExportCallObserver([this, second](const char* name) {
      if (std::string(name) == "ReadDataChannels" && ++reads_ == 2) WriteInputs(second);
    });
  }

  QTemporaryDir dir_;
  QString ini_;
  int reads_ = 0;
};

TEST_F(Calibration, OneChannelFromTwoGaps) {
  // 2,000 then 400 codes over 1,000 µm: 1,600 x 1.25 / 1,000 = 2 mV/µm,
  // begin code 400 = 400 x 1.25 / 2 = 250 µm.
  ChannelKu(1) = 5;
  ChannelKS(1) = 7;
  for (const auto& [begin, end] : {std::pair{1000, 2000}, std::pair{2000, 1000}}) {
    ClearanceBegin = begin;
    ClearanceEnd = end;
    Gaps({{1, 2000}}, {{1, 400}});
    frmSetupChannels* d = Open();
    dialogs::Script::ClearShown();
    d->cmdSetKu(1)->click();
    EXPECT_EQ(reads_, 2);
    EXPECT_FLOAT_EQ(ChannelKu(1), 2);
    EXPECT_FLOAT_EQ(ChannelKS(1), 400);
    EXPECT_EQ(d->txtKu(1)->text(), "2");
    EXPECT_EQ(d->txtZero(1)->text(), "250");
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Установите начальный зазор - %1 мкм, между валом и датчиком биения, канала №1 "
                             "(Место: ВГП; Направление: ВБ; Описание: Датчик 1).")
                  .arg(begin));
    EXPECT_EQ(boxes[0].title, "Настройка");
    EXPECT_EQ(boxes[0].style, vbOKCancel | vbInformation);
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("Установите конечный зазор - %1 мкм").arg(end)));
    EXPECT_TRUE(errors.empty());
    // Cancel puts the coefficient and the begin point of the opening back.
    d->cmdCancel->click();
    EXPECT_FLOAT_EQ(ChannelKu(1), 5);
    EXPECT_FLOAT_EQ(ChannelKS(1), 7);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(Calibration, TooSmallACoefficientIsRefused) {
  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  // 1,000 and 1,040 codes over 1,000 µm: 0.05 mV/µm.
  Gaps({{16, 1000}}, {{16, 1040}});
  ChannelOn(16) = 1;
  ChannelType(16) = 16;
  frmSetupChannels* d = Open();
  dialogs::Script::ClearShown();
  d->cmdSetKu(16)->click();
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].text, "Зазор слишком мал (Ку=0,05 мВ/мкм)!");
  EXPECT_EQ(boxes[2].icon(), vbCritical);
  EXPECT_FLOAT_EQ(ChannelKu(16), 1);
  EXPECT_EQ(d->txtKu(16)->text(), "1");
}

TEST_F(Calibration, CancelOrAFailedReadingStoresNothing) {
  WriteInputs({{1, 2000}});
  frmSetupChannels* d = Open();
  // Cancel at the first and at the second prompt.
  for (int cancelAt : {0, 1}) {
    dialogs::Script::Clear();
    if (cancelAt == 1) dialogs::Script::Push(vbOK);
    dialogs::Script::Push(vbCancel);
    d->cmdSetKu(1)->click();
    EXPECT_FLOAT_EQ(ChannelKu(1), 2);
    EXPECT_FLOAT_EQ(ChannelKS(1), 160);
  }
  // A module that does not start: the library's code goes to the message of
  // the acquisition side, the second prompt never comes.
  WriteInputs({{1, 2000}}, "[Fail]\nSTART_ADC=1\n");
  dialogs::Script::Clear();
  dialogs::Script::ClearShown();
  d->cmdSetKu(1)->click();
  EXPECT_EQ(errors, std::vector<std::int32_t>{23});
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_FLOAT_EQ(ChannelKu(1), 2);
  EXPECT_EQ(d->txtKu(1)->text(), "2");
  // Equal gaps: one warning and no reading.
  ClearanceEnd = ClearanceBegin;
  dialogs::Script::ClearShown();
  d->cmdSetup->click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Начальный и конечный зазоры совпадают. Калибровка невозможна.");
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(Calibration, AllRunoutChannelsAtOnce) {
  // Channels 1, 3 and 5 on as runout; channel 3 has no sensor (its output
  // does not change); the type 16 row 7 is left to its own button.
  ChannelType(3) = 0;
  ChannelOn(5) = 1;
  ChannelType(5) = 0;
  ChannelOn(7) = 1;
  ChannelType(7) = 16;
  ChannelKu(3) = 3;
  ChannelKS(3) = 33;
  ChannelKu(7) = 4;
  Gaps({{1, 2000}, {3, 500}, {5, -1000}, {7, 3000}}, {{1, 400}, {3, 500}, {5, 1400}, {7, 100}});
  frmSetupChannels* d = Open();
  dialogs::Script::ClearShown();
  d->cmdSetup->click();
  EXPECT_FLOAT_EQ(ChannelKu(1), 2);
  EXPECT_FLOAT_EQ(ChannelKS(1), 400);
  EXPECT_FLOAT_EQ(ChannelKu(5), 3);  // 2,400 x 1.25 / 1,000
  EXPECT_FLOAT_EQ(ChannelKS(5), 1400);
  EXPECT_EQ(d->txtZero(5)->text(), "583.333333333333");  // 1,400 x 1.25 / 3
  EXPECT_FLOAT_EQ(ChannelKu(3), 3);
  EXPECT_FLOAT_EQ(ChannelKS(3), 33);
  EXPECT_FLOAT_EQ(ChannelKu(7), 4);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text,
            "Установите начальный зазор - 1000 мкм, между валом и ВСЕМИ датчиками биения:\r\n"
            "Канал №1 (Место: ВГП; Направление: ВБ; Описание: Датчик 1);\r\n"
            "Канал №3 (Место: ВГП; Направление: ВБ; Описание: Датчик 3);\r\n"
            "Канал №5 (Место: ВГП; Направление: ВБ; Описание: Датчик 5).");
  EXPECT_EQ(boxes[1].style, vbOKCancel);
  EXPECT_EQ(boxes[2].text, "Зазор в канале №3 (ВГП) слишком мал (Ку=0)!");
  // With no runout row switched on there is nothing to calibrate.
  for (int n : {1, 3, 5}) d->chkChannel(n)->setChecked(false);
  dialogs::Script::ClearShown();
  d->cmdSetup_Click();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Датчики биения вала отсутствуют в конфигурации каналов.");
  EXPECT_EQ(Boxes()[0].title, "Внимание");
}

TEST_F(Calibration, ZeroFromTheRecordOnTheChannelsRange) {
  frmSetupChannels* d = Open();
  d->txtZero(3)->setText("5");
  d->cmdSetK0(3)->click();  // no record: nothing
  EXPECT_EQ(d->txtZero(3)->text(), "5");
  // Three frames of 8, 8 and 11 codes: mean 9 codes = 11.25 mV on ±10 V,
  // a quarter of it on ±2.5 V, and so on.
  SignalDataN = 3;
  const std::int16_t codes[] = {8, 8, 11};
  for (int f = 1; f <= 3; ++f) SignalData(3, f) = codes[f - 1];
  const char* expected[] = {"11.25", "2.8125", "0.703125", "0.17578125"};
  for (int range = 0; range <= 3; ++range) {
    ChannelVolume(3) = range;
    d->cmdSetK0(3)->click();
    EXPECT_EQ(d->txtZero(3)->text(), expected[range]) << range;
  }
  EXPECT_FLOAT_EQ(ChannelZero(3), 0);  // only the field until Apply
  SignalDataN = 0;
}

}  // namespace
