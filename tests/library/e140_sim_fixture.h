// Test set-up of the simulated E14-140: writes an INI file, points the
// driver at it for the life of the object and puts the device back to
// power-on. Every test starts from the instant clock unless its INI says
// otherwise.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "E140Simulator.h"
#include "poll_until.h"

class SimModule {
 public:
  explicit SimModule(const std::string& ini) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("kelvora_e140_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".ini");
    std::ofstream(path_) << "[Module]\nClock=0\n" << ini;
    ::setenv(e140sim::kConfigEnv, path_.c_str(), 1);
    e140sim::ResetDevice();
  }
  ~SimModule() {
    ::unsetenv(e140sim::kConfigEnv);
    std::filesystem::remove(path_);
  }
  SimModule(const SimModule&) = delete;
  SimModule& operator=(const SimModule&) = delete;

 private:
  std::filesystem::path path_;
};

// A temporary file that disappears with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& name) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("kelvora_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" + name);
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  void Write(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::uint8_t> Read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};

// 32 per-channel entries from a list of (channel 1..32, value) pairs.
inline std::vector<std::int32_t> ChannelTable(std::initializer_list<std::pair<int, std::int32_t>> entries) {
  std::vector<std::int32_t> t(32, 0);
  for (const auto& [ch, v] : entries) t[ch - 1] = v;
  return t;
}

// Little-endian field readers, written independently of the library's.
inline std::uint16_t LeU16(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }
inline double LeF64(const std::uint8_t* b) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// The frequency (Hz) of a clean sine sampled `rate` times a second: the
// whole cycles between its first and last rising crossing of its mean over
// the time between them, each crossing placed by linear interpolation.
// 0 with fewer than two crossings.
inline double SineFrequency(const std::vector<double>& x, double rate) {
  if (x.size() < 2) return 0;
  double mean = 0;
  for (const double v : x) mean += v;
  mean /= static_cast<double>(x.size());
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < mean && x[i] >= mean) {
      const double t = static_cast<double>(i - 1) + (mean - x[i - 1]) / (x[i] - x[i - 1]);
      if (crossings == 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}
