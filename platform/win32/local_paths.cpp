// Staging folders and AdPlug's file names on Windows: paths are UTF-8 in the component and
// go to the wide Win32 calls, except the one AdPlug opens with its narrow fopen, which gets
// a path in the ANSI code page that names the same file or none.
#include "platform/local_paths.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr int kNameAttempts = 100;  // unique names tried before giving up

// `bytes` in the code page as UTF-16; false when they are not a valid text of it.
bool WideOfCodePage(UINT code_page, const std::string& bytes, std::wstring& wide) {
  wide.clear();
  if (bytes.empty()) return true;
  if (bytes.size() > INT_MAX) return false;
  const int count = static_cast<int>(bytes.size());
  const int units =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), count, nullptr, 0);
  if (units <= 0) return false;
  wide.resize(static_cast<size_t>(units));
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), count, &wide[0],
                             units) == units;
}

// `text` (UTF-8) as UTF-16; false when it is not valid UTF-8.
bool WideOf(const std::string& text, std::wstring& wide) {
  return WideOfCodePage(CP_UTF8, text, wide);
}

// `wide` in the ANSI code page, exactly or not at all. Best fit is off, so that U+0141 does
// not become "L" nor the fullwidth U+FF0F a "/"; no character may be replaced by the default
// one; and the result must convert back to `wide`, since the "used default" answer alone
// misses best-fit forms on some code pages.
bool AnsiExact(const std::wstring& wide, std::string& out) {
  out.clear();
  if (wide.empty()) return true;
  if (wide.size() > INT_MAX) return false;
  const UINT code_page = GetACP();
  // Where the ANSI code page is UTF-8 itself it holds every text, and Windows refuses both
  // the flag and the "used default" answer for it.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used = utf8 ? nullptr : &used_default;
  const int units = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(code_page, flags, wide.data(), units, nullptr, 0, nullptr, used);
  if (length <= 0 || used_default) return false;
  std::string narrow(static_cast<size_t>(length), '\0');
  if (WideCharToMultiByte(code_page, flags, wide.data(), units, &narrow[0], length, nullptr,
                          used) != length ||
      used_default) {
    return false;
  }
  std::wstring back;
  if (!WideOfCodePage(code_page, narrow, back) || back != wide) return false;
  out.swap(narrow);
  return true;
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
      static_assert(kPrivateFolderUniqueBytes == 8, "eight hex digits");
      std::snprintf(unique, sizeof unique, "%08lx", UniquePart(attempt) & 0xFFFFFFFFul);
      std::string path = std::string(parent) + (separated ? "" : kPathSeparator) + prefix + unique;
      if (path.size() + 1 > capacity) return 0;
      std::wstring wide;
      if (!WideOf(path, wide) || wide.empty()) return 0;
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
    std::wstring wide;
    return WideOf(path, wide) && !wide.empty() && RemoveDirectoryW(wide.c_str()) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

const std::string* AdplugFileName(const std::string& path, std::string& storage) {
  std::wstring wide;
  if (!WideOf(path, wide)) return nullptr;
  if (AnsiExact(wide, storage)) return &storage;
  // The volume's 8.3 alias of each long part of the path, where it keeps them; a volume
  // without them answers the long path itself, which fails the same test again.
  const DWORD room = GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (room == 0) return nullptr;
  std::wstring short_path(room, L'\0');
  const DWORD length = GetShortPathNameW(wide.c_str(), &short_path[0], room);
  if (length == 0 || length >= room) return nullptr;
  short_path.resize(length);
  return AnsiExact(short_path, storage) ? &storage : nullptr;
}

bool AdplugNameExact(const std::string& name, std::string& out) {
  std::wstring wide;
  return WideOf(name, wide) && AnsiExact(wide, out);
}

bool Utf8FromAdplugName(const std::string& name, std::string& out) {
  out.clear();
  std::wstring wide;
  std::string again;
  if (!WideOfCodePage(GetACP(), name, wide) || !AnsiExact(wide, again) || again != name) {
    return false;
  }
  if (wide.empty()) return true;
  const int units = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  out.resize(static_cast<size_t>(length));
  return WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &out[0], length, nullptr, nullptr) ==
         length;
}

bool IsPlainFileName(const char* name) {
  if (!name) return false;
  try {
    std::wstring wide;
    if (!WideOf(name, wide) || wide.empty()) return false;
    for (const wchar_t c : wide) {
      if (c < 0x20 || std::wcschr(L"<>:\"/\\|?*", c)) return false;
    }
    if (wide.back() == L'.' || wide.back() == L' ') return false;
    // A device is named by what comes before the first dot, less its trailing spaces.
    size_t end = wide.find(L'.');
    if (end == std::wstring::npos) end = wide.size();
    while (end > 0 && wide[end - 1] == L' ') --end;
    std::wstring base = wide.substr(0, end);
    for (wchar_t& c : base) {
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
      if (base == device) return false;
    }
    // COM0 to COM9 and LPT0 to LPT9, and the superscript digits Windows takes for 1, 2, 3.
    if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
        ((base[3] >= L'0' && base[3] <= L'9') || base[3] == L'\u00B9' || base[3] == L'\u00B2' ||
         base[3] == L'\u00B3')) {
      return false;
    }
    return true;
  } catch (...) {
    return false;  // no memory to look at the name: not made
  }
}
