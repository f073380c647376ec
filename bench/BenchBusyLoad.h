// The machine made busy, as by a parallel build, for the benchmarks that
// compare a quiet run with a busy one.
#pragma once

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <thread>
#include <vector>

#include "common/usablecores.h"

// The cores this process may run on (all of them unless it was started
// pinned, e.g. under taskset).
inline unsigned CoresToLoad() { return static_cast<unsigned>(kelvora::UsableCores()); }

// One thread less than the cores the benchmark may use (or as many threads
// as asked for), each running
// through 4 MiB of its own with arithmetic, until the object ends. The
// memory is mapped by the threads themselves, not taken from the
// allocator, so that the allocator's figures stay the program's own.
class BusyLoad {
 public:
  BusyLoad() : BusyLoad(std::max(1u, CoresToLoad()) - 1) {}
  // `threads` threads of load (at least one).
  explicit BusyLoad(unsigned threads) {
    for (unsigned t = 0; t < std::max(threads, 1u); ++t) threads_.emplace_back([this, t] { Work(t); });
  }
  ~BusyLoad() {
    stop_.store(true);
    for (std::thread& t : threads_) t.join();
  }
  BusyLoad(const BusyLoad&) = delete;
  BusyLoad& operator=(const BusyLoad&) = delete;
  std::size_t Threads() const { return threads_.size(); }

 private:
  void Work(unsigned seed) {
    constexpr std::size_t bytes = kWords * sizeof(std::uint64_t);
    void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    auto* memory = static_cast<std::uint64_t*>(map);
    std::fill(memory, memory + kWords, std::uint64_t{seed});
    std::uint64_t x = seed + 1;
    while (!stop_.load(std::memory_order_relaxed)) {
      for (std::size_t i = 0; i < kWords; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        memory[i] ^= x >> 7;
      }
      benchmark::DoNotOptimize(memory);
    }
    ::munmap(map, bytes);
  }
  static constexpr std::size_t kWords = std::size_t{1} << 19;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// The one-minute load average of the machine.
inline double LoadAverage() {
  std::ifstream f("/proc/loadavg");
  double load = 0;
  f >> load;
  return load;
}
