// Worker threads kept from one job to the next: starting a thread and
// giving its stack back at the end cost as much as reading a few megabytes,
// more than many of the jobs themselves (the work of a responsive wait, a
// part of a record's read).
//
// Std only.
#pragma once

#include <functional>

// Hands `job` to a kept worker thread: an idle one, or a new one when every
// kept thread is busy. False when no thread can take it now (none could be
// started): `job` is left to the caller. `job` must not throw.
bool StartOnKeptWorker(std::function<void()>& job);

// The same, running `job` on the calling thread when no worker can take it.
void RunOnKeptWorker(std::function<void()> job);
