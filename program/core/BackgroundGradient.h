// The background gradients of the view pictures. User-interface thread
// only.
#pragma once

#include <QString>
#include <cstdint>

class PictureBox;
class QImage;

// The smallest picture a gradient is drawn into; a smaller one shows kTooSmallText.
inline constexpr int kGradientMinSize = 51;
inline const QString kTooSmallText = QStringLiteral("Окно мало!");

// Paints gradient ColorBackKitSel (1..5) of ColorBackKit into the image in
// the given mode: 0 bands mirrored about the middle (signal view), 1 bands
// from top to bottom (spectrum view), 2 concentric rectangles (orbit view);
// any other mode paints nothing. The caller has checked the size.
void PaintBackgroundGradient(QImage& image, std::int32_t mode);

// Makes the selected gradient the picture's background (it lies under
// everything later drawn and survives repaints): ColorBackKitSel 0 removes
// the background; a picture narrower or lower than kGradientMinSize loses
// its background, is cleared and shows kTooSmallText at its top left.
void DrawBackgroundGradient(PictureBox* box, std::int32_t mode);
