/*
 * Turns an area size and a window count into rectangles, touching no widget and keeping no state.
 * The tilings take their edges from Cuts and give one rectangle per window, starting at the top
 * left; a count of zero or less gives an empty list. FitToArea rescales a rectangle already placed
 * when the area shrinks.
 */
#include "mainwindow/WindowArrange.h"

#include <algorithm>

#include "common/rounding.h"

namespace {

// Splits `length` into `count` parts: part i starts at offsets[i].
std::vector<int> Cuts(int length, int count) {
  std::vector<int> c(static_cast<std::size_t>(count) + 1);
  // Each edge is computed from the whole length, so rounding does not add up: 101 in 3 gives 0,
  // 33, 67, 101, that is parts of 33, 34 and 34.
  for (int i = 0; i <= count; ++i) c[static_cast<std::size_t>(i)] = length * i / count;
  return c;
}

}  // namespace

std::vector<QRect> TileHorizontalRects(const QSize& area, int count) {
  std::vector<QRect> r;
  if (count <= 0) return r;
  const std::vector<int> y = Cuts(area.height(), count);
  for (int i = 0; i < count; ++i)
    r.emplace_back(0, y[static_cast<std::size_t>(i)], area.width(),
                   y[static_cast<std::size_t>(i) + 1] - y[static_cast<std::size_t>(i)]);
  return r;
}

std::vector<QRect> TileVerticalRects(const QSize& area, int count) {
  std::vector<QRect> r;
  if (count <= 0) return r;
  const std::vector<int> x = Cuts(area.width(), count);
  for (int i = 0; i < count; ++i)
    r.emplace_back(x[static_cast<std::size_t>(i)], 0,
                   x[static_cast<std::size_t>(i) + 1] - x[static_cast<std::size_t>(i)], area.height());
  return r;
}

std::vector<QRect> CascadeRects(const QSize& area, int count, int step) {
  std::vector<QRect> r;
  if (count <= 0) return r;
  const int w = std::max(area.width() - (count - 1) * step, area.width() / 2);
  const int h = std::max(area.height() - (count - 1) * step, area.height() / 2);
  // Offsets start again at the corner where the next window would leave the area.
  const int fit = std::max(
      1, std::min((area.width() - w) / std::max(step, 1), (area.height() - h) / std::max(step, 1)) + 1);
  // In 800 x 600, 20 windows at step 30 are 400 x 300 each with fit 11, so the twelfth is back at
  // the corner.
  for (int i = 0; i < count; ++i) r.emplace_back((i % fit) * step, (i % fit) * step, w, h);
  return r;
}

QRect ThirdWindowRect(const QSize& signal) {
  const double w = signal.width(), h = signal.height();
  return QRect(kelvora::CLng(w / 3), 0, kelvora::CLng(w * 2 / 3), kelvora::CLng(h * 2));
}

QRect FitToArea(const QRect& placed, const QSize& placedIn, const QSize& now) {
  const auto scale = [](int edge, int from, int to) {
    return to >= from || from <= 0 ? edge : static_cast<int>(static_cast<long long>(edge) * to / from);
  };
  const int left = scale(placed.left(), placedIn.width(), now.width());
  // The far edge is scaled, not the width, so windows sharing an edge still share it after
  // rounding.
  const int right = scale(placed.left() + placed.width(), placedIn.width(), now.width());
  const int top = scale(placed.top(), placedIn.height(), now.height());
  const int bottom = scale(placed.top() + placed.height(), placedIn.height(), now.height());
  return QRect(left, top, right - left, bottom - top);
}
