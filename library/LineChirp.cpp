// The chirp-z transform of a record at equally spaced frequencies (Bluestein), through the
// library's power-of-two transform.
#include "LineChirp.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BandRooms.h"
#include "FftEngine.h"
#include "PageArray.h"

namespace kelvora::bands {
namespace {

constexpr double kPi = 3.14159265358979323846;
// phi's whole part in units of 2^-kWholeBits: q m^2 stays within 63 bits for m up to 2^21.
constexpr int kWholeBits = 20;
// Transforms of at least this many points share their steps with the library's crew (the same bits).
constexpr std::int64_t kSharedPoints = std::int64_t{1} << 18;

// phi reduced to [-1/2, 1/2): e^(-2 pi i phi k j) is the same for every whole step of it.
double Reduced(double phi) { return phi - std::floor(phi + 0.5); }

// The work arrays of a making: the kernel's transform, the convolution. In pages of their own
// (PageArray.h): given back to the system with the rooms, not kept in the making thread's heap.
struct Room {
  PageArray kernelRe, kernelIm, re, im, heldRe, heldIm, pairRe, pairIm;
};
Room& RoomOfThisThread() { return RoomOf<Room>(); }
// Grown, never shrunk while the record lasts.
void Fit(PageArray& v, std::size_t size) {
  if (!v.Fit(size)) throw std::bad_alloc();
}

}  // namespace

std::complex<double> Chirp(double phi, std::int64_t m) {
  // phi = q / 2^b + r: q m^2 / 2 taken modulo whole cycles in integers, r m^2 / 2 in doubles.
  const auto scale = static_cast<double>(std::int64_t{1} << kWholeBits);
  const auto q = static_cast<std::int64_t>(std::floor(phi * scale));
  const double r = phi - static_cast<double>(q) / scale;
  const auto am = static_cast<unsigned long long>(m < 0 ? -m : m);
  const unsigned __int128 mm = static_cast<unsigned __int128>(am) * am;
  const unsigned __int128 mask = (static_cast<unsigned __int128>(1) << (kWholeBits + 1)) - 1;
  const auto qq = static_cast<unsigned __int128>(static_cast<unsigned long long>(q < 0 ? -q : q));
  double whole = static_cast<double>(static_cast<std::uint64_t>((qq * mm) & mask)) /
                 static_cast<double>(std::int64_t{1} << (kWholeBits + 1));
  if (q < 0) whole = -whole;
  double cycles = whole + 0.5 * r * static_cast<double>(static_cast<std::uint64_t>(mm));
  cycles -= std::floor(cycles);
  return std::polar(1.0, 2.0 * kPi * cycles);
}

ChirpBlocks::ChirpBlocks(double phi) : phi_(phi), twice_(std::polar(1.0, 2.0 * kPi * phi)) {}

void ChirpBlocks::Make(std::int64_t first) {
  std::complex<double> c = Chirp(phi_, first);
  std::complex<double> step = Chirp(phi_, first + 1) * std::conj(c);  // e^(i pi phi (2 first + 1))
  for (std::int64_t i = 0; i < kPoints; ++i) {
    block_[i] = c;
    c *= step;
    step *= twice_;
  }
  first_ = first;
}

double CyclesOf(double phi, std::int64_t m) {
  // phi = q / 2^b + r: q m taken modulo whole cycles in integers, r m in doubles.
  const auto scale = static_cast<double>(std::int64_t{1} << kWholeBits);
  const auto q = static_cast<std::int64_t>(std::floor(phi * scale));
  const double r = phi - static_cast<double>(q) / scale;
  const auto am = static_cast<unsigned long long>(m < 0 ? -m : m);
  const auto aq = static_cast<unsigned long long>(q < 0 ? -q : q);
  const unsigned __int128 mask = (static_cast<unsigned __int128>(1) << kWholeBits) - 1;
  double whole = static_cast<double>(static_cast<std::uint64_t>((static_cast<unsigned __int128>(aq) * am) & mask)) /
                 scale;
  if ((q < 0) != (m < 0)) whole = -whole;
  double cycles = whole + r * static_cast<double>(m);
  return cycles - std::floor(cycles);
}

std::complex<double> TurnOf(double phi, std::int64_t m) { return std::polar(1.0, 2.0 * kPi * CyclesOf(phi, m)); }

namespace {

// Transform steps of a power of two (points times their bits), the measure the blocks are chosen by.
double StepsOf(std::int64_t points) {
  double bits = 0.0;
  for (std::int64_t p = points; p > 1; p /= 2) bits += 1.0;
  return static_cast<double>(points) * bits;
}

// The shortest blocks are this many points (shorter transforms cost more in their calls than they save).
constexpr std::int64_t kLeastBlockPoints = std::int64_t{1} << 12;

}  // namespace

LineChirp::LineChirp(std::int64_t n, std::int64_t from, std::int64_t lines, double phi)
    : n_(n), from_(from), lines_(lines), points_(0), phi_(Reduced(phi)) {
  points_ = static_cast<std::int64_t>(fft::CeilPowerOfTwo(static_cast<std::size_t>(n + lines - 1)));
  // The cheapest blocks: one convolution of every point and line, or blocks of the points (the
  // lines whole in each) or of the lines (the points whole), a kernel's transform and two a block.
  double best = 3.0 * StepsOf(points_);
  const std::int64_t whole = points_;
  for (std::int64_t p = kLeastBlockPoints; p < whole; p *= 2) {
    const double steps = StepsOf(p);
    if (lines < p) {
      const std::int64_t each = p - lines + 1;
      const std::int64_t blocks = (n + each - 1) / each;
      const double cost = steps * static_cast<double>(1 + 2 * blocks);
      if (blocks > 1 && cost < best) {
        best = cost;
        points_ = p;
        blocks_ = blocks;
        byPoints_ = true;
        blockPoints_ = each;
      }
    }
    if (n < p) {
      const std::int64_t each = p - n + 1;
      const std::int64_t blocks = (lines + each - 1) / each;
      const double cost = steps * static_cast<double>(1 + 2 * blocks);
      if (blocks > 1 && cost < best) {
        best = cost;
        points_ = p;
        blocks_ = blocks;
        byPoints_ = false;
        blockLines_ = each;
      }
    }
  }
  // The kernel's points, first line and lines (a block's where blocked).
  std::int64_t kn = n, kFrom = from, kLines = lines;
  if (blocks_ > 1 && byPoints_) kn = blockPoints_;
  if (blocks_ > 1 && !byPoints_) {
    kFrom = 0;
    kLines = blockLines_;
  }
  const auto size = static_cast<std::size_t>(points_);
  Room& room = RoomOfThisThread();
  Fit(room.kernelRe, size);
  Fit(room.kernelIm, size);
  Fit(room.re, size);
  Fit(room.im, size);
  if (blocks_ > 1) {
    const auto held = static_cast<std::size_t>(byPoints_ ? lines : n);
    Fit(room.heldRe, held);
    Fit(room.heldIm, held);
  }
  // The kernel at i = 0..kn + kLines - 2: c[m], m = i + kFrom - (kn - 1); zero beyond.
  ChirpBlocks chirp(phi_);
  const std::int64_t lowest = kFrom - (kn - 1);
  const std::int64_t span = kn + kLines - 1;
  for (std::int64_t i = 0; i < span; ++i) {
    const std::complex<double> c = chirp.At(i + lowest);
    room.kernelRe.data()[i] = c.real();
    room.kernelIm.data()[i] = c.imag();
  }
  std::fill(room.kernelRe.data() + span, room.kernelRe.data() + points_, 0.0);
  std::fill(room.kernelIm.data() + span, room.kernelIm.data() + points_, 0.0);
  fft::Shape shape;
  shape.shared = points_ >= kSharedPoints;
  fft::Transform(room.kernelRe.data(), room.kernelIm.data(), size, false, shape);
}

void PairArrays(std::size_t size, double** re, double** im) {
  Room& room = RoomOfThisThread();
  Fit(room.pairRe, size);
  Fit(room.pairIm, size);
  *re = room.pairRe.data();
  *im = room.pairIm.data();
}

void LineChirp::Held(double** re, double** im) {
  Room& room = RoomOfThisThread();
  *re = room.heldRe.data();
  *im = room.heldIm.data();
}

void LineChirp::Sums(const double* ur, const double* ui, std::complex<double>* out) {
  SumsOf([&](std::int64_t j) { return std::complex<double>(ur[j], ui != nullptr ? ui[j] : 0.0); },
         [&](std::int64_t i, std::complex<double> sum) { out[i] = sum; });
}

void LineChirp::Arrays(double** re, double** im) {
  Room& room = RoomOfThisThread();
  *re = room.re.data();
  *im = room.im.data();
}

void ChirpArrays(std::size_t size, double** re, double** im) {
  Room& room = RoomOfThisThread();
  Fit(room.re, size);
  Fit(room.im, size);
  *re = room.re.data();
  *im = room.im.data();
}

void LineChirp::Convolve(std::int64_t filled) {
  const auto size = static_cast<std::size_t>(points_);
  Room& room = RoomOfThisThread();
  double* re = room.re.data();
  double* im = room.im.data();
  std::fill(re + filled, re + points_, 0.0);
  std::fill(im + filled, im + points_, 0.0);
  fft::Shape shape;
  shape.shared = points_ >= kSharedPoints;
  fft::Transform(re, im, size, false, shape);
  const double* kr = room.kernelRe.data();
  const double* ki = room.kernelIm.data();
  for (std::size_t i = 0; i < size; ++i) {
    const double r = re[i] * kr[i] - im[i] * ki[i];
    const double m = re[i] * ki[i] + im[i] * kr[i];
    re[i] = r;
    im[i] = m;
  }
  fft::Transform(re, im, size, true, shape);
}

void AddRealWave(const std::vector<std::complex<double>>& c, double phi, double sign, std::vector<double>& y) {
  const auto count = static_cast<std::int64_t>(y.size());
  const auto k = static_cast<std::int64_t>(c.size());
  if (count < 1 || k < 2) return;
  // y[2m] + i y[2m + 1] = sum over k of g[k] e^(2 pi i 2 phi k m): g[k] = c[k] (1 + i e^(2 pi i phi k)) / 2,
  // g[-k] = conj(c[k]) (1 + i e^(-2 pi i phi k)) / 2. The chirp's points are g[i - (K - 1)], its
  // sums at -2 phi: e^(2 pi i 2 phi (K - 1) m) times the wave.
  const std::int64_t top = k - 1, pairs = (count + 1) / 2;
  double* gr = nullptr;
  double* gi = nullptr;
  PairArrays(static_cast<std::size_t>(2 * top + 1), &gr, &gi);
  gr[top] = gi[top] = 0.0;
  const std::complex<double> i1(0.0, 1.0);
  // e^(2 pi i phi m), taken exactly every 64 lines and rotated between.
  const std::complex<double> turn = TurnOf(phi, 1);
  std::complex<double> z = 1.0;
  for (std::int64_t m = 1; m <= top; ++m) {
    const std::complex<double> cm = c[static_cast<std::size_t>(m)];
    z = m % 64 == 0 ? TurnOf(phi, m) : z * turn;
    const std::complex<double> up = 0.5 * cm * (1.0 + i1 * z);
    const std::complex<double> down = 0.5 * std::conj(cm) * (1.0 + i1 * std::conj(z));
    gr[top + m] = up.real();
    gi[top + m] = up.imag();
    gr[top - m] = down.real();
    gi[top - m] = down.imag();
  }
  LineChirp chirp(2 * top + 1, 0, pairs, -2.0 * phi);
  const std::complex<double> step = TurnOf(-2.0 * phi, top);
  std::complex<double> back = 1.0;
  chirp.SumsOf([&](std::int64_t i) { return std::complex<double>(gr[i], gi[i]); },
               [&](std::int64_t m, std::complex<double> sum) {
                 // e^(-2 pi i 2 phi (K - 1) m), taken exactly every 64 points.
                 back = m % 64 == 0 ? TurnOf(-2.0 * phi, top * m) : back * step;
                 const std::complex<double> w = sum * back;
                 y[static_cast<std::size_t>(2 * m)] += sign * w.real();
                 if (2 * m + 1 < count) y[static_cast<std::size_t>(2 * m + 1)] += sign * w.imag();
               });
}

void ReleaseLineChirpRoom() { RoomOf<Room>() = Room{}; }

}  // namespace kelvora::bands
