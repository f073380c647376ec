// The share crew's threads: they sleep until a caller posts work, take its
// shares through one counter and report back under the crew's lock.
#include "ShareCrew.h"

#include <pthread.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/usablecores.h"

namespace kelvora {
namespace {

// Threads beside the caller, at most.
constexpr std::size_t kMostThreads = 3;

// Outside an acquisition, threads with no work for this long end.
constexpr std::chrono::seconds kQuiet{1};

// The cores this process may run on, less the caller's own.
std::size_t ThreadsToKeep() {
  const auto cores = static_cast<std::size_t>(UsableCores());
  return std::min(cores - 1, kMostThreads);
}

class ShareCrew {
 public:
  ShareCrew() = default;
  // Unloading the library or leaving the process ends the threads: none is
  // at work then (a caller waits for its work to end before it returns).
  ~ShareCrew() {
    const std::lock_guard<std::mutex> turn(caller_);
    Join();
  }

  ShareCrew(const ShareCrew&) = delete;
  ShareCrew& operator=(const ShareCrew&) = delete;

  std::size_t Threads() const { return wanted_.load(); }

  void SetThreads(long threads) {
    const std::lock_guard<std::mutex> turn(caller_);
    Join();
    wanted_ = threads < 0 ? ThreadsToKeep() : static_cast<std::size_t>(threads);
  }

  std::size_t Run(std::size_t shares, void (*work)(void*, std::size_t), void* context) {
    std::unique_lock<std::mutex> turn(caller_, std::try_to_lock);
    if (!turn.owns_lock() || wanted_ == 0) return RunAlone(shares, work, context);
    Staff();
    {
      std::lock_guard<std::mutex> lock(lock_);
      work_ = work;
      context_ = context;
      shares_ = shares;
      next_.store(0, std::memory_order_relaxed);
      ++posted_;
      open_ = true;
    }
    wake_.notify_all();
    std::size_t mine = 0;
    for (std::size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < shares; ++mine)
      work(context, i);
    // Every share is taken: no thread joins the work now, and the caller
    // waits only for the shares still under way.
    std::unique_lock<std::mutex> lock(lock_);
    open_ = false;
    done_.wait(lock, [this] { return inside_ == 0; });
    return mine;
  }

  void Hold() {
    const std::lock_guard<std::mutex> lock(lock_);
    ++holds_;
  }

  // Ends the threads now unless an acquisition holds them or a caller's
  // work is under way (then they end after their quiet spell as before).
  void Rest() {
    const std::unique_lock<std::mutex> turn(caller_, std::try_to_lock);
    if (!turn.owns_lock()) return;
    {
      const std::lock_guard<std::mutex> lock(lock_);
      if (holds_ > 0 || threads_.empty()) return;
    }
    Join();
  }

  int Running() {
    const std::lock_guard<std::mutex> lock(lock_);
    return running_;
  }

  void HoldExits(bool hold) {
    {
      const std::lock_guard<std::mutex> lock(lock_);
      holdExits_ = hold;
    }
    wake_.notify_all();
  }

  // The last hold let go ends the threads and joins them before it returns
  // (after the work of a caller under way).
  void Let() {
    const std::lock_guard<std::mutex> turn(caller_);
    {
      const std::lock_guard<std::mutex> lock(lock_);
      if (--holds_ > 0) return;
    }
    Join();
  }

 private:
  static std::size_t RunAlone(std::size_t shares, void (*work)(void*, std::size_t), void* context) {
    for (std::size_t i = 0; i < shares; ++i) work(context, i);
    return shares;
  }

  // Under the caller's turn: the threads are there for the work to come
  // (those that ended are joined and started again).
  void Staff() {
    {
      const std::lock_guard<std::mutex> lock(lock_);
      if (!ending_ && !threads_.empty()) return;
    }
    Join();
    std::uint64_t posted = 0;
    {
      const std::lock_guard<std::mutex> lock(lock_);
      ending_ = false;
      posted = posted_;
    }
    for (std::size_t i = 0; i < wanted_; ++i) {
      try {
        threads_.emplace_back([this, posted] { Serve(posted); });
      } catch (const std::system_error&) {
        break;  // fewer threads: the caller takes what they would have
      }
      ::pthread_setname_np(threads_.back().native_handle(), "kelvora-share");
    }
  }

  // Under the caller's turn: every thread ended and joined.
  void Join() {
    {
      const std::lock_guard<std::mutex> lock(lock_);
      ending_ = true;
      joining_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    const std::lock_guard<std::mutex> lock(lock_);
    joining_ = false;
  }

  // Under the crew's lock, as a thread ends: while exits are held (a test
  // aid), it ends only once it is being joined.
  void Exit(std::unique_lock<std::mutex>& lock) {
    wake_.wait(lock, [this] { return joining_ || !holdExits_; });
    --running_;
  }

  // `seen`: the works posted before the thread was started.
  void Serve(std::uint64_t seen) {
    std::unique_lock<std::mutex> lock(lock_);
    ++running_;
    for (;;) {
      const bool posted = wake_.wait_for(lock, kQuiet, [&] { return ending_ || (open_ && posted_ != seen); });
      if (ending_) return Exit(lock);
      if (!posted) {
        if (holds_ > 0) continue;
        // A quiet spell outside an acquisition: the whole crew ends.
        ending_ = true;
        wake_.notify_all();
        return Exit(lock);
      }
      seen = posted_;
      ++inside_;
      void (*const work)(void*, std::size_t) = work_;
      void* const context = context_;
      const std::size_t shares = shares_;
      lock.unlock();
      for (std::size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < shares;) work(context, i);
      lock.lock();
      if (--inside_ == 0) done_.notify_all();
    }
  }

  std::atomic<std::size_t> wanted_{ThreadsToKeep()};  // changed under the caller's turn
  std::mutex caller_;  // one caller's work at a time; the threads' start and end
  std::mutex lock_;    // guards what follows but the counter and the threads
  std::condition_variable wake_, done_;
  bool ending_ = false;       // the threads end (they are joined at the next work)
  bool joining_ = false;      // the caller's turn joins the threads now
  bool holdExits_ = false;    // test aid: a thread ends only once it is joined
  int holds_ = 0;             // acquisitions running
  bool open_ = false;         // posted work whose shares are not all taken
  std::uint64_t posted_ = 0;  // works posted so far
  int inside_ = 0;            // threads of the crew at the posted work
  int running_ = 0;           // threads started and not yet past their exit
  void (*work_)(void*, std::size_t) = nullptr;
  void* context_ = nullptr;
  std::size_t shares_ = 0;
  std::atomic<std::size_t> next_{0};  // the next share to take
  std::vector<std::thread> threads_;  // under the caller's turn
};

ShareCrew& KeptCrew() {
  static ShareCrew crew;
  return crew;
}

}  // namespace

void ShareCrewHold::Take() {
  if (held_) return;
  held_ = true;
  KeptCrew().Hold();
}

void ShareCrewHold::Let() {
  if (!held_) return;
  held_ = false;
  KeptCrew().Let();
}

std::size_t ShareOut(std::size_t shares, void (*work)(void*, std::size_t), void* context) {
  if (shares <= 1) {
    if (shares == 1) work(context, 0);
    return shares;
  }
  return KeptCrew().Run(shares, work, context);
}

std::size_t CrewThreads() { return KeptCrew().Threads(); }

void SetCrewThreads(long threads) { KeptCrew().SetThreads(threads); }

void RestShareCrew() { KeptCrew().Rest(); }

void HoldCrewExits(bool hold) { KeptCrew().HoldExits(hold); }

int CrewThreadsRunning() { return KeptCrew().Running(); }

void CopyShare(void* to, const void* from, std::size_t bytes) {
#if defined(__SSE2__)
  auto* d = static_cast<std::byte*>(to);
  const auto* s = static_cast<const std::byte*>(from);
  // Plain stores up to the first 16-byte boundary of the destination, then
  // 64 bytes (a cache line) at a time around the caches, the rest plain.
  const std::size_t head = std::min(bytes, (16 - reinterpret_cast<std::uintptr_t>(d) % 16) % 16);
  std::memcpy(d, s, head);
  d += head;
  s += head;
  bytes -= head;
  const std::size_t body = bytes / 64 * 64;
  for (std::size_t i = 0; i < body; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
  }
  // Those stores are ordered before whatever the thread does next (the
  // share's end, reported under the crew's lock).
  _mm_sfence();
  std::memcpy(d + body, s + body, bytes - body);
#else
  std::memcpy(to, from, bytes);
#endif
}

}  // namespace kelvora
