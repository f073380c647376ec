#include "common/usablecores.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace kelvora {

namespace {

// A whole positive number that fills the text (spaces around it allowed),
// or -1.
std::int64_t PositiveNumber(const std::string& text) {
  std::istringstream in(text);
  std::int64_t value = -1;
  std::string rest;
  if (!(in >> value) || (in >> rest) || value <= 0) return -1;
  return value;
}

bool ReadFirstLine(const std::string& path, std::string* line) {
  std::ifstream in(path);
  return static_cast<bool>(std::getline(in, *line));
}

// ceil(quota / period), or 0 when either is not a positive number.
int CoresOf(std::int64_t quota, std::int64_t period) {
  if (quota <= 0 || period <= 0) return 0;
  const std::int64_t cores = (quota + period - 1) / period;
  return static_cast<int>(std::min<std::int64_t>(cores, 1 << 20));
}

// cgroup v2: "max <period>" (no quota) or "<quota> <period>".
int CoresOfCpuMax(const std::string& folder) {
  std::string line;
  if (!ReadFirstLine(folder + "/cpu.max", &line)) return 0;
  std::istringstream in(line);
  std::string quota, period, rest;
  if (!(in >> quota >> period) || (in >> rest)) return 0;
  return CoresOf(PositiveNumber(quota), PositiveNumber(period));
}

// cgroup v1: the quota in microseconds a period (-1: none) and the period.
int CoresOfCfsFiles(const std::string& folder) {
  std::string quota, period;
  if (!ReadFirstLine(folder + "/cpu.cfs_quota_us", &quota) ||
      !ReadFirstLine(folder + "/cpu.cfs_period_us", &period))
    return 0;
  return CoresOf(PositiveNumber(quota), PositiveNumber(period));
}

// The folders from a group's own up to its hierarchy's root ("/a/b" under
// mount: mount/a/b, mount/a, mount). A folder missing on the way (the
// group's path as the host names it, seen from inside a container whose
// own group is mounted as the root) is passed over by the readers.
std::vector<std::string> FoldersUp(const std::string& mount, std::string path) {
  std::vector<std::string> folders;
  while (!path.empty() && path.back() == '/') path.pop_back();
  for (;;) {
    folders.push_back(mount + path);
    if (path.empty()) break;
    path.erase(path.rfind('/'));
  }
  return folders;
}

// The tightest of the groups' quotas (0 when none has one).
int Tightest(const std::vector<std::string>& folders, int (*coresOf)(const std::string&)) {
  int tightest = 0;
  for (const std::string& folder : folders) {
    const int cores = coresOf(folder);
    if (cores > 0 && (tightest == 0 || cores < tightest)) tightest = cores;
  }
  return tightest;
}

int HostCoresAllowed() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
#endif
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

}  // namespace

int CpuQuotaCores(const std::string& root) {
  std::string base = root;
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::ifstream groups(base + "/proc/self/cgroup");
  const std::string mounts = base + "/sys/fs/cgroup";
  int tightest = 0;
  auto take = [&tightest](int cores) {
    if (cores > 0 && (tightest == 0 || cores < tightest)) tightest = cores;
  };
  // Lines "<id>:<controllers>:<path>": "0::<path>" for the unified (v2)
  // hierarchy, the cpu controller's own line for v1.
  for (std::string line; std::getline(groups, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path.front() != '/') continue;
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      take(Tightest(FoldersUp(mounts, path), CoresOfCpuMax));
      continue;
    }
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');) {
      if (name != "cpu") continue;
      take(Tightest(FoldersUp(mounts + "/" + controllers, path), CoresOfCfsFiles));
      if (controllers != "cpu") take(Tightest(FoldersUp(mounts + "/cpu", path), CoresOfCfsFiles));
    }
  }
  return tightest;
}

namespace {

int CoresWithin(int quotaCores) {
  const int cores = HostCoresAllowed();
  return quotaCores > 0 ? std::min(cores, quotaCores) : cores;
}

}  // namespace

int UsableCores() {
  static const int quota = CpuQuotaCores("/");
  return CoresWithin(quota);
}

int UsableCoresUnder(const std::string& root) { return CoresWithin(CpuQuotaCores(root)); }

}  // namespace kelvora
