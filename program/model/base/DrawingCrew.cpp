#include "model/base/DrawingCrew.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "model/base/KeptWorkers.h"

namespace {

// The threads that share a run at most (the crew and its caller). Six drew
// a scrolled history's picture sooner than four on a quiet eight-core
// machine; on a busy one the crew leaves out the helpers the system holds
// up.
constexpr int kParallelParts = 6;
// How long a helper of the crew watches for the next run after one, and
// after it was told one is coming.
constexpr std::chrono::microseconds kLinger{300};
constexpr std::chrono::microseconds kExpectedWithin{1000};
// A crew whose last run ended this long ago or more is not at work: a run
// expected then is not watched for.
constexpr std::chrono::milliseconds kAtWork{250};
// A wait for the helpers after the caller's own items longer than this
// means one was held up; runs of the crew before one more helper is taken
// back.
constexpr std::chrono::microseconds kHeldUp{1000};
constexpr int kCalmRuns = 16;

// A pause in a loop that watches for another thread's store: the
// processor goes to any other thread that wants it (on a busy machine a
// watcher must not keep the thread it waits for, or any other, from
// running).
inline void CpuRelax() { std::this_thread::yield(); }

}  // namespace

DrawingCrew::DrawingCrew(int helpers) {
  {
    // Every helper takes items from its start.
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = std::max(helpers, 0);
  }
  for (int i = 0; i < helpers; ++i) {
    try {
      threads_.emplace_back([this, i] { Help(i + 1); });
    } catch (const std::system_error&) {
      break;  // the others and the caller do the work
    }
    NameThread(threads_.back(), "kelvora-draw");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  active_ = static_cast<int>(threads_.size());
}

DrawingCrew::~DrawingCrew() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  benched_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void DrawingCrew::Take(const std::function<void(std::int64_t)>& item, std::int64_t count) {
  try {
    for (std::int64_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next_.fetch_add(1, std::memory_order_relaxed))
      item(i);
  } catch (...) {
    // No thread takes another item of this run (those taken end first).
    next_.store(count, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) failed_ = std::current_exception();
  }
}

void DrawingCrew::Run(std::int64_t count, const std::function<void(std::int64_t)>& item) {
  if (count <= 0) return;
  auto alone = [&] {
    for (std::int64_t i = 0; i < count; ++i) item(i);
  };
  if (threads_.empty() || count == 1) {
    alone();
    return;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (running_ || active_ == 0) {
      // Another thread's run is under way, or the helpers are left out for
      // a while (a run alone counts towards taking one back).
      if (!running_ && ++calm_ >= kCalmRuns) SetActive(1);
      lock.unlock();
      alone();
      return;
    }
    running_ = true;
    expected_ = {};  // the run expected, if any, is this one
    watch_.store(std::numeric_limits<Clock::rep>::max(), std::memory_order_relaxed);
    item_ = &item;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    run_.fetch_add(1, std::memory_order_release);
    WakeOne();
  }
  Take(item, count);
  const Clock::time_point done = Clock::now();
  // Closed: a helper that wakes from now on takes nothing; those that took
  // items are waited for.
  std::unique_lock<std::mutex> lock(mutex_);
  item_ = nullptr;
  idle_.wait(lock, [this] { return busy_ == 0; });
  // On a busy machine the system stops a helper now and then for a few
  // milliseconds, and one stopped while it holds an item holds up the whole
  // run: after such a wait the runs are shared with half as many helpers,
  // and with one more again after a run of runs without.
  if (Clock::now() - done > kHeldUp) {
    SetActive(active_ / 2);
  } else if (active_ < static_cast<int>(threads_.size()) && ++calm_ >= kCalmRuns) {
    SetActive(active_ + 1);
  }
  const Clock::time_point ended = Clock::now();
  lastRunEnd_.store(ended.time_since_epoch().count(), std::memory_order_relaxed);
  watch_.store(std::max(ended + kLinger, expected_).time_since_epoch().count(), std::memory_order_relaxed);
  running_ = false;
  if (failed_) {
    const std::exception_ptr failed = std::exchange(failed_, nullptr);
    lock.unlock();
    std::rethrow_exception(failed);
  }
}

void DrawingCrew::Expect() {
  if (threads_.empty()) return;
  const Clock::time_point now = Clock::now();
  // Only while the crew is at work (a run ended a moment ago, as in a
  // scroll's passes): a run expected after a quiet spell, such as the
  // start's first picture, wakes its helpers itself rather than have them
  // watch for it, which costs a loaded machine's cores more than the wake.
  if (now.time_since_epoch().count() - lastRunEnd_.load(std::memory_order_relaxed) >
      std::chrono::duration_cast<Clock::duration>(kAtWork).count())
    return;
  // Told already, a moment ago: the helpers are awake or being woken.
  if (watch_.load(std::memory_order_relaxed) >= (now + kExpectedWithin / 2).time_since_epoch().count())
    return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_ = now + kExpectedWithin;
    watch_.store(std::max(watch_.load(std::memory_order_relaxed), expected_.time_since_epoch().count()),
                 std::memory_order_relaxed);
    WakeOne();
  }
}

void DrawingCrew::WakeOne() {
  // Waking a thread costs the waker a call into the system and more: the
  // caller wakes one helper, which wakes the others, and none while a wake
  // is on its way.
  if (sleeping_ > 0 && !waking_) {
    waking_ = true;
    wake_.notify_one();
  }
}

int DrawingCrew::Taking() {
  std::lock_guard<std::mutex> lock(mutex_);
  return active_;
}

void DrawingCrew::SetActive(int active) {
  if (active > active_) benched_.notify_all();
  active_ = active;
  calm_ = 0;
}

void DrawingCrew::Help(int seat) {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stop_) return;
    // A run closed before this helper came to it is one it missed.
    if (item_ == nullptr) seen = run_.load(std::memory_order_relaxed);
    if (run_.load(std::memory_order_relaxed) == seen) {
      if (seat > active_) {
        // Left out of the runs until the crew takes it back.
        benched_.wait(lock);
        continue;
      }
      if (!Watching()) {
        ++sleeping_;
        wake_.wait(lock);
        --sleeping_;
        waking_ = false;
        // Woken for a run or to watch for one: the others too.
        if (sleeping_ > 0 && (item_ != nullptr || Watching())) wake_.notify_all();
        continue;
      }
      // Watched for outside the lock, so that the run's start does not wait
      // for the watchers.
      lock.unlock();
      while (run_.load(std::memory_order_acquire) == seen && Watching()) CpuRelax();
      lock.lock();
      continue;
    }
    seen = run_.load(std::memory_order_relaxed);
    if (seat > active_) continue;  // left out of the runs for now
    const std::function<void(std::int64_t)>& item = *item_;
    const std::int64_t count = count_;
    ++busy_;
    lock.unlock();
    Take(item, count);
    lock.lock();
    if (--busy_ == 0) idle_.notify_one();
  }
}

DrawingCrew& TheDrawingCrew() {
  static DrawingCrew crew(std::clamp(UsableCores(), 1, kParallelParts) - 1);
  return crew;
}
