// Window shape and opacity helpers shared by several windows.
//
// Window measures of the program's forms are given in twips (twips.h); the
// helpers here work in pixels and convert where they take twips.
#pragma once

#include <QRegion>
#include <QString>
#include <QSize>

#include "model/twips.h"

class QWidget;

// Whole pixels of a twip measure of a form layout (integer division, as the
// window regions are computed).
constexpr int FormTwipsToPixels(int twips) { return twips / kTwipsPerPixel; }

// Opacity of a top-level window: 0 invisible, 255 opaque. Values outside
// 0..255 are clamped. Does nothing for a null window.
void SetWindowTransparency(QWidget* window, int opacity);

// The rounded outline of the notice and start-up windows for a window of
// the given size in pixels: a rounded rectangle from 100 twips in from the
// left and the top edge to the right and bottom edges, with corner ellipses
// of 30 x 30 pixels.
QRegion RoundedFormRegion(const QSize& windowSize);

// Gives the window the rounded outline above (its mask).
void ApplyRoundedFormRegion(QWidget* window);

// The primary screen's size in pixels (1024 x 768 when there is none).
QSize ScreenPixels();
// Whether a stored window position (twips) is taken back: neither
// coordinate negative and both more than 600 twips inside the right and
// bottom edges of a screen of the given size (pixels).
bool StoredPositionFits(int xTwips, int yTwips, const QSize& screenPixels);

// The place a window keeps from one opening to the next: the top-left
// corner of its client area (inside the window manager's frame), in twips,
// under `keyX` and `keyY` of the settings section. It is stored and put
// back as the same kind of place, so the window opens where it was closed
// whatever frame the window manager gives it, framed yet or not. A window
// never placed (never shown) stores nothing.
void StoreWindowPlace(const QWidget* window, const QString& section, const QString& keyX,
                      const QString& keyY);
// Puts the window at its stored place when one is stored and lies on the
// screen (StoredPositionFits, the window's screen); true when it did.
bool RestoreWindowPlace(QWidget* window, const QString& section, const QString& keyX, const QString& keyY);

// Cuts a window down to its frame and its controls: the client area between
// the controls becomes see-through and lets mouse clicks pass to what lies
// behind. Controls are the window's direct child widgets that are shown,
// except labels (text and pictures) and line frames, which have no area of
// their own to keep. The frame itself belongs to the window manager and
// always stays. Returns the region that was applied (in the window's
// coordinates); an empty result means the window was left as it was.
QRegion SetFormRegionToControls(QWidget* window);
