// The processors this process may use: the fewer of those its affinity lets
// it run on and those its control group's CPU quota pays for.
#pragma once

#include <string>

namespace kelvora {

// The processors the process may use, at least 1: its affinity (taskset),
// cut to the cores of its control group's CPU quota (a container's share,
// CpuQuotaCores). The one count the library's crew, the program's thread
// tools and the benchmarks size their threads by. The quota is read once.
int UsableCores();

// Whole cores the CPU quota of the calling process's control group and its
// ancestors pays for, ceil(quota / period) of the tightest, or 0 when none
// is set or none can be read. Read under `root` ("/" for the system):
// proc/self/cgroup, then cgroup v2's cpu.max under sys/fs/cgroup, or v1's
// cpu.cfs_quota_us and cpu.cfs_period_us under sys/fs/cgroup/<the cpu
// controller's mount> (cpu,cpuacct or cpu). Any thread.
int CpuQuotaCores(const std::string& root);

// UsableCores() with the quota read under `root` now (tests).
int UsableCoresUnder(const std::string& root);

}  // namespace kelvora
