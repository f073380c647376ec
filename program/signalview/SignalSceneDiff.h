// Which parts of two signal scenes differ, and their copy: the backdrop (what
// lies under the traces) and what a pass draws over it, compared and copied
// field by field from one list each, so that a field added to a list is
// both compared and copied. The window's passes (SignalBackdrop) redraw by
// them only what changed.
#pragma once

#include "signalview/SignalScene.h"

// The backdrop's part of two scenes is the same: the scene's fields under
// the traces and the first channel's layers under its trace.
bool SameBackdrop(const SignalScene& a, const SignalScene& b);
// `to` gets `from`'s backdrop part; its channels are left empty but the
// first, which holds the layers under its trace only.
void CopyBackdrop(const SignalScene& from, SignalScene& to);

// What a pass draws over the backdrop is the same in both scenes: the band,
// the filter notice, the frame, the remarks' placing and every channel's
// layers, its trace's points apart.
bool SameOver(const SignalScene& a, const SignalScene& b);
// `to` gets what `from` draws over the backdrop, the channels whole.
void CopyOver(const SignalScene& from, SignalScene& to);
