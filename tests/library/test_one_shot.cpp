// One-shot reads on generated inputs, the module information texts and the
// digital lines.
#include <gtest/gtest.h>

#include <cmath>

#include "Kelvora.h"
#include "common/cp1251.h"
#include "e140_sim_fixture.h"

namespace {

// Identity corrections, so the codes are the ideal ones: 800 codes per volt
// at gain code 0.
const char* kIdentity = "[Corrections]\nAdcOffset=0 0 0 0\nAdcScale=1 1 1 1\n";

TEST(OneShot, ChannelMeansAreWholeCodes) {
  SimModule sim(
      std::string(kIdentity) +
      "[Inputs]\nIn0=dc -10\nIn1=dc 1.25\nIn2=dc 0.5; sine 1 50\nIn3=dc -0.00125\nIn31=dc 0.0031\n");
  double means[32];
  std::fill(means, means + 32, 1e9);
  ASSERT_EQ(ReadDataChannels(means, 4096), 0);
  EXPECT_EQ(means[0], -8000);
  EXPECT_EQ(means[1], 1000);
  // 4,096 frames at 1 kHz hold 204.8 periods of the 50 Hz sine: the part
  // period moves the mean by well under one code.
  EXPECT_NEAR(means[2], 400, 1);
  EXPECT_EQ(means[3], -1);
  EXPECT_EQ(means[31], 2);  // 2.48 codes round to 2 in the module
  for (double m : means) EXPECT_EQ(m, std::trunc(m));
}

TEST(OneShot, VibroGivesTheMeanPeakToPeak) {
  // ±1,000 codes at 50 Hz: each of the 8 segments (0.41 s) holds whole
  // crests and troughs.
  SimModule sim(std::string(kIdentity) +
                "[Inputs]\nIn5=sine 1.25 50\nIn6=square 0.5 20 0.5; dc 1\nIn7=marker 5 10 0.1\n");
  double value = -1;
  ASSERT_EQ(ReadDataVibro(5, &value, 32768), 0);
  EXPECT_NEAR(value, 2000, 2);
  // A square wave between 0.5 V and 1.5 V: 400 to 1,200 codes.
  ASSERT_EQ(ReadDataVibro(6, &value, 8192), 0);
  EXPECT_DOUBLE_EQ(value, 800);
  // A 5 V marker pulse once per 0.1 s segment: 0 to 4,000 codes.
  ASSERT_EQ(ReadDataVibro(7, &value, 8192), 0);
  EXPECT_DOUBLE_EQ(value, 4000);
  ASSERT_EQ(ReadDataVibro(6, &value, 8192), 0);
  const auto pars = e140sim::LastProgrammedAdcPars();
  EXPECT_EQ(LeU16(&pars[14]), 1);
  EXPECT_EQ(LeU16(&pars[16]), 32 + 6);
  EXPECT_DOUBLE_EQ(LeF64(&pars[272]), 10.0);
  EXPECT_DOUBLE_EQ(LeF64(&pars[280]), 0.1);
}

TEST(OneShot, BadCountsAndInputsAreRefused) {
  SimModule sim("");
  double value = 7;
  EXPECT_EQ(ReadDataVibro(32, &value, 1024), 10);
  EXPECT_EQ(ReadDataVibro(0, &value, 4), 11);
  EXPECT_EQ(value, 7);  // outputs only on success
  double means[32] = {};
  EXPECT_EQ(ReadDataChannels(means, 0), 11);
  EXPECT_EQ(ReadDataChannels(means, 65536), 11);
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

TEST(OneShot, RevisionAndSerial) {
  SimModule sim("Revision=A\nSerial=12345678ABCDEFGH\n");
  char rev = 0;
  char serial[17] = {};
  ASSERT_EQ(ReadRevisionADC(&rev, serial), 0);
  EXPECT_EQ(rev, 'A');
  EXPECT_EQ(std::string(serial), "12345678ABCDEFGH");
}

struct Texts {
  std::vector<char> b = std::vector<char>(7 * 1000, 'x');
  std::int32_t Read() {
    return MainInfoE140(&b[0], &b[1000], &b[2000], &b[3000], &b[4000], &b[5000], &b[6000]);
  }
  std::string Utf8(int i) const { return kelvora::Cp1251ToUtf8(std::string(&b[i * 1000])); }
  bool Untouched(int i) const {
    return std::all_of(&b[i * 1000], &b[i * 1000 + 1000], [](char c) { return c == 'x'; });
  }
};

TEST(ModuleInformation, TextsAsTheModuleDescribesItself) {
  SimModule sim(std::string("Slot=3\nUsbSpeed=0\nDac=0\nRevision=A\nSerial=SN42\n") +
                "[Corrections]\nAdcOffset=-2.5 1 1 1\nAdcScale=1.0021 1 1 1\n");
  Texts t;
  ASSERT_EQ(t.Read(), 0);
  EXPECT_EQ(t.Utf8(0),
            "Модуль E140 подключен к виртуальному слоту #3\n"
            "Модуль работает c USB шиной в режиме Full-Speed Mode (12 Мбит/c) ");
  EXPECT_EQ(t.Utf8(1),
            "******* Общая информация о модуле *******\nФирма-изготовитель: Kelvora simulator\nМодуль: E140\n"
            "Серийный номер: SN42\nРевизия: A\nКомментарий: Simulated E14-140 module");
  EXPECT_EQ(t.Utf8(2),
            "******* Информация об интерфейсе *******\nНазвание интерфейса: USB 2.0\n"
            "Комментарий: Simulated USB interface");
  EXPECT_NE(t.Utf8(3).find("\nТактовая частота работы MCU: 16000.000 кГц\n"), std::string::npos);
  EXPECT_NE(t.Utf8(4).find("\nКорректировочные коэффициенты смещения нуля АЦП: -2.500000\n"
                           "Корректировочные коэффициенты масштаба АЦП: 1.002100\n"),
            std::string::npos);
  EXPECT_TRUE(t.Untouched(5));  // no DAC: the caller's buffer as it was
  EXPECT_EQ(t.Utf8(6),
            "******* Текущие параметры работы АЦП *******\n"
            "Источник тактовых импульсов: 0 - Внутренние тактовые импульсы\n"
            "Трансляция тактовых импульсов: 0 - Запретить трансляцию тактовых импульсов\n"
            "Режим синхронизации ввода данных: 0 - Отсутствие синхронизации ввода\n"
            "Тип аналоговой синхронизации: 0 - Аналоговая синхронизация по уровню\n"
            "Режим аналоговой синхронизации: 0 - ВЫШЕ\n"
            "Канал аналоговой синхронизации: 0\n"
            "Порог срабатывания аналоговой синхронизации: 0\n"
            "Число активных каналов (размер кадра): 1\n"
            "Частота работы АЦП: 100.000000 кГц\n"
            "Межкадровая задержка: 0.010000 мс\n"
            "Частота кадра: 100000.000000 Гц");
  // The texts are code page 1251 bytes: "М" is 0xCC there.
  EXPECT_EQ(static_cast<unsigned char>(t.b[0]), 0xCC);
  EXPECT_EQ(t.b[999], '\0');
}

TEST(ModuleInformation, HighSpeedTextAndLateFailureKeepEarlierTexts) {
  SimModule sim("Slot=126\n[Fail]\nGET_ADC_PARS=1\n");
  Texts t;
  EXPECT_EQ(t.Read(), 9);
  EXPECT_EQ(t.Utf8(0),
            "Модуль E140 подключен к виртуальному слоту #126\n"
            "Модуль работает c USB шиной в режиме High-Speed Mode (480 Мбит/c)");
  EXPECT_FALSE(t.Untouched(5));  // a DAC this time
  EXPECT_TRUE(t.Untouched(6));
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

TEST(DigitalLines, OutputsReadBackThroughTheInputs) {
  SimModule sim("[Ttl]\nLoopback=1\n");
  ASSERT_EQ(DigitalLinesEnableTtlOut(-1), 0);
  ASSERT_EQ(DigitalLinesTtlOut(0x1A5A5), 0);  // only the low 16 bits are lines
  EXPECT_TRUE(e140sim::Ttl().outputsEnabled);
  EXPECT_EQ(e140sim::Ttl().outputs, 0xA5A5);
  std::int32_t lines = -1;
  ASSERT_EQ(DigitalLinesTtlIn(&lines), 0);
  EXPECT_EQ(lines, 0xA5A5);
  ASSERT_EQ(DigitalLinesEnableTtlOut(0x100), 0);  // low byte 0: disabled
  EXPECT_FALSE(e140sim::Ttl().outputsEnabled);
}

TEST(DigitalLines, AllInputsHighReadAs0xFFFF) {
  SimModule sim("[Ttl]\nIn=0xFFFF\n");
  std::int32_t lines = -1;
  ASSERT_EQ(DigitalLinesTtlIn(&lines), 0);
  EXPECT_EQ(lines, 0xFFFF);
}

TEST(DigitalLines, FailuresGiveTheirCodes) {
  SimModule sim("[Fail]\nENABLE_TTL_OUT=1\nTTL_IN=1\nTTL_OUT=1\n");
  std::int32_t lines = 5;
  EXPECT_EQ(DigitalLinesEnableTtlOut(-1), 24);
  EXPECT_EQ(DigitalLinesTtlIn(&lines), 25);
  EXPECT_EQ(lines, 5);
  EXPECT_EQ(DigitalLinesTtlOut(1), 26);
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

}  // namespace
