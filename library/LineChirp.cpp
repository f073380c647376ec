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
  PageArray kernelRe, kernelIm, re, im;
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

LineChirp::LineChirp(std::int64_t n, std::int64_t from, std::int64_t lines, double phi)
    : n_(n), from_(from), lines_(lines), points_(0), phi_(Reduced(phi)) {
  points_ = static_cast<std::int64_t>(fft::CeilPowerOfTwo(static_cast<std::size_t>(n + lines - 1)));
  const auto size = static_cast<std::size_t>(points_);
  Room& room = RoomOfThisThread();
  Fit(room.kernelRe, size);
  Fit(room.kernelIm, size);
  Fit(room.re, size);
  Fit(room.im, size);
  // The kernel at i = 0..n + lines - 2: c[m], m = i + from - (n - 1); zero beyond.
  ChirpBlocks chirp(phi_);
  const std::int64_t lowest = from - (n - 1);
  const std::int64_t span = n + lines - 1;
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

void LineChirp::Convolve() {
  const auto size = static_cast<std::size_t>(points_);
  Room& room = RoomOfThisThread();
  double* re = room.re.data();
  double* im = room.im.data();
  std::fill(re + n_, re + points_, 0.0);
  std::fill(im + n_, im + points_, 0.0);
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

void ReleaseLineChirpRoom() { RoomOf<Room>() = Room{}; }

}  // namespace kelvora::bands
