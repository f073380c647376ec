// The program's own pictures, drawn in code: the program icon (window,
// taskbar, desktop entry) and the 15 images of the tray icon (1 the resting
// icon, 2..15 the frames of its animation during a measurement).
#pragma once

#include <QIcon>
#include <QImage>

// The program icon at size x size pixels.
QImage ProgramIconImage(int size);
// The program icon at the usual sizes.
QIcon ProgramIcon();
// Starts drawing those on a worker (the main window is built meanwhile);
// the next ProgramIcon() takes them.
void DrawProgramIconAhead();

// Tray images 1..15 at 16 x 16 pixels (another index gives image 1).
inline constexpr int kTrayIconImages = 15;
QImage TrayIconImage(int image);
