// A few threads the library keeps for work that splits into independent
// shares: the copies of a stream's history into the program's signal array,
// which the program polls on its interface thread several times a second,
// and the passes over a long record's channel and its spectrum (reads,
// transforms) that memory bounds.
//
// The calling thread hands the shares out through one counter and takes
// them itself as well, so it spends only its part of the work, and a crew
// that gets no core (a busy machine) leaves the rest to the caller, which
// then finishes no later than it would have alone.
//
// The crew's threads (named kelvora-share) start with the first work that
// has more than one share. A running acquisition holds them (ShareCrewHold);
// the last acquisition's stop ends them and has them joined before it
// returns; they end too after a quiet second with no acquisition and no
// work, and when the library is unloaded or the process exits. Work that
// comes later starts them again.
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

// Frames of the signal array one share of a copy writes: 512 KiB with
// every channel on, 128 shares for a whole 1,048,576-frame history.
constexpr std::size_t kCopyShareFrames = 8192;

// Runs work(context, i) once for every i in 0..shares - 1 on the calling
// thread and the crew together, and returns once every share has run (what
// the shares wrote is then seen by the caller). A caller that finds the
// crew at another caller's work runs every share itself. Returns the number
// of shares the calling thread ran.
std::size_t ShareOut(std::size_t shares, void (*work)(void* context, std::size_t share), void* context);

// The same for a callable taking the share's index.
template <class Work>
std::size_t ShareOut(std::size_t shares, Work& work) {
  return ShareOut(
      shares, [](void* context, std::size_t share) { (*static_cast<Work*>(context))(share); }, &work);
}

// The threads the crew runs with (0 on a machine with one core): one less
// than the usable cores, at most three.
std::size_t CrewThreads();

// Copies `bytes` from `from` to `to` (not overlapping) for a share of a
// copy into the signal array, with stores that go around the caches where
// the processor has them: an array far larger than the caches is then not
// read in before it is overwritten, which spares a third of the copy's
// memory traffic. What it wrote is seen by other threads as a plain copy's
// is (ShareOut's return).
void CopyShare(void* to, const void* from, std::size_t bytes);

}  // namespace kelvora
