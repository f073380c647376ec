// The simulated E14-140's set-up: the INI file that KELVORA_E140_SIM names
// (its keys: E140Simulator.h), read into a Config, and the generator terms
// of its inputs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Lusbapi.h"

namespace e140sim {

constexpr double kPi = 3.14159265358979323846;

enum class TermKind { kDc, kSine, kSquare, kNoise, kMarker };

struct Term {
  TermKind kind = TermKind::kDc;
  double a = 0, f = 0, p = 0, w = 0;  // amplitude V, frequency Hz, phase rad, width/duty
};

struct Config {
  int slot = 0;  // -1: no slot answers
  std::string name = "E140";
  char revision = 'B';
  std::string serial = "E140SIM00001";
  std::uint8_t usbSpeed = 1;
  std::uint32_t dllVersion = kLusbapiVersion;
  bool dac = true;
  double clock = 1.0;  // 0 = instant
  bool counter = false;
  std::array<double, 4> adcOffset{-2.5, -1.75, 0.5, 1.25};
  std::array<double, 4> adcScale{1.0021, 1.0017, 0.9986, 0.9978};
  std::array<double, 4> dacOffset{0.5, 0, 0, 0};
  std::array<double, 4> dacScale{0.9995, 1, 1, 1};
  std::array<std::vector<Term>, 32> inputs;
  std::map<std::string, long> failFrom;  // method -> first failing call
  long hangReadFrom = 0;
  std::uint16_t ttlIn = 0;
  bool ttlLoopback = false;
};

// The set-up in the INI file at `path` (the defaults where `path` is null
// or empty, the file missing, or a key left out).
Config LoadConfig(const char* path);

// `s` in lower case (ASCII).
std::string Lower(std::string s);

}  // namespace e140sim
