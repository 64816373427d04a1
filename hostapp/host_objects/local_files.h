// Local files, folders and paths as the host kit uses them. Each host program provides these
// over its own system's calls (hostapp/posix/local_files.cpp, winhost/local_files.cpp); paths
// are UTF-8 on both.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The separator a program writes between a folder and a name ('/' on Linux, '\' on Windows),
// and whether `c` separates folders in a local path of this system.
extern const char kLocalPathSeparator;
bool IsLocalPathSeparator(char c);

// `path` made absolute against the current folder, without "." components or repeated
// separators; ".." stays, since a link may precede it.
std::string AbsoluteLocalPath(const std::string& path);

// `path` as a file in `folder` names it: an absolute path stays as it is, a relative one is
// taken from `folder` (an absolute folder). Made absolute as AbsoluteLocalPath makes it.
std::string LocalPathFrom(const std::string& folder, const std::string& path);

// Empty when `path` is a regular file that can be opened for reading; otherwise what stands
// in the way, for a person: "no such file", "is a folder", "cannot be read: REASON".
std::string LocalFileProblem(const std::string& path);

enum class LocalKind { kMissing, kFile, kFolder, kOther };
// What `path` names (links followed); kOther with `problem` set when it cannot be told, without
// for something that is neither a file nor a folder.
LocalKind LocalKindOf(const std::string& path, std::string* problem);

// The whole content of `path`. False with `missing` set when there is no such file (nothing
// else changes), false with `problem` set when it cannot be read or is not a file.
bool ReadLocalFile(const std::string& path, std::string* bytes, bool* missing,
                   std::string* problem);

// The regular files below `folder`, as paths relative to it with '/' between folders, in no
// particular order. Links to folders are not followed. A folder inside that cannot be read
// is passed over and named in `unreadable`. False when `folder` itself cannot be read.
bool ListFolderFiles(const std::string& folder, std::vector<std::string>* files,
                     std::vector<std::string>* unreadable);

// Creates every missing folder of `folder` (for the user alone where the system has such
// rights). False, with `problem` set, when one cannot be created.
bool MakeFolders(const std::string& folder, std::string* problem);

// Moves `from` to `to`, replacing what `to` held; false when it cannot.
bool MoveLocalFile(const std::string& from, const std::string& to);

// One replacement of a file, begun before its content is known so that a path that cannot
// be written is found before the work: the new file is created in the target's folder at once
// and put in its place by Commit. Destroyed before that, it removes the new file; the old one
// stays. Each host program says how it keeps the new file out of sight until then, and what
// it does with a path that is a link.
class FileReplacement {
 public:
  virtual ~FileReplacement() = default;
  // Creates the new file beside `path`; `private_file` makes it the user's alone. Null, with
  // `problem` set, when it cannot.
  static std::unique_ptr<FileReplacement> Begin(const std::string& path, bool private_file,
                                                std::string* problem);
  // Writes `bytes` into the new file, flushes it and puts it in place of the old one. False,
  // with `problem` set, when any step fails; the old file is then untouched.
  virtual bool Commit(const std::string& bytes, std::string* problem) = 0;
};

// Replaces `path` with `bytes` through a FileReplacement.
inline bool ReplaceFile(const std::string& path, const std::string& bytes, bool private_file,
                        std::string* problem) {
  std::unique_ptr<FileReplacement> replacement =
      FileReplacement::Begin(path, private_file, problem);
  return replacement && replacement->Commit(bytes, problem);
}

// A new folder for the user alone inside the temporary folder, named `prefix` and a unique
// ending. False, with `problem` set, when it cannot be made.
bool MakeTemporaryFolder(const std::string& prefix, std::string* folder, std::string* problem);
// Remove a file, or an empty folder; false when they cannot.
bool RemoveLocalFile(const std::string& path);
bool RemoveLocalFolder(const std::string& path);

// Where the settings store is kept when no --config is given.
std::string DefaultSettingsPath();

// Whether `stream` (stdout or stderr) is a terminal.
bool IsTerminal(std::FILE* stream);
