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
  // name), empty when the file is gone or its name cannot be told.
  QString MovedTo() const;
  // A path that reaches the kept file itself, whatever its name is now
  // (the name it was created under when nothing is kept).
  QString Access() const;
  // The name it was created under.
  const QString& Name() const { return name_; }

 private:
  int fd_ = -1;
  QString name_;
  std::uint64_t device_ = 0, inode_ = 0;
};
