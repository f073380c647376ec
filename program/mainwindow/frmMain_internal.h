// What the main window's files share among themselves (not for other
// subsystems).
#pragma once

#include <cstdint>
#include <functional>

#include "core/modCommands.h"

// Each file connects the commands it serves; InstallMainWindowCommands runs
// them all.
void InstallToolbarCommands();
void InstallChannelCommands();
void InstallViewMenuCommands();
void InstallViewOptionCommands();
void InstallPopupCommands();
void InstallLayoutCommands();
void InstallBackgroundCommands();
// The record's panels of the status bar (its date and its file) follow the
// holder of the record from now on, greyed while anything holds it.
void FollowHolderOnStatusBar();

// Lays the child windows of `area` out again whenever it becomes smaller than when they were
// placed (FitToArea); as it grows back they return to their places.
class QMdiArea;
void KeepChildWindowsInside(QMdiArea* area);

// Serves a checkable item with a procedure that inverts (or sets) the check
// mark itself: the mark the click has already flipped is put back first,
// so the procedure sees the state before the click, as when code calls it.
void OnCommandProc(CommandId id, std::function<void()> procedure);
void OnCommandProcIndex(CommandId id, std::function<void(int)> procedure);

// Saves a check mark under its command's store key, as "True" or "False".
void SaveMark(CommandId id);

// The channel button of channel 1..32 on the channel toolbar.
inline CommandId ChannelButton(int channel) { return static_cast<CommandId>(tbCh1 + channel - 1); }

// The next channel after `from` (wrapping past 32 to 1, or with `forward`
// false before it, wrapping past 1 to 32) for which `candidate` holds;
// `from` itself is never taken. 0 when none. Only channels 1..32 are tried,
// whatever `from` is.
std::int32_t NextChannel(std::int32_t from, bool forward, const std::function<bool(std::int32_t)>& candidate);
