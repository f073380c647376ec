/*
 * Computes the value of arithmetic text in one pass, with no tree in between: each level of the
 * grammar is a Parser method that calls the next tighter level and folds what it gets from left to
 * right. An empty Value means refusal, and it ends each level it passes on the way up.
 * AccountFormula writes the number into the formula text and hands that to Evaluate, which screens
 * length and bytes before Parser reads it to the end. The position and nesting depth live in the
 * Parser, so one object serves one Run.
 */
#include "model/modFormula.h"

#include <QLocale>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "common/rounding.h"
#include "model/modNumberText.h"

namespace formula {
namespace {

// Plain ASCII tests: the C locale has no say in what counts as a digit or letter, and a negative
// char simply fails them.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

enum class Fn { Abs, Atn, Cos, Exp, Fix, Int, Log, Sgn, Sin, Sqr, Tan };

struct NamedFn {
  std::string_view name;
  Fn fn;
};
constexpr std::array<NamedFn, 11> kFunctions = {{{"abs", Fn::Abs},
                                                 {"atn", Fn::Atn},
                                                 {"cos", Fn::Cos},
                                                 {"exp", Fn::Exp},
                                                 {"fix", Fn::Fix},
                                                 {"int", Fn::Int},
                                                 {"log", Fn::Log},
                                                 {"sgn", Fn::Sgn},
                                                 {"sin", Fn::Sin},
                                                 {"sqr", Fn::Sqr},
                                                 {"tan", Fn::Tan}}};

// A value, or the refusal that ends the evaluation.
using Value = std::optional<double>;

// Stops overflow and NaN where they arise, so the operands of the next operator are finite:
// 1E308*10 is refused here instead of going on as infinity.
Value Finite(double v) { return std::isfinite(v) ? Value(v) : std::nullopt; }

// An operand of \ and Mod: rounded half to even, it must fit 32 bits.
std::optional<std::int64_t> WholeOperand(double v) {
  const double r = kelvora::RoundHalfEven(v);
  // The negated range test also refuses a NaN, and it must come before the cast, which is
  // undefined for a value that does not fit.
  if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::int64_t>(r);
}

Value Apply(Fn fn, double a) {
  switch (fn) {
    case Fn::Abs:
      return std::fabs(a);
    case Fn::Atn:
      return std::atan(a);
    case Fn::Cos:
      return Finite(std::cos(a));
    case Fn::Exp:
      return Finite(std::exp(a));
    case Fn::Fix:
      return std::trunc(a);
    // Differs from fix below zero: int(-2.5) is -3, fix(-2.5) is -2.
    case Fn::Int:
      return std::floor(a);
    case Fn::Log:
      if (a <= 0.0) return std::nullopt;
      return Finite(std::log(a));
    case Fn::Sgn:
      return a > 0.0 ? 1.0 : (a < 0.0 ? -1.0 : 0.0);
    case Fn::Sin:
      return Finite(std::sin(a));
    case Fn::Sqr:
      if (a < 0.0) return std::nullopt;
      return std::sqrt(a);
    case Fn::Tan:
      return Finite(std::tan(a));
  }
  return std::nullopt;
}

// The two checks allow (-2)^3 = -8 but refuse (-8)^0.5 and 0^-1; 0^0 gives 1, as std::pow defines
// it.
Value Raise(double a, double b) {
  if (a < 0.0 && b != std::trunc(b)) return std::nullopt;  // no real root
  if (a == 0.0 && b < 0.0) return std::nullopt;            // a division by zero
  return Finite(std::pow(a, b));
}

// Recursive descent over the text, evaluating as it goes. Each parse
// procedure reads one level of the grammar (loosest first):
//   sum     = modulo { ("+" | "-") modulo }
//   modulo  = whole { "Mod" whole }
//   whole   = product { "\" product }
//   product = signed { ("*" | "/") signed }
//   signed  = { "-" } power
//   power   = primary { "^" { "-" } primary }
//   primary = number | "(" sum ")" | function "(" sum ")"
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  Value Run() {
    Value v = Sum();
    if (!v) return std::nullopt;
    SkipBlanks();
    // In "2 3" Sum stops after the 2, and the leftover 3 refuses the whole text.
    if (pos_ != s_.size()) return std::nullopt;  // something after the expression
    return v;
  }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  // The next non-blank character, '\0' at the end.
  char Peek() {
    // Leaves pos_ on the character returned, so a caller may consume it with a bare ++pos_. The
    // '\0' for the end cannot be mistaken for input, because Evaluate refuses control characters.
    SkipBlanks();
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // A name at the position (letters, then letters, digits and "_"), lower
  // case; empty when there is none. The position moves only with `take`.
  std::string Name(bool take) {
    SkipBlanks();
    std::size_t end = pos_;
    if (end >= s_.size() || !IsLetter(s_[end])) return {};
    while (end < s_.size() && (IsLetter(s_[end]) || IsDigit(s_[end]) || s_[end] == '_')) ++end;
    std::string name;
    for (std::size_t i = pos_; i < end; ++i) name += Lower(s_[i]);
    if (take) pos_ = end;
    return name;
  }

  Value Sum() {
    Value a = Modulo();
    while (a) {
      const char op = Peek();
      if (op != '+' && op != '-') break;
      ++pos_;
      const Value b = Modulo();
      if (!b) return std::nullopt;
      a = Finite(op == '+' ? *a + *b : *a - *b);
    }
    return a;
  }

  Value Modulo() {
    Value a = Whole();
    // Looks before taking, and compares the whole name: "7 mod2" yields the name "mod2", the loop
    // ends, and Run refuses the rest.
    while (a && Name(false) == "mod") {
      Name(true);
      const Value b = Whole();
      if (!b) return std::nullopt;
      const auto x = WholeOperand(*a), y = WholeOperand(*b);
      if (!x || !y || *y == 0) return std::nullopt;
      // The C++ remainder has the sign of the dividend: -7 Mod 3 gives -1.
      a = static_cast<double>(*x % *y);
    }
    return a;
  }

  Value Whole() {
    Value a = Product();
    while (a && Take('\\')) {
      const Value b = Product();
      if (!b) return std::nullopt;
      const auto x = WholeOperand(*a), y = WholeOperand(*b);
      if (!x || !y || *y == 0) return std::nullopt;
      const std::int64_t q = *x / *y;
      if (q > std::numeric_limits<std::int32_t>::max()) return std::nullopt;  // -2^31 \ -1
      a = static_cast<double>(q);
    }
    return a;
  }

  Value Product() {
    Value a = Signed();
    while (a) {
      const char op = Peek();
      if (op != '*' && op != '/') break;
      ++pos_;
      const Value b = Signed();
      if (!b) return std::nullopt;
      if (op == '/' && *b == 0.0) return std::nullopt;
      a = Finite(op == '*' ? *a * *b : *a / *b);
    }
    return a;
  }

  // Minus signs in front of an operand, counted without recursion.
  bool Negations() {
    // Recursion would cost a stack frame for each minus, and kMaxNesting does not count those.
    bool negative = false;
    while (Take('-')) negative = !negative;
    return negative;
  }

  // The sign is applied after Power has finished, so it covers the whole power. A leading plus is
  // not read here and ends as a refusal in Primary.
  Value Signed() {
    const bool negative = Negations();
    const Value v = Power();
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
  }

  Value Power() {
    Value a = Primary();
    while (a && Take('^')) {
      const bool negative = Negations();
      const Value b = Primary();
      if (!b) return std::nullopt;
      // The minus belongs to this one exponent: 2^-1^2 is (2^-1)^2 = 0.25.
      a = Raise(*a, negative ? -*b : *b);
    }
    return a;
  }

  Value Primary() {
    const char c = Peek();
    if (IsDigit(c) || c == '.') return Number();
    if (c == '(') return Bracketed();
    // Taking the name at once is harmless, since a name that matches no function ends the
    // evaluation anyway. Digits belong to the name, so "sin2(1)" does not match sin.
    const std::string name = Name(true);
    for (const NamedFn& f : kFunctions) {
      if (name != f.name) continue;
      if (Peek() != '(') return std::nullopt;
      const Value a = Bracketed();
      if (!a) return std::nullopt;
      return Apply(f.fn, *a);
    }
    return std::nullopt;  // an unknown name, an operator out of place, the end
  }

  Value Bracketed() {
    if (!Take('(')) return std::nullopt;
    // The grammar recurses only through this method, function arguments included, so this count
    // bounds the stack. A refusal leaves depth_ raised, which does not matter because nothing is
    // parsed after it.
    if (++depth_ > kMaxNesting) return std::nullopt;
    const Value v = Sum();
    --depth_;
    if (!v || !Take(')')) return std::nullopt;
    return v;
  }

  // digits [ "." digits ] [ "E" [sign] digits ], or "." digits [...].
  Value Number() {
    const std::size_t begin = pos_;
    std::size_t i = pos_;
    std::size_t digits = 0;
    while (i < s_.size() && IsDigit(s_[i])) ++i, ++digits;
    if (i < s_.size() && s_[i] == '.') {
      ++i;
      while (i < s_.size() && IsDigit(s_[i])) ++i, ++digits;
    }
    // Accepts "1." and ".5", refuses a lone point.
    if (digits == 0) return std::nullopt;
    if (i < s_.size() && (s_[i] == 'e' || s_[i] == 'E')) {
      ++i;
      if (i < s_.size() && (s_[i] == '+' || s_[i] == '-')) ++i;
      const std::size_t first = i;
      while (i < s_.size() && IsDigit(s_[i])) ++i;
      // "2E" and "2E+" are refused here rather than read as 2 with a name behind it.
      if (i == first) return std::nullopt;
    }
    pos_ = i;
    // from_chars wants a digit before the point.
    std::string text = s_[begin] == '.' ? "0" : "";
    text.append(s_.substr(begin, i - begin));
    double v = 0.0;
    // from_chars takes the point as separator whatever the locale.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;  // beyond a double
    return Finite(v);
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

std::optional<double> Evaluate(std::string_view expression) {
  if (expression.size() > kMaxExpressionLength) return std::nullopt;
  for (const char c : expression) {
    // Without the cast, bytes of a UTF-8 sequence could be negative and slip under the upper
    // limit.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x7F || (u < 0x20 && c != '\t')) return std::nullopt;  // control or non-ASCII
  }
  return Parser(expression).Run();
}

}  // namespace formula

std::optional<double> AccountFormula(const QString& formula, double x) {
  if (formula.isEmpty() || formula.size() > formula::kMaxFormulaLength) return std::nullopt;
  // The plain text of x, with a plain minus whatever the locale's sign.
  QString xText = DoubleToText(x);
  // A locale may write its minus as U+2212, which Evaluate would refuse as non-ASCII.
  xText.replace(SettingsLocale().negativeSign(), QStringLiteral("-"));
  QString s = formula;
  s.replace(u'x', xText);
  const QByteArray bytes = s.toUtf8();
  const std::optional<double> r = formula::Evaluate(std::string_view(bytes.constData(), bytes.size()));
  if (!r) return std::nullopt;
  const double hundredths = std::floor(*r * 100.0);
  // A finite result can still overflow when multiplied: 1E307 times 100 is beyond a double.
  if (!std::isfinite(hundredths)) return std::nullopt;
  return hundredths / 100.0;
}
