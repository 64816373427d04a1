// Local files, folders and paths through the wide Win32 API; paths are UTF-8 outside it.
#include "hostapp/host_objects/local_files.h"

#include <io.h>
#include <windows.h>

#include "winhost/wide_text.h"

namespace {

// Turns a Win32 error into one line by cutting the full stop and line break that system messages
// end with: 5 gives "Access is denied (error 5)" on an English system. A code without a message
// gives "error (error N)".
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                     FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = text ? Utf8FromWide(text) : std::string();
  // FORMAT_MESSAGE_ALLOCATE_BUFFER made the system allocate the text, which LocalFree has to
  // release.
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
    out.pop_back();
  return (out.empty() ? "error" : out) + " (error " + std::to_string(error) + ")";
}

// A name that Windows cannot accept counts as missing too, since no file can exist under it.
bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME;
}

// Owns the new file from Begin until Commit has moved it over the old one. Destroying it without a
// successful Commit closes and deletes the new file, so the old one stays as it was. An empty
// part_ means that nothing is left to delete.
class WindowsReplacement final : public FileReplacement {
 public:
  WindowsReplacement(std::wstring path, std::wstring part, HANDLE file)
      : path_(std::move(path)), part_(std::move(part)), file_(file) {}
  ~WindowsReplacement() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!part_.empty()) DeleteFileW(part_.c_str());
  }
  bool Commit(const std::string& bytes, std::string* problem) override {
    DWORD written = 0;
    bool whole = WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                           nullptr) &&
                 written == bytes.size() && FlushFileBuffers(file_);
    // Taken before CloseHandle, which may change the last error; it is used only if the write or
    // the flush failed.
    DWORD error = GetLastError();
    // The handle was opened without sharing, so the move below would fail while it is still open.
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (whole && !MoveFileExW(part_.c_str(), path_.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      whole = false;
      error = GetLastError();
    }
    if (!whole) {
      *problem = "cannot write " + Utf8FromWide(path_) + ": " + ErrorText(error);
      return false;
    }
    // The part file now bears the final name, and the destructor must not try to delete the old
    // one.
    part_.clear();
    return true;
  }

 private:
  std::wstring path_, part_;
  HANDLE file_;
};

// Walks the tree below root depth first, carrying the path relative to root, so that "D:\m\a\b.x"
// under root "D:\m" is listed as "a/b.x". False means that this folder could not be searched; the
// caller one level up then records it and goes on with its other entries.
bool ListInto(const std::wstring& root, const std::wstring& relative,
              std::vector<std::string>* files, std::vector<std::string>* unreadable) {
  const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring child = relative.empty() ? name : relative + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;  // links are not followed
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!ListInto(root, child, files, unreadable))
        unreadable->push_back(Utf8FromWide(root + L"\\" + child));
    } else {
      std::string relative_name = Utf8FromWide(child);
      for (char& c : relative_name)
        if (c == '\\') c = '/';
      files->push_back(relative_name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

}  // namespace

const char kLocalPathSeparator = '\\';

bool IsLocalPathSeparator(char c) { return c == '\\' || c == '/'; }

// Makes the path absolute against the current folder, for which an empty path stands; the file
// need not exist. If Windows cannot resolve it, the path comes back unchanged.
std::string AbsoluteLocalPath(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path.empty() ? "." : path);
  // Without a buffer the call returns the size including the terminator, and with one the length
  // without it: for "C:\a" first 5, then 4, which is why the string is cut afterwards.
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
  full.resize(written);
  return Utf8FromWide(full);
}

std::string LocalPathFrom(const std::string& folder, const std::string& path) {
  // "C:\x", "C:x", "\\server\x" and "\x" do not start from the folder.
  const bool absolute =
      (path.size() >= 2 && path[1] == ':') || (!path.empty() && IsLocalPathSeparator(path[0]));
  // The join is also normalised: "..\x" from the folder "D:\m" becomes "D:\x".
  return AbsoluteLocalPath(absolute ? path : folder + "\\" + path);
}

// Returns an empty string if the file can be opened for reading, otherwise words that can follow
// the path in a message.
std::string LocalFileProblem(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return IsMissing(error) ? "no such file" : "cannot be read: " + ErrorText(error);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder";
  // Attributes can be readable where the contents are not, so only a trial open shows a refused
  // access or a sharing conflict.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "cannot be read: " + ErrorText(GetLastError());
  CloseHandle(file);
  return std::string();
}

// Fills in the problem for kOther alone; a missing path is an ordinary answer and leaves it
// untouched.
LocalKind LocalKindOf(const std::string& path, std::string* problem) {
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (IsMissing(error)) return LocalKind::kMissing;
    *problem = ErrorText(error);
    return LocalKind::kOther;
  }
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? LocalKind::kFolder : LocalKind::kFile;
}

// A missing file returns false with missing set and no problem text, so callers can treat it apart
// from a real failure. If reading breaks off midway, bytes keeps what had arrived and must not be
// taken for the whole file.
bool ReadLocalFile(const std::string& path, std::string* bytes, bool* missing,
                   std::string* problem) {
  *missing = false;
  bytes->clear();
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well, so that it reaches the check below
  // and is reported as "is not a file" instead of as a refused access.
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    *missing = IsMissing(error);
    if (!*missing) *problem = "cannot be read: " + ErrorText(error);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION about;
  if (!GetFileInformationByHandle(file, &about) ||
      (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(file);
    *problem = "is not a file";
    return false;
  }
  char block[4096];
  DWORD got = 0;
  bool read = true;
  // At the end of the file ReadFile succeeds with zero bytes, which ends the loop with read still
  // true; false means a real error.
  while ((read = ReadFile(file, block, sizeof block, &got, nullptr)) && got > 0)
    bytes->append(block, got);
  if (!read) *problem = "cannot be read: " + ErrorText(GetLastError());
  CloseHandle(file);
  return read;
}

// False means that the top folder itself could not be searched; folders further down that fail are
// put in unreadable instead.
bool ListFolderFiles(const std::string& folder, std::vector<std::string>* files,
                     std::vector<std::string>* unreadable) {
  return ListInto(WideFromUtf8(folder), std::wstring(), files, unreadable);
}

bool MakeFolders(const std::string& folder, std::string* problem) {
  // Every missing folder on the way, from the top; the drive or share itself is not made.
  for (size_t at = 0; at <= folder.size(); ++at) {
    // The loop runs one step past the last character so that the final folder needs no separator
    // after it. For "C:\a\b" it stops at 2, 4 and 6, giving "C:", which is skipped, then "C:\a"
    // and "C:\a\b".
    if (at != folder.size() && !IsLocalPathSeparator(folder[at])) continue;
    const std::string part = folder.substr(0, at);
    if (part.empty() || part.back() == ':') continue;
    // A folder that already exists is no failure. Nor does a refused access end the walk, because
    // a parent that may not be written to can still contain a folder that may.
    if (!CreateDirectoryW(WideFromUtf8(part).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_ACCESS_DENIED) {
      *problem = "cannot create the folder " + folder + ": " + ErrorText(GetLastError());
      return false;
    }
  }
  return true;
}

// Replaces an existing target. Copying is not allowed for, so a move to another volume fails.
bool MoveLocalFile(const std::string& from, const std::string& to) {
  return MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}

// Windows has no file that is made without a name and given one when it is complete (as
// Linux's O_TMPFILE and a link do), so the new file is PATH.part-PID beside the old one until
// it is moved over it; a process that is killed leaves it behind. The move replaces the name
// the path gives, a symbolic link as well as a file.
std::unique_ptr<FileReplacement> FileReplacement::Begin(const std::string& path,
                                                        bool /*private_file*/,
                                                        std::string* problem) {
  // A name of its own per process, so that two hosts never share a new file.
  const std::wstring part =
      WideFromUtf8(path + ".part-" + std::to_string(GetCurrentProcessId()));
  // CREATE_ALWAYS empties a part file left behind by an earlier process with the same id, and the
  // zero share mode keeps others from opening it meanwhile.
  HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *problem = "cannot write " + path + ": " + ErrorText(GetLastError());
    return nullptr;
  }
  return std::make_unique<WindowsReplacement>(WideFromUtf8(path), part, file);
}

bool MakeTemporaryFolder(const std::string& prefix, std::string* folder, std::string* problem) {
  wchar_t temporary[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
  // If the buffer is too small, the call returns the size it needs, so a length above MAX_PATH
  // means that the buffer holds no usable path.
  if (length == 0 || length > MAX_PATH) {
    *problem = "no temporary folder";
    return false;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // The temporary path ends in a backslash, so the prefix follows directly. With process 40 and
    // a tick count of 1000 the names end in "40-1000", then "40-1001" if the clock has not moved
    // on.
    const std::string path = Utf8FromWide(temporary) + prefix +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount() + attempt);
    // Creating the folder is itself the test for a free name, so two processes cannot both get the
    // same one.
    if (CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr)) {
      *folder = path;
      return true;
    }
    // Another name helps only against a collision; any other error would come back on each
    // attempt.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  *problem = "cannot make a folder in " + Utf8FromWide(temporary) + ": " +
             ErrorText(GetLastError());
  return false;
}

bool RemoveLocalFile(const std::string& path) {
  return DeleteFileW(WideFromUtf8(path).c_str()) != 0;
}

// Removes an empty folder only; its files have to be deleted first.
bool RemoveLocalFolder(const std::string& path) {
  return RemoveDirectoryW(WideFromUtf8(path).c_str()) != 0;
}

std::string DefaultSettingsPath() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", folder, MAX_PATH);
  // A length of MAX_PATH or more is the size needed, not a path. Then, as when APPDATA is not set,
  // the settings go below the current folder.
  const std::string base = length > 0 && length < MAX_PATH ? Utf8FromWide(folder) : ".";
  return base + "\\opalsong\\settings.bin";
}

// A console, not any character device: _isatty answers true for NUL and serial ports too, and
// "-o - > NUL" is no terminal to keep audio from.
bool IsTerminal(std::FILE* stream) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}
