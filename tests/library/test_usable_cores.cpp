// The processors the process may use: its affinity cut to its control
// group's CPU quota, read from hand-written group files.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/usablecores.h"

using kelvora::CpuQuotaCores;
using kelvora::UsableCoresUnder;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// A system root of its own: the files given (path under the root, text).
class GroupFiles {
 public:
  explicit GroupFiles(const Files& files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-cores-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    root_ = pattern;
    for (const auto& [path, text] : files) {
      const std::filesystem::path name = root_ / path;
      std::filesystem::create_directories(name.parent_path());
      std::ofstream(name, std::ios::binary) << text;
    }
  }
  ~GroupFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  GroupFiles(const GroupFiles&) = delete;
  GroupFiles& operator=(const GroupFiles&) = delete;
  std::string Root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

int AffinityCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  return CPU_COUNT(&set);
}

constexpr const char* kUnified = "0::/work.slice/kelvora\n";
constexpr const char* kOwnMax = "sys/fs/cgroup/work.slice/kelvora/cpu.max";

}  // namespace

// cgroup v2: the own group's cpu.max, whole cores rounded up; "max", a
// missing file and texts that are not two positive numbers mean no quota.
TEST(CpuQuota, UnifiedHierarchyReadsCpuMaxRoundedUpToWholeCores) {
  struct Case {
    const char* cpuMax;
    int cores;
  } cases[] = {{"150000 100000\n", 2}, {"100000 100000", 1}, {"50000 100000\n", 1},    {"800000 100000\n", 8},
               {"100001 100000\n", 2}, {"max 100000\n", 0},  {"abc 100000\n", 0},      {"150000\n", 0},
               {"150000 0\n", 0},      {"-5 100000\n", 0},   {"150000 100000 7\n", 0}, {"", 0},
               {"1.5 1\n", 0}};
  for (const Case& c : cases) {
    const GroupFiles files({{"proc/self/cgroup", kUnified}, {kOwnMax, c.cpuMax}});
    EXPECT_EQ(CpuQuotaCores(files.Root()), c.cores) << '"' << c.cpuMax << '"';
  }
  EXPECT_EQ(CpuQuotaCores(GroupFiles(Files{{"proc/self/cgroup", kUnified}}).Root()), 0);  // no cpu.max
  EXPECT_EQ(CpuQuotaCores(GroupFiles(Files{}).Root()), 0);                                // no group at all
  EXPECT_EQ(
      CpuQuotaCores(GroupFiles({{"proc/self/cgroup", "garbage\n::\n"}, {kOwnMax, "150000 100000"}}).Root()),
      0);
}

// An ancestor's quota bounds its children: the tightest on the way up
// counts, and a group folder missing on the way (the host's path seen from
// inside a container) is passed over.
TEST(CpuQuota, TheTightestGroupOnTheWayUpCounts) {
  EXPECT_EQ(CpuQuotaCores(GroupFiles({{"proc/self/cgroup", kUnified},
                                      {kOwnMax, "400000 100000"},
                                      {"sys/fs/cgroup/work.slice/cpu.max", "300000 100000"},
                                      {"sys/fs/cgroup/cpu.max", "max 100000"}})
                              .Root()),
            3);
  EXPECT_EQ(CpuQuotaCores(GroupFiles({{"proc/self/cgroup", "0::/docker/abc\n"},
                                      {"sys/fs/cgroup/cpu.max", "250000 100000"}})
                              .Root()),
            3);
}

// cgroup v1: the cpu controller's quota and period in microseconds, under
// the controller's own mount; -1 is no quota.
TEST(CpuQuota, SeparateHierarchiesReadTheCpuControllersQuotaAndPeriod) {
  struct Case {
    const char* groups;
    const char* folder;
    const char* quota;
    const char* period;
    int cores;
  } cases[] = {
      {"4:memory:/x\n3:cpu,cpuacct:/kelvora\n", "cpu,cpuacct/kelvora", "250000\n", "100000\n", 3},
      {"2:cpuacct,cpu:/kelvora\n", "cpuacct,cpu/kelvora", "150000\n", "100000\n", 2},
      {"1:cpu:/kelvora\n", "cpu/kelvora", "150000\n", "100000\n", 2},
      {"1:cpu:/kelvora\n", "cpu/kelvora", "-1\n", "100000\n", 0},
      {"1:cpu:/kelvora\n", "cpu/kelvora", "150000\n", "zero\n", 0},
      {"1:cpuacct:/kelvora\n", "cpuacct/kelvora", "150000\n", "100000\n", 0},  // not the cpu controller
  };
  for (const Case& c : cases) {
    const std::string folder = std::string("sys/fs/cgroup/") + c.folder;
    const GroupFiles files({{"proc/self/cgroup", c.groups},
                            {folder + "/cpu.cfs_quota_us", c.quota},
                            {folder + "/cpu.cfs_period_us", c.period}});
    EXPECT_EQ(CpuQuotaCores(files.Root()), c.cores) << c.groups << c.quota << c.period;
  }
  // Without the period file the quota alone tells nothing.
  EXPECT_EQ(CpuQuotaCores(GroupFiles({{"proc/self/cgroup", "1:cpu:/kelvora\n"},
                                      {"sys/fs/cgroup/cpu/kelvora/cpu.cfs_quota_us", "150000"}})
                              .Root()),
            0);
}

// The cores used are the fewer of the affinity's and the quota's.
TEST(CpuQuota, TheUsableCoresAreTheFewerOfTheAffinitysAndTheQuotas) {
  const int affinity = AffinityCores();
  for (const int quota : {1, 2, affinity, affinity + 3}) {
    const GroupFiles files(
        {{"proc/self/cgroup", kUnified}, {kOwnMax, std::to_string(quota * 100000) + " 100000"}});
    EXPECT_EQ(UsableCoresUnder(files.Root()), std::min(affinity, quota)) << quota;
  }
  EXPECT_EQ(UsableCoresUnder(GroupFiles(Files{}).Root()), affinity);
}
