// Qt's global thread pool: kept to one thread, and left out of the thread
// sanitizer's check (no code of ours runs on it). Qt Core only.
#pragma once

// Makes the calling thread Qt's main thread, the one the application
// object and every window live on, unless Qt knows its main thread already.
// Qt takes the first thread that asks it anything for its main thread, so
// this is the first call of main(), before any thread of ours is started,
// and the settings store makes it again before it starts its worker.
void ClaimQtMainThread();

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
