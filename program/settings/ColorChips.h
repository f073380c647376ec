// The chips of the 64-colour palette drawn by the program: a round chip (radius 7 pixels) with a
// sunken edge and its number, white on the dark colours, black on the others.
#pragma once

#include <QImage>

inline constexpr int kChipSize = 20;  // pixels, square
// The grey the chips stand on.
inline constexpr QRgb kChipBackground = 0xffc0c0c0;

// True when chip `index` carries its number in white.
bool ChipNumberWhite(int index);

// Chip `index` (1..64) as a kChipSize x kChipSize RGB32 image in the given
// font (its pixel size is set here); a null image for any other index.
QImage ColorChipImage(int index, const QFont& font);
