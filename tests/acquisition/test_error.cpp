// The messages for the library's result codes: the box text per code and
// source, the box itself, the silent operating mode, and the log line that
// every code leaves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdlib>

#include "acquisition/modError.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "model/modLog.h"
#include "support/TestNames.h"

namespace {

// One row of the table: the call's two arguments and the whole text expected back. The text is a
// UTF-8 literal compared in full, so the "\r\n" breaks and any trailing function name count too.
struct TextCase {
  std::int32_t code;
  E140Source source;
  const char* text;
};

class ErrorTexts : public ::testing::TestWithParam<TextCase> {};

// Runs once per row. fromUtf8 decodes the Cyrillic literal before the comparison, so a single
// differing character or a missing line break fails that row alone.
TEST_P(ErrorTexts, ReadAsTheTableSays) {
  const TextCase c = GetParam();
  EXPECT_EQ(ErrorE140Text(c.code, c.source), QString::fromUtf8(c.text));
}

// Short names keep the rows readable; D is also compared in the name generator below.
constexpr E140Source G = E140Source::General;
constexpr E140Source D = E140Source::DigitalLines;

// Code 26 stands here twice, with a different text for each source, so a row is identified by code
// and source together.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorTexts,
    ::testing::Values(
        TextCase{1, G, "Error #1\r\nБиблиотеки libLusbapi.so не версии  3.4.0.2!\r\nGetDllVersion"},
        TextCase{3, G,
                 "Error #3\r\nНевозможно обнаружить модуль E14-140 в виртуальных слотах!\r\nOpenLDevice"},
        TextCase{6, G, "Error #6\r\nМодуль не E14-140!"},
        TextCase{12, G, "Error #12\r\nНевозможно освободить интерфейс модуля!\r\nReleaseLInstance"},
        // Shared messages that differ in their names, or lose them.
        TextCase{15, G, "Error #15\r\nНевозможно выделить память под хранение данных!\r\nChannelOnDll"},
        TextCase{16, G, "Error #16\r\nНевозможно выделить память под хранение данных!\r\nChannelVolumeDll"},
        TextCase{33, G, "Error #33\r\nНевозможно выделить память под хранение данных!"},
        TextCase{34, G, "Error #34\r\nНевозможно выделить память под буфер данных!"},
        TextCase{19, G, "Error #19\r\nНевозможно остановить работу АЦП!\r\nSTOP_ADC"},
        TextCase{21, G, "Error #21\r\nНевозможно остановить работу АЦП!\r\nSTOP_ADC"},
        TextCase{22, G,
                 "Error #22\r\nНевозможно прервать возможно незавершённый асинхронный запрос на приём "
                 "данных!\r\nCancelIo"},
        // 26 by source: the data file, or the digital outputs.
        TextCase{26, G, "Error #26\r\nНевозможно создать файл для записи получаемых с модуля данных"},
        TextCase{26, D, "Error #26\r\nНевозможна установка выходных цифровых линий!\r\nTTL_OUT"},
        TextCase{24, D,
                 "Error #24\r\nНевозможно перевести в высокоимпендансное состояние выходные цифровые "
                 "линии!\r\nENABLE_TTL_OUT"},
        TextCase{29, G, "Error #29\r\nНевозможно выделить память под буфер заголовка!\r\nBufferHeadline"},
        TextCase{36, G, "Error #36\r\nНевозможно чтение файла данных!"},
        TextCase{49, G, "Error #49\r\nЧастота АЦП превышает 200 кГц!"},
        TextCase{
            50, G,
            "Error #50\r\nМодуль не может работать с заданной частотой АЦП! Выберите частоту в настройке "
            "измерений.\r\nSET_ADC_PARS"},
        // Outside the table.
        TextCase{0, G, "Error #0\r\nНеизвестная ошибка!"},
        TextCase{-5, G, "Error #-5\r\nНеизвестная ошибка!"},
        TextCase{17, G, "Error #17\r\nНеизвестная ошибка!"},
        TextCase{51, D, "Error #51\r\nНеизвестная ошибка!"}),
    [](const auto& info) {
      // GoogleTest needs unique names of letters, digits and underscores. The source prefix keeps
      // the two rows for 26 apart (general_26, digital_lines_26), and the minus sign becomes a
      // word: -5 gives general_minus_5.
      return std::string(info.param.source == D ? "digital_lines_" : "general_") +
             (info.param.code < 0 ? "minus_" : "") + std::to_string(std::abs(info.param.code));
    });

class OutError : public ::testing::Test {
 protected:
  // The list of shown dialogs and the log file outlive a single test, so both are emptied first;
  // otherwise the box count and the log searches could pick up an earlier test's output.
  void SetUp() override {
    dialogs::Script::ClearShown();
    QFile::remove(LogFilePath());
  }
  // Mode is a global: left at the stationary mode, it would silence the boxes of later tests.
  void TearDown() override { Mode.clear(); }
  // A log that can't be opened reads as an empty string, so the contains checks fail instead of
  // passing unnoticed.
  static QString Log() {
    QFile f(LogFilePath());
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLocal8Bit(f.readAll());
  }
};

TEST_F(OutError, ShowsACriticalBoxTitledKelvoraAndLogs) {
  Mode = QStringLiteral("Холостой ход");
  OutErrorE140(3);
  // Fatal on purpose, since the next line indexes the first entry.
  ASSERT_EQ(dialogs::Script::ShownDialogs().size(), 1u);
  const dialogs::Shown& box = dialogs::Script::ShownDialogs()[0];
  EXPECT_EQ(box.title, QStringLiteral("Kelvora"));
  EXPECT_EQ(box.icon(), vbCritical);
  EXPECT_EQ(box.buttons(), vbOKOnly);
  EXPECT_EQ(box.text, ErrorE140Text(3));
  EXPECT_TRUE(Log().contains(QStringLiteral("Error #3")));
}

TEST_F(OutError, StationaryModeShowsNothingButStillLogs) {
  Mode = QStringLiteral("Стационарный режим");
  for (const std::int32_t code : {3, 12, 26, 99}) OutErrorE140(code);
  // Only this call can put TTL_OUT in the log, as the general text for 26 names no function; the
  // last check thus shows that the source reaches the log.
  OutErrorE140(26, E140Source::DigitalLines);
  EXPECT_TRUE(dialogs::Script::ShownDialogs().empty());
  const QString log = Log();
  // The colon ends the number, so "Error #3:" can't be satisfied by a line for code 36.
  for (const char* code : {"Error #3:", "Error #12:", "Error #26:", "Error #99:"})
    EXPECT_TRUE(log.contains(QLatin1String(code))) << code;
  EXPECT_TRUE(log.contains(QStringLiteral("TTL_OUT")));
}

}  // namespace
