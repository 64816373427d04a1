// The new file that takes the place of a path once it is complete: playlists, the settings
// store, the page's drawing and audio files are all written through one.
//
// It is made in the folder of the path's target: a symbolic link is written through, and
// stays a link. Where the file system allows, the file has no name until it is placed
// (O_TMPFILE, then a link), so that nothing of it is left however the program ends, SIGKILL
// included; elsewhere it is PATH.part-XXXXXX until it is renamed over the path.
#pragma once

#include <string>

class PendingFile {
 public:
  PendingFile() = default;
  // One not placed is closed, and its temporary name (when it has one) removed.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates the file that will replace `path`, open for reading and writing; `private_file`
  // makes it readable by its owner alone, else it gets the permissions of the file it
  // replaces, or the usual ones under the umask for a new one.
  // False, with errno set, when it cannot be made.
  bool Create(const std::string& path, bool private_file);

  int Descriptor() const { return fd_; }
  // Its name until it is placed; empty when it has none.
  const std::string& TemporaryName() const { return temp_; }

  // Flushes it to the disk, closes it and puts it in place of the target. False, with errno
  // set, when a step fails; the old file is then as it was (but for a file without a name
  // whose close fails after it was placed).
  bool Place();

 private:
  std::string target_;  // the path with its links followed
  std::string temp_;
  int fd_ = -1;
};
