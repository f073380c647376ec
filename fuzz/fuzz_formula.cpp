// Fuzzes the channel formulas: the evaluator on raw bytes, and the whole of
// AccountFormula (substitution of x, evaluation, hundredths) on the same
// bytes as UTF-8 text. Whatever the text, an answer is a finite number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "model/modFormula.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<double> v = formula::Evaluate(text);
  if (v && !std::isfinite(*v)) std::abort();

  const QString formula = QString::fromUtf8(text.data(), static_cast<qsizetype>(size));
  for (const double x : {100.0, -3.0, 0.0}) {
    const std::optional<double> r = AccountFormula(formula, x);
    if (r && !std::isfinite(*r)) std::abort();
  }
  return 0;
}
