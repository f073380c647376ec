// Qt's global thread pool: kept to one thread, and left out of the thread
// sanitizer's check (no code of ours runs on it). Qt Core only.
#pragma once

// Keeps Qt's global thread pool to one thread. Called once on the
// interface thread, right after the application object is made, before
// anything is painted.
void KeepQtPoolToOneThread();

// Under the thread sanitizer, while it lives: the pool's threads and Qt's
// file-information thread are left out of the check, every other thread
// stays checked; elsewhere nothing. Made on the interface thread right
// after the application object, kept until its end.
class QtPoolThreadsLeftOut {
 public:
  QtPoolThreadsLeftOut();
  // The threads left out are checked again as they end, not here.
  ~QtPoolThreadsLeftOut();
  QtPoolThreadsLeftOut(const QtPoolThreadsLeftOut&) = delete;
  QtPoolThreadsLeftOut& operator=(const QtPoolThreadsLeftOut&) = delete;
};
