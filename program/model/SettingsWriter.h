// The settings store's worker: the one thread that touches the store's file.
// The interface thread hands it the changed values and goes on; the worker
// writes them out, looks at the file for another process's changes and
// hands what it read over, parsed, for the interface thread to collect.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "model/base/ServingThread.h"
#include "model/base/SettingsFileSeam.h"
#include "model/modIniFile.h"

namespace settings_store {

// Changes handed over and not yet in the file: values set (or deleted, no
// value), after the whole store was emptied when `replace` is set.
struct Delta {
  bool replace = false;
  QMap<QString, std::optional<QString>> changes;
  bool empty() const { return !replace && changes.isEmpty(); }
  void Add(Delta&& later);
};

// What the worker tells the interface thread.
struct WriterState {
  std::uint64_t writtenSeq = 0;  // every change handed up to it is in the file
  int error = 0;                 // errno of the last write-out, 0 when it succeeded
  std::uint64_t failures = 0;    // runs of failed write-outs begun so far
};

// The file's values as the worker last read them (another process's
// changes among them): the whole store, holding every change of ours up to
// writtenSeq. `generation` grows with every take-in.
struct TakenIn {
  std::uint64_t generation = 0;
  std::uint64_t writtenSeq = 0;
  QMap<QString, QString> values;
};

// A test's way to force the start's race: with the environment variable
// KELVORA_TEST_STORE_THREAD_FIRST set, the worker asks Qt for its thread
// before anything else, and BeginSettingsRead waits until it has.
bool StoreThreadAsksQtFirst();

class Writer {
 public:
  explicit Writer(const QString& path);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Hands a change over; the sequence number of the change. Hand,
  // HandReplace and Collect copy the texts: nothing the worker keeps shares
  // storage with the caller's.
  std::uint64_t Hand(const QString& key, const std::optional<QString>& value);
  // The whole store becomes these values.
  std::uint64_t HandReplace(const QMap<QString, QString>& values);
  // Waits until everything handed so far was written (and is on the disk),
  // or the write-out failed (a failed write-out is tried again), and the
  // file was looked at for another process's changes.
  WriterState Flush();
  // The sequence number of the last change handed over (0: none yet).
  std::uint64_t Handed();
  // Waits until the changes handed up to `seq` were written (and are on the
  // disk) or their write-out failed; changes handed later are not waited
  // for, nor is the file looked at.
  WriterState WaitWritten(std::uint64_t seq);
  WriterState State();

  // Whether the file may hold another process's change that the worker
  // has not read yet, while the worker is free: nothing of ours on its way
  // or being written. Touches no file: the worker watches the folder.
  bool ShouldLook();
  // Waits until the worker looked at the file (the first look of a store
  // reads it whatever its stamp is).
  void Look(bool always = false);
  // The same look asked for without waiting; WaitLook waits for it.
  std::uint64_t AskLook(bool always = false);
  void WaitLook(std::uint64_t ticket);
  // The newest take-in when it is newer than `after`.
  bool Collect(std::uint64_t after, TakenIn* out);

  // What the worker calls, on its own thread, when a run of failed
  // write-outs begins (before a flush that waits for it returns), or none.
  // It must touch no Qt object: the worker is no Qt thread, and an event it
  // posted would share the interface thread's event queue under Qt's lock,
  // which the thread checks do not see. The interface loop's wake is such
  // a call; the interface thread then reads State().
  void SetFailureWake(std::function<void()> wake);

 private:
  // How far a look goes: only when the folder told of a change to the
  // file, a stat of the file in any case, or a read whatever the stamp.
  enum class LookMode { kIfEvents, kStat, kRead };

  // One turn of the worker: the changes handed written out, the file
  // looked at; under the lock, let go of during the file's work.
  void Turn(ServingThread::Lock& lock);
  int WriteOut(const Delta& delta, std::optional<IniMap>* found);
  void LookAtFile(LookMode mode, std::optional<IniMap>* found);
  bool DrainEventsLocked();
  void WatchFolder();
  bool FolderMissing();

  const QByteArray name_;
  const QByteArray fileName_;  // without the folder, as the folder's events name it
  const QString path_;
  const QByteArray base_;  // the deepest folder on the way to the file that was there at the start
  Delta pending_;
  Delta retained_;  // a failed write-out's changes
  std::uint64_t handedSeq_ = 0;
  std::uint64_t triedSeq_ = 0;  // every change handed up to it had its write-out (done or failed)
  std::uint64_t flushAsked_ = 0;
  std::uint64_t flushDone_ = 0;
  std::uint64_t lookAsked_ = 0;
  std::uint64_t lookDone_ = 0;
  bool lookAlways_ = false;
  bool busy_ = false;               // the worker is at the file
  std::atomic<bool> dirty_{false};  // another process's change told by the folder, not read yet
  WriterState state_;
  TakenIn takenIn_;
  std::atomic<std::uint64_t> takenInGeneration_{0};
  std::function<void()> failureWake_;
  // The folder's change notifications (inotify); -1 when there are none,
  // and then every look stats the file.
  const int events_;
  std::atomic<bool> watched_{false};
  // The worker's own: the file's stamp and text as it last read or wrote
  // them, and its values; whether the folder was ever there.
  FileStamp known_;
  QByteArray lastText_;
  IniMap lastMap_;
  bool lastKnown_ = false;
  bool folderSeen_ = false;
  // The worker; its mutex is held to hand values over, never across a file
  // operation: a read or a change of the interface thread never waits for
  // the file. Last: starts when everything above is made.
  ServingThread serving_;
};

}  // namespace settings_store
