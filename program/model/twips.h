// Twips and pixels. Window positions and sizes that the program stores (and
// that older configurations hold) are in twips; the screen is taken at a fixed
// 15 twips per pixel (96 dots per inch, 1440 twips per inch).
#pragma once

#include <QRect>

#include <cstdint>

#include "common/rounding.h"

inline constexpr int kTwipsPerPixel = 15;

constexpr double PixelsToTwips(double pixels) { return pixels * kTwipsPerPixel; }
constexpr double TwipsToPixels(double twips) { return twips / kTwipsPerPixel; }

// Whole-number forms, rounded half to even.
inline std::int32_t PixelsToTwipsLng(double pixels) { return kelvora::CLng(PixelsToTwips(pixels)); }
inline std::int32_t TwipsToPixelsLng(double twips) { return kelvora::CLng(TwipsToPixels(twips)); }

// A control's place (left, top, width, height) given in twips, in pixels.
inline QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(TwipsToPixelsLng(left), TwipsToPixelsLng(top), TwipsToPixelsLng(width),
               TwipsToPixelsLng(height));
}
