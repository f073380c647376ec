// The simulator's set-up file and its generator terms, parsed line by line
// in the C locale; what cannot be read keeps its default.
#include "E140SimConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>

namespace e140sim {
namespace {

// Builds a Config by laying the values of an INI file over built-in defaults. LoadConfig first
// fills the inputs with generator texts, then walks the file, remembering the current section and
// sending each key's value to the number parsers or to ParseGenerator. Sections and most keys are
// compared in lower case, and unknown ones are passed over without an error. No state is kept
// between calls, so each call reads the file afresh.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

namespace {

// Base 0 lets strtol take "0x1F" as hexadecimal and "010" as octal 8. Text after the number is
// ignored, so "12 V" gives 12; the fallback is for text with no leading number.
long ParseLong(const std::string& s, long fallback) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 0);
  return end == s.c_str() ? fallback : v;
}

double ParseDouble(const std::string& s, double fallback) {
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  double v = 0;
  return (in >> v) ? v : fallback;
}

// Reading stops at the first thing that is not a number, so values are parted by spaces: "0.5 1"
// gives two, "0.5, 1" only the first.
std::vector<double> ParseNumbers(const std::string& s) {
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  std::vector<double> out;
  double v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

// Each part between semicolons is a kind followed by its numbers, with angles in degrees: "sine 2
// 50 90" becomes a = 2, f = 50, p = pi/2. Empty parts and unknown kinds add no term.
std::vector<Term> ParseGenerator(const std::string& text) {
  std::vector<Term> terms;
  std::stringstream all(text);
  std::string part;
  while (std::getline(all, part, ';')) {
    std::istringstream in(part);
    in.imbue(std::locale::classic());
    std::string kind;
    if (!(in >> kind)) continue;
    kind = Lower(kind);
    std::vector<double> v;
    double x = 0;
    while (in >> x) v.push_back(x);
    // Numbers left off the end of a term take the default given for their place.
    auto at = [&](std::size_t i, double d) { return i < v.size() ? v[i] : d; };
    Term t;
    if (kind == "dc") {
      t = {TermKind::kDc, at(0, 0), 0, 0, 0};
    } else if (kind == "sine") {
      t = {TermKind::kSine, at(0, 0), at(1, 0), at(2, 0) * kPi / 180, 0};
    } else if (kind == "square") {
      t = {TermKind::kSquare, at(0, 0), at(1, 0), 0, at(2, 0.5)};
    } else if (kind == "noise") {
      t = {TermKind::kNoise, at(0, 0), 0, 0, 0};
    } else if (kind == "marker") {
      // A marker's text gives width before phase, so index 3 feeds p and index 2 feeds w.
      t = {TermKind::kMarker, at(0, 5), at(1, 1.39), at(3, 0) * kPi / 180, at(2, 0.02)};
    } else {
      continue;
    }
    terms.push_back(t);
  }
  return terms;
}

// What a person without hardware sees: a hydro-generator unit turning at
// 1.39 Hz (36 pole pairs on a 50 Hz grid) with a phase marker, shaft runout
// at two bearings, bracket and cover vibration, pressure pulsation, a turn
// coil and the stator voltage.
void DefaultInputs(std::array<std::vector<Term>, 32>& in) {
  const char* defaults[32] = {
      "marker 5 1.39 0.02",
      "dc -1.5; sine 0.6 1.39 0; sine 0.12 2.78 40; noise 0.004",
      "dc -1.4; sine 0.6 1.39 90; sine 0.12 2.78 130; noise 0.004",
      "dc -1.2; sine 0.35 1.39 20; sine 0.05 4.17 10; noise 0.004",
      "dc -1.1; sine 0.35 1.39 110; sine 0.05 4.17 100; noise 0.004",
      "sine 0.25 1.39 30; sine 0.08 2.78 0; sine 0.04 100 0; noise 0.01",
      "sine 0.15 1.39 60; sine 0.06 100 0; noise 0.01",
      "sine 0.1 1.39 0; sine 0.08 19.46 0; sine 0.03 38.92 0; noise 0.02",
      "dc 2; sine 0.05 1.39 0; sine 0.03 19.46 45; noise 0.01",
      "sine 2 50.04 0; sine 0.1 1.39 0; noise 0.005",
      "sine 3 50 0; sine 0.1 150 0; noise 0.005",
  };
  // Inputs 11 to 31 have no text of their own and get a small offset with noise.
  for (int i = 0; i < 32; ++i) {
    in[i] = ParseGenerator(i < 11 && defaults[i] ? defaults[i] : "dc 0.003; noise 0.002");
  }
}

}  // namespace

Config LoadConfig(const char* path) {
  Config c;
  DefaultInputs(c.inputs);
  if (!path || !*path) return c;
  std::ifstream file(path);
  if (!file) return c;
  std::string line, section;
  while (std::getline(file, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // Without a closing bracket, find gives npos and substr takes the rest of the line as the
      // name.
      section = Lower(Trim(line.substr(1, line.find(']') - 1)));
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string lkey = Lower(key);
    const std::string value = Trim(line.substr(eq + 1));
    if (section == "module") {
      // "none" becomes -1, which OpenLDevice refuses for any slot asked for.
      if (lkey == "slot") c.slot = Lower(value) == "none" ? -1 : static_cast<int>(ParseLong(value, 0));
      if (lkey == "name") c.name = value;
      if (lkey == "revision" && !value.empty()) c.revision = value[0];
      // Sixteen characters is the width of the serial field that BuildDescription fills.
      if (lkey == "serial") c.serial = value.substr(0, 16);
      if (lkey == "usbspeed") c.usbSpeed = static_cast<std::uint8_t>(ParseLong(value, 1));
      if (lkey == "dllversion") c.dllVersion = static_cast<std::uint32_t>(ParseLong(value, kLusbapiVersion));
      if (lkey == "dac") c.dac = ParseLong(value, 1) != 0;
      // A negative speed is raised to 0, which means instant.
      if (lkey == "clock") c.clock = std::max(0.0, ParseDouble(value, 1.0));
      if (lkey == "pattern") c.counter = Lower(value) == "counter";
    } else if (section == "corrections") {
      const auto v = ParseNumbers(value);
      std::array<double, 4>* target = lkey == "adcoffset"   ? &c.adcOffset
                                      : lkey == "adcscale"  ? &c.adcScale
                                      : lkey == "dacoffset" ? &c.dacOffset
                                      : lkey == "dacscale"  ? &c.dacScale
                                                            : nullptr;
      // A short list changes only the leading gains: "0.1 0.2" leaves gains 2 and 3 at their
      // defaults. Values past the fourth are ignored.
      if (target)
        for (std::size_t i = 0; i < 4 && i < v.size(); ++i) (*target)[i] = v[i];
    } else if (section == "inputs") {
      if (lkey.rfind("in", 0) == 0) {
        const long i = ParseLong(lkey.substr(2), -1);
        // The parsed terms replace the input's default ones rather than adding to them, so an
        // empty value leaves the input at 0 V.
        if (i >= 0 && i < 32) c.inputs[i] = ParseGenerator(value);
      }
    } else if (section == "fail") {
      // The key keeps its case here, because the simulator looks methods up by their exact names,
      // such as START_ADC.
      c.failFrom[key] = ParseLong(value, 0);
    } else if (section == "hang") {
      if (lkey == "readdata") c.hangReadFrom = ParseLong(value, 0);
    } else if (section == "ttl") {
      if (lkey == "in") c.ttlIn = static_cast<std::uint16_t>(ParseLong(value, 0));
      if (lkey == "loopback") c.ttlLoopback = ParseLong(value, 0) != 0;
    }
  }
  return c;
}

}  // namespace e140sim
