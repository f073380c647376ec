// Channel formulas: the value of a channel's formula in x (ChannelF) for a sample, shown by the
// signal view's information bar; our own evaluator of arithmetic only, never an interpreter.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <string_view>

namespace formula {

// The longest formula, in characters, and the deepest nesting of
// parentheses.
inline constexpr int kMaxFormulaLength = 255;
inline constexpr int kMaxNesting = 32;
// The longest expression the evaluator reads: a formula of the longest
// length with every x replaced by the text of a number.
inline constexpr std::size_t kMaxExpressionLength = 8192;

// The value of an arithmetic expression (bytes of ASCII text); nothing when it is refused. It reads
//   - decimal numbers: 12, 1.5, .5, 2.5E-3 (no hexadecimal, no suffixes);
//   - the operators + - * / \ Mod ^ and unary minus, with this
//     precedence, loosest first: + and -, Mod, \, * and /, unary minus, ^
//     (so -3^2 = -9); every operator is left-associative (2^3^2 = 64) and an
//     exponent may carry its own minus (2^-1 = 0.5). \ and Mod round their
//     operands half to even to 32-bit whole numbers first; \ cuts its
//     quotient towards zero and Mod takes the sign of the dividend;
//   - parentheses, at most kMaxNesting levels deep;
//   - the one-argument functions abs, atn, cos, exp, fix, int, log, sgn, sin,
//     sqr and tan (letter case as you like, the argument in parentheses).
// Everything else is refused: other names, strings, comparisons,
// concatenation, statements, assignments, control and non-ASCII characters,
// a text that is too long. A division by zero, a function outside its domain
// (log of 0, sqr of -1, a negative number to a broken power) and any result
// that is not a finite number are refused too. A refusal is the normal answer to a bad formula.
std::optional<double> Evaluate(std::string_view expression);

}  // namespace formula

// frmMain.AccountFormula: the value of `formula` for x. Every lower-case "x"
// of the formula (also one inside a name: "exp(x)" becomes "e2p(2)", which is
// refused) is replaced by the plain text of x, without brackets (so x^2 with
// x = -3 reads -3^2 = -9), the text is evaluated and the result cut down to
// hundredths, towards minus infinity: x/3 with x = 1 gives 0.33, -x/3 gives
// -0.34. Nothing when the formula is empty or refused; the caller then keeps
// what it showed before.
std::optional<double> AccountFormula(const QString& formula, double x);
