// The file a recording to a file writes, held open from start to stop and known by device and
// inode, never by name: the stop finishes this file and leaves a name now standing for another.
#pragma once

#include <QString>
#include <cstdint>

class RecordingFile {
 public:
  RecordingFile() = default;
  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Keeps the file at `path` (the one the recording has just created) open
  // for reading and writing. False when it cannot be opened; nothing is
  // kept then.
  bool Keep(const QString& path);
  // Closes the kept file (the next start keeps its own).
  void Let();
  bool Kept() const { return fd_ >= 0; }

  enum class Where {
    AtItsName,  // the name it was created under is still this file
    Moved,      // the file lives on under another name (MovedTo)
    Gone,       // deleted: no name reaches it any more
  };
  // Where the kept file is now. A file not kept counts as at its name while
  // a file of that name exists, else as gone.
  Where Locate() const;
  // The name the system knows the kept file by now (a moved file's new
  // name), else another name of the same file (device and inode) in the
  // folder it was created in (a link made to it before its own name was
  // removed); empty when the file is gone or no name of it can be told.
  QString MovedTo() const;
  // The kept file's length in bytes now (of the file at its name when
  // nothing is kept); -1 when it cannot be told.
  std::int64_t Size() const;
  // A path that reaches the kept file itself, whatever its name is now
  // (the name it was created under when nothing is kept).
  QString Access() const;
  // The name it was created under.
  const QString& Name() const { return name_; }

 private:
  // Whether `path` names the kept file itself (a regular file, not a link
  // to it).
  bool IsThisFile(const QString& path) const;

  int fd_ = -1;
  QString name_;
  std::uint64_t device_ = 0, inode_ = 0;
};
