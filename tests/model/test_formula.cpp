// Channel formulas: the arithmetic evaluator and AccountFormula. Values are
// worked by hand; every text outside the arithmetic is refused.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <optional>
#include <string>

#include "model/modFormula.h"
#include "model/modRegistry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::optional<double> Eval(const std::string& s) { return formula::Evaluate(s); }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(Formula, AccountFormulaSubstitutesAndCutsToHundredths) {
  const struct {
    const char* formula;
    double x;
    double result;
  } cases[] = {
      {"x*2+1", 100, 201},
      {"x/3", 1, 0.33},
      {"-x/3", 1, -0.34},
      {"x^2", -3, -9},  // the text -3^2
      {"(x)^2", -3, 9},
      {"2-x", -3, 5},  // 2--3
      {"x*x", -3, 9},
      {"abs(x)", -12, 12},
      {"x/100000", 1, 0},
      {"-x/100000", 1, -0.01},
      {"sqr(x)", 2, 1.41},
      {"EXP(x)", 2, 7.38},  // a function name in capitals
      {"x mod 7 + x \\ 7", 100, 16},
  };
  for (const auto& c : cases) {
    const std::optional<double> r = AccountFormula(QString::fromLatin1(c.formula), c.x);
    ASSERT_TRUE(r.has_value()) << c.formula;
    EXPECT_NEAR(*r, c.result, 1e-12) << c.formula;
  }
  // Every lower-case x is replaced, also inside a name: exp(x) reads e2p(2).
  EXPECT_FALSE(AccountFormula(QStringLiteral("exp(x)"), 2));
  EXPECT_FALSE(AccountFormula(QStringLiteral("max(x)"), 2));
  // An upper-case X is no variable.
  EXPECT_FALSE(AccountFormula(QStringLiteral("X*2"), 2));
  EXPECT_FALSE(AccountFormula(QString(), 2));
  // A formula of the longest length is read; one character more is not.
  const QString longest = QStringLiteral("x") + QStringLiteral("+0").repeated(127);
  ASSERT_EQ(longest.size(), formula::kMaxFormulaLength);
  EXPECT_EQ(AccountFormula(longest, -32768), -32768);
  EXPECT_FALSE(AccountFormula(longest + u'0', 1));

  // The user's locale changes nothing: x is a whole number.
  SetSettingsLocale(QLocale(QStringLiteral("ru_RU")));
  EXPECT_EQ(AccountFormula(QStringLiteral("x*2.5"), -3), -7.5);
  ResetSettingsLocale();
}

TEST(Formula, PrecedenceAssociativityAndWholeNumberOperators) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      // Numbers as the script language writes them.
      {"12", 12},
      {".5", 0.5},
      {"1.", 1},
      {"1.5E2", 150},
      {"2.5e-1", 0.25},
      {" \t7 ", 7},
      // Precedence: ^ over unary minus over * / over \ over Mod over + -.
      {"2+3*4", 14},
      {"(2+3)*4", 20},
      {"-3^2", -9},
      {"(-3)^2", 9},
      {"2*3^2", 18},
      {"-2*-3", 6},
      {"2--3", 5},
      {"--3", 3},
      {"2^-1", 0.5},
      {"-2^-2", -0.25},
      {"7\\2*2", 1},      // 7 \ 4
      {"2^2\\3", 1},      // 4 \ 3
      {"7\\2 mod 2", 1},  // (7 \ 2) Mod 2
      {"8 mod 3\\2", 0},  // 8 Mod (3 \ 2)
      {"7 mod 4*2", 7},   // 7 Mod 8
      {"1+7 mod 4", 4},   // 1 + (7 Mod 4)
      // Left-associative.
      {"2^3^2", 64},
      {"10-4-3", 3},
      {"12/2/3", 2},
      {"100\\7\\2", 7},
      {"100 mod 7 mod 3", 2},
      // \ and Mod: operands rounded half to even, \ cut towards zero, Mod
      // with the dividend's sign.
      {"7\\2", 3},
      {"-7\\2", -3},
      {"7.5\\2", 4},  // 8 \ 2
      {"6.5\\2", 3},  // 6 \ 2
      {"2.5\\1", 2},
      {"3.5\\1", 4},
      {"7 mod 3", 1},
      {"-7 Mod 3", -1},
      {"7 MOD -3", 1},
      {"5.5 mod 2", 0},  // 6 Mod 2
      {"4.5 mod 3", 1},  // 4 Mod 3
      {"5mod 3", 2},
      {"-2147483648\\1", -2147483648.0},
      // The functions.
      {"abs(-2)", 2},
      {"ABS (-2)", 2},
      {"int(-2.5)", -3},
      {"fix(-2.5)", -2},
      {"sgn(-4)", -1},
      {"sgn(0)", 0},
      {"sqr(16)", 4},
      {"log(exp(1))", 1},
      {"atn(1)*4", kPi},
      {"cos(0)+sin(0)+tan(0)", 1},
      {"sin(abs(cos(0)-1))", 0},
  };
  for (const auto& c : cases) {
    const std::optional<double> v = Eval(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_NEAR(*v, c.value, 1e-12) << c.text;
  }
  // Thirty-two levels of parentheses are read.
  EXPECT_EQ(Eval(Repeat("(", 32) + "1" + Repeat(")", 32)), 1.0);
  EXPECT_EQ(Eval(Repeat("abs(", 32) + "-1" + Repeat(")", 32)), 1.0);
}

// Hostile and broken texts: each refused, none run.
TEST(Formula, RefusesEverythingOutsideTheArithmetic) {
  const std::string cases[] = {
      // Names outside the functions: object creation, shell commands,
      // evaluation of text, anything else.
      "CreateObject(\"WScript.Shell\").Run(\"rm -rf ~\")", "createobject(1)", "getobject(1)", "shell(1)",
      "eval(1)", "execute(1)", "executeglobal(1)", "msgbox(1)", "chr(65)", "max(1)", "pi", "x", "X", "e2p(2)",
      "mod", "abs", "abs 1", "abs()", "abs(1,2)", "sin.cos(1)",
      // Statements, separators, assignments, comments.
      "1:2", "1;2", "1,2", "a=1", "dim a", "1 rem 2", "1 '2", "1\n2", "1\r",
      // Strings, comparisons, concatenation, logic.
      "\"1\"", "\"1\"+1", "1=1", "1<2", "1>2", "1<>2", "1&2", "1 and 1", "not 1", "1 or 0", "1 is 1",
      // Other notations.
      "&H10", "1#", "1%", "+1", "2**2", "[1]", "{1}", "1e", "1e+", "1.2.3", ".", "2mod3", "", "   ", "(1",
      "1)", "()", "1 2",
      // Division by zero, domain errors, results that are no finite number.
      "1/0", "0/0", "1\\0",
      "1\\0.4",  // 0.4 rounds to 0
      "1 mod 0", "log(0)", "log(-1)", "sqr(-1)", "(-8)^(1/3)", "0^-1", "exp(1000)", "1e308*10",
      "-1e308-1e308", "10^400", "3000000000\\2", "1 mod 3000000000", "-2147483648\\-1",
      // Numbers beyond a double.
      "1e400", std::string(400, '9'),
      // Control and non-ASCII characters.
      "1\x01+1",
      "1+\x7f"
      "1",
      std::string("1\0+1", 4),
      "1+\xd1\x85",    // a Cyrillic "х"
      "\xef\xbc\x91",  // a full-width 1
      "1\xc2\xa0+1",   // a no-break space
  };
  for (const std::string& c : cases) EXPECT_FALSE(Eval(c).has_value()) << c;

  // Too deep, too long.
  EXPECT_FALSE(Eval(Repeat("(", 33) + "1" + Repeat(")", 33)));
  EXPECT_FALSE(Eval(Repeat("sin(", 33) + "1" + Repeat(")", 33)));
  EXPECT_FALSE(Eval(Repeat("(", 100000)));
  const std::string longSum = "1" + Repeat("+1", (formula::kMaxExpressionLength - 1) / 2);
  ASSERT_LE(longSum.size(), formula::kMaxExpressionLength);
  EXPECT_TRUE(Eval(longSum).has_value());
  EXPECT_FALSE(Eval(longSum + "+1"));
  // Long chains of signs are no deep nesting: no stack is spent on them.
  EXPECT_EQ(Eval(Repeat("-", 4000) + "1"), 1.0);
}
