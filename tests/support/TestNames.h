// Readable names for the cases of value-parameterised tests: a case's own
// words made into a name GoogleTest accepts, so that a test reads
// "Cases/MarkScan.FindsTheMarks/low_start" rather than a byte dump.
//
//   INSTANTIATE_TEST_SUITE_P(Cases, MarkScan, ::testing::Values(...),
//                            [](const auto& info) { return testnames::Name(info.param.what); });
#pragma once

#include <string>
#include <string_view>

namespace testnames {

// ASCII letters and digits stay; every run of other characters becomes one
// '_', none at either end. A text with nothing left gives "case".
inline std::string Name(std::string_view text) {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += c;
  }
  return name.empty() ? std::string("case") : name;
}

}  // namespace testnames
