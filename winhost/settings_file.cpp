#include "winhost/settings_file.h"

#include <windows.h>

#include <cstdint>

#include "winhost/wide_text.h"

namespace {

uint32_t ReadLe32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// What is wrong with a stream: per entry a 32-bit key length, the key, a 32-bit value size
// and a value of 4 bytes.
std::string StreamDamage(const std::string& bytes) {
  if (bytes.empty()) return "it is empty";
  for (size_t at = 0, entry = 1; at < bytes.size(); ++entry) {
    const std::string which = "entry " + std::to_string(entry);
    if (bytes.size() - at < 4) return which + " is cut off";
    const uint32_t key_length = ReadLe32(bytes, at);
    at += 4;
    if (bytes.size() - at < key_length) return which + " is cut off in its key";
    at += key_length;
    if (bytes.size() - at < 4) return which + " is cut off before its value";
    const uint32_t value_size = ReadLe32(bytes, at);
    at += 4;
    if (bytes.size() - at < value_size) return which + " is cut off in its value";
    if (value_size != 4) return which + " has a value of " + std::to_string(value_size) + " bytes, not 4";
    at += value_size;
  }
  return std::string();
}

std::string ErrorText(const std::string& what) {
  return what + " (error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

bool SettingsFile::Load(const std::string& path, std::string* problem) {
  path_ = path;
  const std::wstring wide = WideFromUtf8(path);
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
  damage_ = StreamDamage(bytes_);
  return true;
}

bool SettingsFile::Save(const std::string& bytes, std::string* problem) {
  const size_t separator = path_.find_last_of("\\/");
  if (separator != std::string::npos && separator > 0) {
    // Every missing folder on the way, from the top.
    for (size_t at = path_.find_first_of("\\/", 3); at != std::string::npos && at <= separator;
         at = path_.find_first_of("\\/", at + 1)) {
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
