// Staging folders and AdPlug's file names on Windows: paths are UTF-8 in the component and
// go to the wide Win32 calls, except the one AdPlug opens with its narrow fopen.
#include "platform/local_paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ansi_text.h"

namespace {

constexpr int kNameAttempts = 100;  // unique names tried before giving up

// `text` (UTF-8) as UTF-16; empty when it does not convert.
std::wstring Wide(const char* text) {
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, &wide[0], units);
  wide.pop_back();
  return wide;
}

// A name part that differs between processes, between calls and over time.
unsigned long UniquePart(int attempt) {
  static volatile LONG calls = 0;
  const unsigned long count = static_cast<unsigned long>(InterlockedIncrement(&calls));
  return (GetCurrentProcessId() * 2654435761u) ^ (GetTickCount() * 40503u) ^ (count << 8) ^
         static_cast<unsigned long>(attempt);
}

}  // namespace

const char kPathSeparator[] = "\\";

BOOL CreatePrivateFolder(const char* parent, const char* prefix, char* path_out, DWORD capacity) {
  if (!parent || !prefix || !path_out || capacity == 0) return 0;
  if (parent[0] == '\0') return 0;
  // A separator in the prefix would put the folder somewhere other than inside `parent`.
  if (std::strpbrk(prefix, "\\/")) return 0;
  const size_t parent_length = std::strlen(parent);
  const char last = parent[parent_length - 1];
  const bool separated = last == '\\' || last == '/';
  try {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      char unique[16];
      std::snprintf(unique, sizeof unique, "%08lx", UniquePart(attempt) & 0xFFFFFFFFul);
      std::string path = std::string(parent) + (separated ? "" : kPathSeparator) + prefix + unique;
      if (path.size() + 1 > capacity) return 0;
      const std::wstring wide = Wide(path.c_str());
      if (wide.empty()) return 0;
      // The folder inherits the user's temporary folder's access rights: the user's own.
      if (CreateDirectoryW(wide.c_str(), nullptr)) {
        std::memcpy(path_out, path.c_str(), path.size() + 1);
        return 1;
      }
      if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
  } catch (...) {
    // No memory for the path: no folder.
  }
  path_out[0] = '\0';
  return 0;
}

BOOL RemovePrivateFolder(const char* path) {
  if (!path) return 0;
  try {
    const std::wstring wide = Wide(path);
    return !wide.empty() && RemoveDirectoryW(wide.c_str()) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

const std::string& AdplugFileName(const std::string& path, std::string& storage) {
  storage = Utf8ToAnsi(path.c_str());
  return storage;
}

const std::string& Utf8FromAdplugFileName(const std::string& name, std::string& storage) {
  storage = AnsiToUtf8(name.c_str());
  return storage;
}
