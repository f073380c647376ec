// Opening and releasing the module connection: every step's result code, the
// slot search, the name check, and the release failure that overrides an
// earlier code. Every case must leave no module instance behind.
#include <gtest/gtest.h>

#include "Kelvora.h"
#include "e140_sim_fixture.h"
#include "support/TestNames.h"

namespace {

struct StepCase {
  const char* ini;
  std::int32_t code;
};

// The full sequence, through an export that runs all seven steps.
class FullSequence : public ::testing::TestWithParam<StepCase> {};

TEST_P(FullSequence, GivesTheFirstFailingStepsCode) {
  SimModule sim(GetParam().ini);
  double means[32] = {};
  EXPECT_EQ(ReadDataChannels(means, 16), GetParam().code);
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FullSequence,
    ::testing::Values(
        StepCase{"", 0}, StepCase{"DllVersion=0x30003\n", 1}, StepCase{"[Fail]\nCreateLInstance=1\n", 2},
        StepCase{"Slot=126\n", 0}, StepCase{"Slot=none\n", 3}, StepCase{"[Fail]\nOpenLDevice=1\n", 3},
        StepCase{"[Fail]\nGetModuleHandle=1\n", 4}, StepCase{"[Fail]\nGetModuleName=1\n", 5},
        StepCase{"Name=e140\n", 6}, StepCase{"Name=E14\n", 6}, StepCase{"Name=E1400\n", 6},
        StepCase{"[Fail]\nGetUsbSpeed=1\n", 7}, StepCase{"[Fail]\nGET_MODULE_DESCRIPTION=1\n", 8},
        StepCase{"[Fail]\nGET_ADC_PARS=1\n", 9}, StepCase{"[Fail]\nSET_ADC_PARS=1\n", 10},
        StepCase{"[Fail]\nSTOP_ADC=1\n", 19}, StepCase{"[Fail]\nReadData=1\n", 20},
        StepCase{"[Fail]\nSTOP_ADC=2\n", 21}, StepCase{"[Fail]\nCancelIo=1\n", 22},
        StepCase{"[Fail]\nSTART_ADC=1\n", 23},
        // A failing release overrides whatever the export was about to return.
        StepCase{"[Fail]\nReleaseLInstance=1\n", 12}, StepCase{"Slot=none\n[Fail]\nReleaseLInstance=1\n", 12},
        StepCase{"Name=e140\n[Fail]\nReleaseLInstance=1\n", 12},
        StepCase{"[Fail]\nSET_ADC_PARS=1\nReleaseLInstance=1\n", 12}),
    [](const auto& info) {
      const std::string ini = info.param.ini;
      return (ini.empty() ? std::string("no_fault") : testnames::Name(ini)) + "_gives_" +
             std::to_string(info.param.code);
    });

TEST(ModuleConnection, DllVersionFailureCreatesNoInstance) {
  SimModule sim("DllVersion=0x30003\n[Fail]\nReleaseLInstance=1\n");
  double means[32];
  // Step 1 fails before an interface exists, so there is nothing to release.
  EXPECT_EQ(ReadDataChannels(means, 16), 1);
}

TEST(ModuleConnection, PartialSequencesSkipTheirStepsOnly) {
  {
    // The digital lines stop after the slot: a bad handle, name or
    // description does not matter to them.
    SimModule sim("Name=X\n[Fail]\nGetModuleHandle=1\nGET_MODULE_DESCRIPTION=1\n");
    EXPECT_EQ(DigitalLinesTtlOut(1), 0);
  }
  {
    SimModule sim("DllVersion=0x30003\n");
    EXPECT_EQ(DigitalLinesTtlOut(1), 1);
    // The revision query and the information texts skip the version check.
    char rev = 0, serial[16];
    EXPECT_EQ(ReadRevisionADC(&rev, serial), 0);
  }
  {
    SimModule sim("[Fail]\nGET_MODULE_DESCRIPTION=1\n");
    char rev = 0, serial[16];
    EXPECT_EQ(ReadRevisionADC(&rev, serial), 5);
  }
  {
    // No name comparison in the information texts.
    SimModule sim("Name=e140\n");
    std::vector<char> b(7 * 1000, 0);
    EXPECT_EQ(MainInfoE140(&b[0], &b[1000], &b[2000], &b[3000], &b[4000], &b[5000], &b[6000]), 0);
  }
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

}  // namespace
