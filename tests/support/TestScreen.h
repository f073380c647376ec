// The screen a test executable runs its offscreen windows on. By default
// the offscreen platform's own; an executable that needs another (the window
// fit: the smallest screen the program is made for) asks for it at static
// initialisation, before the application is made:
//
//   const testscreen::Ask smallScreen(1024, 768);
#pragma once

#include <QSize>

namespace testscreen {

// The size asked for; empty when none was.
QSize& Asked();

struct Ask {
  Ask(int width, int height) { Asked() = QSize(width, height); }
};

}  // namespace testscreen
