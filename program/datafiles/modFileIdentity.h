// The file the record in memory was read from, as it was then: whether the
// file at the record's path is still that one before a block of it is read
// or its header rewritten. The one owner of that check; the block read
// (LoadSolidBlock) and the header rewrite of Save call it. User-interface
// thread.
#pragma once

#include <QString>
#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace modfile_detail {

// What tells one file from another and one state of it from another: the
// device and inode (a file put at the name is another inode), its length,
// and the bytes of its header as read (another recording, or a header
// another program wrote, differs in them).
struct FileIdentity {
  bool ok = false;  // the file was found and its header read
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  std::vector<std::uint8_t> header;
};

// The identity of the file at `path`, or of the open file `fd`, with its
// first `headerBytes` bytes (fewer when it is shorter).
FileIdentity IdentityOf(const QString& path, std::int64_t headerBytes);
FileIdentity IdentityOfHandle(int fd, std::int64_t headerBytes);

// The record in memory now comes from the file at `path` as `identity`
// found it (an open, a block read, the end of a recording).
void NoteRecordFile(const QString& path, const FileIdentity& identity);
// The same, the file taken as it is now, with a header of `headerBytes`.
void NoteRecordFileAsItIs(const QString& path, std::int64_t headerBytes);
// Nothing is known of the record's file any more.
void ForgetRecordFileIdentity();
// After the program itself wrote into the open file `fd` (a header
// rewrite): when it is the record's file, its header and length as they are
// now become the ones the record was read from. Another file leaves what
// is noted as it is.
void RenoteAfterOwnWrite(int fd);
// The length of the header noted for the record's file (0: none noted).
std::int64_t NotedHeaderBytes(const QString& path);

// How a file differs from the one the record was read from.
enum class FileChange {
  Same,      // the same file, as it was
  Grown,     // the same file and header, with more bytes behind it
  Cut,       // the same file and header, shorter
  Replaced,  // another file at the name, or its header changed
  Gone,      // no file (or no header) at the name
  Unknown,   // nothing is noted for the record's file at this path
};
FileChange CompareWithNoted(const QString& path, const FileIdentity& now);

// The one check before a block of the record's file at `path` is read or
// its header rewritten. True: the file is the one the record was read from
// (a file that grew, its header unchanged, is the same recording with more
// frames: that is said in a box titled `title`, the record's frame count,
// block count and duration follow the file, and it is noted as it is now;
// a file nothing is noted of is taken as it is). False: the file was
// replaced, cut, changed or removed since; a box titled `title` says so and
// that `notDone` (what was not done, e.g. "блок не прочитан") was not done;
// the record in memory and the file stay as they were. `now` receives the
// identity found.
bool RecordFileAsRead(const QString& path, const QString& title, const QString& notDone,
                      FileIdentity* now = nullptr);
// The box of a file found changed (`change` Cut, Replaced or Gone) at the
// moment of a read or a write: as RecordFileAsRead's.
void SayRecordFileChanged(const QString& path, FileChange change, const FileIdentity& now,
                          const QString& title, const QString& notDone);

}  // namespace modfile_detail
