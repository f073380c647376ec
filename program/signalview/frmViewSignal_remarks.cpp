// frmViewSignal: adding and removing remarks (drawn by BuildRemarks, SignalRemarks.h).
#include <algorithm>

#include "core/modCommands.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "signalview/SignalRemarks.h"
#include "signalview/frmViewSignal.h"
#include "signalview/frmViewSignalRemarkPaste.h"

using signalgeo::Nearest;

// Fills the next slot of the active channel, counted from 1. The slot's number is fixed before the
// dialog, but the count is raised only after it, so a cancelled choice leaves the channel
// unchanged.
void frmViewSignal::AddRemark() {
  const std::int32_t ch = ActiveChannel;
  if (!CheckChannelNumber(ch) || RemarkCount(ch) >= kRemarksPerChannel) return;
  const std::int32_t i = std::max(RemarkCount(ch), 0) + 1;
  std::int32_t first = 0, last = 0;
  if (SelectBegin == SelectEnd) {
    // The frame under the pointer where the pop-up menu was opened.
    first = last = signalgeo::CursorSampleAt(MouseX, ViewBegin, state_.PixelsPerSample, ValidFrameCount());
  } else {
    frmViewSignalRemarkPaste* chooser = frmViewSignalRemarkPaste::Load(this);
    chooser->Channel = ch;
    chooser->Slot = i;
    const int result = ShowModal(chooser);
    frmViewSignalRemarkPaste::Unload();
    if (result != QDialog::Accepted) return;
    first = SelectBegin;
    last = SelectEnd;
  }
  const QPointF anchor =
      RemarkAnchor(ch, first, RemarkView{state_.PictureHeight, state_.PixelsPerSample, ViewBegin});
  RemarkCount(ch) = i;
  RemarkSample(1, ch, i) = first;
  RemarkSample(2, ch, i) = last;
  // Kept as a distance from the anchor at frame `first`, not as a place on screen: pointer at 320
  // and anchor at 300 store 20.
  RemarkOffset(1, ch, i) = MouseX - Nearest(anchor.x());
  RemarkOffset(2, ch, i) = MouseY - Nearest(anchor.y());
  SetEnabled(mnuSignalRemarkClear, true);
  BuildSignal();
}

void frmViewSignal::RemarkClear() {
  // Only the count is reset; the old frames and offsets stay in their slots until new remarks
  // overwrite them.
  if (CheckChannelNumber(ActiveChannel)) RemarkCount(ActiveChannel) = 0;
  SetEnabledWhy(mnuSignalRemarkClear, false, QStringLiteral("У активного канала нет выносок"));
  BuildSignal();
}

void frmViewSignal::RemarkClearAll() {
  // Neither redraws nor updates the menu, so a caller with a picture on screen must do both.
  for (std::int32_t ch = 1; ch <= 32; ++ch) RemarkCount(ch) = 0;
}
