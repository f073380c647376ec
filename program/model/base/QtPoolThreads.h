// Qt's pooled threads under the thread sanitizer.
//
// Qt is not instrumented: the sanitizer sees the memory calls Qt's pooled
// threads make (allocation, copies, frees) but not the pool's own mutexes,
// semaphores and wait conditions that order them against the thread that
// gave them the work. Every hand-over to the pool (Qt Gui converting and
// scaling a large image in segments, the pool's tasks, its threads' names)
// then reads as a race, with no access of ours on the pooled side.
//
// No code of ours runs on Qt's pool: the program and the library start
// their threads with std::thread. So while the program or a test executable
// runs, the sanitizer leaves the pool's threads out, and only them: every
// thread the pool will have is taken once at the start and its accesses are
// ignored; the interface thread and our threads, and the calls they make
// into Qt (copies of a QByteArray, a QString's growth), stay checked.
// Qt's file-information thread (a file list's) is left out the same way,
// from its start to its end. Outside a thread-sanitizer build this does
// nothing.
#pragma once

// Qt's raster engine hands the blending of a long run of spans (a tall line
// or frame drawn translucent: the style's outlines, scroll bars, toolbar
// edges) to Qt's global thread pool in segments, and the painting thread
// waits for all of them. With a pooled thread per core every such hand-over
// wakes several threads for a few microseconds of work each; on a busy
// machine the interface thread then waits, paint after paint, for each of
// them to find a core. With one pooled thread the segments run one after
// the other on a thread that takes the core the waiting interface thread
// has just left. Called once, right after the application object is made,
// before anything is painted.
void KeepQtPoolToOneThread();

// Made right after the application object, kept until its end.
class QtPoolThreadsLeftOut {
 public:
  QtPoolThreadsLeftOut();
  // The threads left out are checked again as they end (their `finished`
  // signal, their last step), not here: checked while they still run the
  // pool's own code, they would race on its lists under its mutex, which
  // the sanitizer does not see.
  ~QtPoolThreadsLeftOut();
  QtPoolThreadsLeftOut(const QtPoolThreadsLeftOut&) = delete;
  QtPoolThreadsLeftOut& operator=(const QtPoolThreadsLeftOut&) = delete;
};
