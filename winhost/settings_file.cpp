/*
 * Keeps a settings stream in memory and stores it as one file. Load remembers the path, reads the
 * file and notes any damage to the stream; Save relies on that path and that note, so Load has to
 * come first. Save builds the new file under a second name and swaps it in, and the copy in memory
 * changes only once the swap has succeeded.
 */
#include "winhost/settings_file.h"

#include <windows.h>

#include <cstdint>

#include "settings/settings_stream.h"
#include "winhost/wide_text.h"

namespace {

std::string ErrorText(const std::string& what) {
  return what + " (error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

bool SettingsFile::Load(const std::string& path, std::string* problem) {
  path_ = path;
  const std::wstring wide = WideFromUtf8(path);
  // The backup flag lets a folder be opened as well; without it the open would fail and the folder
  // check below would not be reached.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    *problem = ErrorText("the settings store " + path + " cannot be read");
    return false;
  }
  BY_HANDLE_FILE_INFORMATION about;
  if (!GetFileInformationByHandle(file, &about) || (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(file);
    *problem = "the settings store " + path + " is not a file";
    return false;
  }
  char block[4096];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes_.append(block, got);
  CloseHandle(file);
  exists_ = true;
  damage_ = SettingsStreamDamage(bytes_);
  return true;
}

bool SettingsFile::Save(const std::string& bytes, std::string* problem) {
  const size_t separator = path_.find_last_of("\\/");
  if (separator != std::string::npos && separator > 0) {
    // Every missing folder on the way, from the top.
    for (size_t at = path_.find_first_of("\\/", 3); at != std::string::npos && at <= separator;
         at = path_.find_first_of("\\/", at + 1)) {
      // The search starts at 3 to pass the drive root: C:\a\b\store has separators at 4 and 6, so
      // C:\a is made before C:\a\b. The call fails for a folder that exists, which does no harm.
      CreateDirectoryW(WideFromUtf8(path_.substr(0, at)).c_str(), nullptr);
    }
  }
  const std::wstring store = WideFromUtf8(path_);
  if (exists_ && !damage_.empty()) {
    MoveFileExW(store.c_str(), WideFromUtf8(path_ + ".damaged").c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  const std::wstring part = WideFromUtf8(path_ + ".part");
  HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *problem = ErrorText("cannot write the settings store " + path_);
    return false;
  }
  DWORD written = 0;
  // The flush comes before the move, so the store's name does not pass to data still waiting in
  // the cache.
  const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size() && FlushFileBuffers(file);
  CloseHandle(file);
  if (!whole || !MoveFileExW(part.c_str(), store.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(part.c_str());
    *problem = ErrorText("cannot write the settings store " + path_);
    return false;
  }
  bytes_ = bytes;
  damage_.clear();
  exists_ = true;
  return true;
}
