// The library's share crew: a few kept threads (named kelvora-share) that
// run the independent shares of a work beside the calling thread.
#pragma once

#include <cstddef>

namespace kelvora {

// Keeps the crew's threads from a stream's or a recording's start to its
// stop, whose copies come several times a second; the last hold let go
// ends them and returns once they are joined (after a copy under way).
// Take and Let may each be called again: only the first counts.
class ShareCrewHold {
 public:
  void Take();
  void Let();

 private:
  bool held_ = false;
};

// Frames of the signal array one share of a copy writes (512 KiB with
// every channel on).
constexpr std::size_t kCopyShareFrames = 8192;

// Runs work(context, i) once for every i in 0..shares - 1 on the calling
// thread and the crew together, and returns once every share has run (what
// the shares wrote is then seen by the caller). The crew's threads start
// with the first work of more than one share and end after a quiet second
// with no hold and no work, or when the library is unloaded. A caller that
// finds the crew at another caller's work runs every share itself. Returns
// the number of shares the calling thread ran.
std::size_t ShareOut(std::size_t shares, void (*work)(void* context, std::size_t share), void* context);

// The same for a callable taking the share's index.
template <class Work>
std::size_t ShareOut(std::size_t shares, Work& work) {
  return ShareOut(
      shares, [](void* context, std::size_t share) { (*static_cast<Work*>(context))(share); }, &work);
}

// Ends the crew's threads now, with their work arrays, unless a hold keeps
// them or another caller's work is under way: for a run's end, instead of
// their quiet second. They start again with the next work.
void RestShareCrew();

// The threads the crew runs with (0 on a machine with one core): one less
// than the usable cores, at most three.
std::size_t CrewThreads();

// Test aid: the crew runs with `threads` threads from its next work on (the
// threads at work now end first); a negative count gives back its own size.
void SetCrewThreads(long threads);

// Test aid, while `hold`: a thread of the crew that ends lives on until it
// is joined, so that an end that does not wait for the threads returns
// with them still there.
void HoldCrewExits(bool hold);

// Test aid: the crew's threads that have started and not yet left their
// work loop (a thread told to end under held exits is still counted).
int CrewThreadsRunning();

// Copies `bytes` from `from` to `to` (not overlapping) for a share of a
// copy into the signal array, with stores that go around the caches where
// the processor has them. What it wrote is seen by other threads as a plain
// copy's is (ShareOut's return).
void CopyShare(void* to, const void* from, std::size_t bytes);

}  // namespace kelvora
