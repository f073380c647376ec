// What the acquisition benchmarks share: the simulated module's set-up, the
// run length from the environment, and the resident memory.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "E140Simulator.h"

// Writes the simulated module's INI file and points the driver at it for the
// life of the object.
class SimConfig {
 public:
  explicit SimConfig(const std::string& ini) {
    path_ = std::filesystem::temp_directory_path() / ("kelvora_bench_" + std::to_string(::getpid()) + ".ini");
    std::ofstream(path_) << ini;
    ::setenv(e140sim::kConfigEnv, path_.c_str(), 1);
  }
  ~SimConfig() {
    ::unsetenv(e140sim::kConfigEnv);
    std::filesystem::remove(path_);
  }
  SimConfig(const SimConfig&) = delete;
  SimConfig& operator=(const SimConfig&) = delete;

 private:
  std::filesystem::path path_;
};

// Seconds from an environment variable, or `fallback` when it is not set.
inline double EnvSeconds(const char* name, double fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atof(v) : fallback;
}

// Resident memory of this process, KiB.
inline long RssKib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The memory the program holds from the allocator (every arena's chunks in
// use and its mapped blocks), KiB: its own growth, whatever else makes the
// process's resident memory move (thread stacks, memory mapped outside the
// allocator, pages handed back late).
inline long HeapKib() {
  const struct mallinfo2 m = ::mallinfo2();
  return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}
