// The channel table both streams start with: a count outside 1..32, a count
// that disagrees with the channels switched on, or a missing table is refused
// before the module is reached, by the monitoring stream and the recording
// alike: no connection, no programmed module, no thread, the file untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Kelvora.h"
#include "e140_sim_fixture.h"
#include "support/TestNames.h"

namespace {

struct TableCase {
  const char* what;
  std::int32_t n;
  std::vector<std::int32_t> on;  // empty: a null table
  bool gains;                    // false: a null table
  std::int32_t code;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.what; }

std::vector<std::int32_t> FirstOn(int count) {
  std::vector<std::int32_t> t(32, 0);
  std::fill_n(t.begin(), count, 1);
  return t;
}

const TableCase kCases[] = {
    {"33 channels", 33, FirstOn(32), true, 15},
    {"no channel", 0, FirstOn(0), true, 15},
    {"negative count", -1, FirstOn(0), true, 15},
    {"4 counted, 2 on", 4, FirstOn(2), true, 15},
    {"1 counted, 2 on", 1, FirstOn(2), true, 15},
    // Only the value 1 switches a channel on.
    {"2 counted, one flag of 2", 2, ChannelTable({{1, 1}, {9, 2}}), true, 15},
    {"null flags", 1, {}, true, 15},
    {"null gains", 1, FirstOn(1), false, 16},
    {"all 32", 32, FirstOn(32), true, 0},
};

std::vector<std::uint8_t> Header() {
  std::vector<std::uint8_t> h(64);
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<std::uint8_t>(i * 5 + 1);
  return h;
}

bool ModuleUntouched() {
  const auto pars = e140sim::LastProgrammedAdcPars();
  return e140sim::LiveInstances() == 0 &&
         std::all_of(pars.begin(), pars.end(), [](auto b) { return b == 0; });
}

class ChannelTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(ChannelTables, MonitoringStream) {
  const TableCase& c = GetParam();
  SimModule sim("");
  const std::vector<std::int32_t> gains(32, 0), types(32, 0);
  std::int32_t rate = 1000;
  char serial[16] = {};
  const std::int32_t code =
      StartPotok(c.n, c.on.empty() ? nullptr : c.on.data(), types.data(), c.gains ? gains.data() : nullptr,
                 256, &rate, 32, 0, 0, 0, 0, 0, serial, 0);
  EXPECT_EQ(code, c.code) << c.what;
  if (code == 0) {
    EXPECT_EQ(StopPotok(nullptr), 0);
    return;
  }
  EXPECT_TRUE(ModuleUntouched()) << c.what;
  std::int32_t fill = -1, scrolled = -1;
  std::vector<std::int16_t> signal(256 * 32, -3);
  CopySignalData(signal.data(), &fill, &scrolled);
  EXPECT_EQ(fill, 0);
  EXPECT_TRUE(std::all_of(signal.begin(), signal.end(), [](std::int16_t v) { return v == -3; })) << c.what;
}

TEST_P(ChannelTables, Recording) {
  const TableCase& c = GetParam();
  SimModule sim("");
  TempFile file("table.klv");
  auto content = Header();
  content.resize(300, 0xAB);
  file.Write(content);
  const std::vector<std::int32_t> gains(32, 0), types(32, 0);
  char serial[16] = {};
  const std::int32_t code =
      ReadDataToFile(file.str().c_str(), 64, 256, 4, 3.0, c.n, c.on.empty() ? nullptr : c.on.data(),
                     types.data(), c.gains ? gains.data() : nullptr, 0, 0, 0, 0, 0, serial, 0, 128, 0);
  EXPECT_EQ(code, c.code) << c.what;
  if (code == 0) {
    EXPECT_EQ(StopRDTF(), 0);
    return;
  }
  EXPECT_TRUE(ModuleUntouched()) << c.what;
  EXPECT_EQ(file.Read(), content) << c.what;
  EXPECT_EQ(EndRDTF(), 0);  // no thread to end
  EXPECT_EQ(StopRDTF(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tables, ChannelTables, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return testnames::Name(info.param.what); });

}  // namespace
