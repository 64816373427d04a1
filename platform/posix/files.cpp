// File handles over POSIX descriptors, and private folders.
#include "platform/files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_handle.h"

namespace {

using platform_detail::DescriptorFromHandle;

constexpr char kMkdtempPattern[] = "XXXXXX";

}  // namespace

BOOL WriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written, void* overlapped) {
  if (written) *written = 0;
  const int descriptor = DescriptorFromHandle(file);
  if (descriptor < 0 || overlapped || (!bytes && count > 0)) return 0;

  const char* next = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t result = ::write(descriptor, next + done, count - done);
    if (result < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (result == 0) break;  // no progress: treat as a failure rather than spin
    done += static_cast<size_t>(result);
  }
  if (written) *written = static_cast<DWORD>(done);
  return done == count ? 1 : 0;
}

BOOL CloseHandle(HANDLE file) {
  const int descriptor = DescriptorFromHandle(file);
  if (descriptor < 0) return 0;
  // Linux releases the descriptor even when close reports EINTR, so it is never retried.
  if (::close(descriptor) == 0) return 1;
  return errno == EINTR ? 1 : 0;
}

BOOL RemoveDirectoryA(const char* path) {
  if (!path) return 0;
  return ::rmdir(path) == 0 ? 1 : 0;
}

const char kPathSeparator[] = "/";

BOOL RemovePrivateFolder(const char* path) { return RemoveDirectoryA(path); }

// File names are bytes here, taken as UTF-8, and AdPlug opens them as they are.
const std::string* AdplugFileName(const std::string& path, std::string&) { return &path; }

bool AdplugNameExact(const std::string& name, std::string& out) {
  out = name;
  return true;
}

bool Utf8FromAdplugName(const std::string& name, std::string& out) {
  out = name;
  return true;
}

// Every name without a "/" is a file's own name here, and the caller keeps "/" out.
bool IsPlainFileName(const char*) { return true; }

// mkdtemp makes the folder with mode 0700.
BOOL CreatePrivateFolder(const char* parent, const char* prefix, char* path_out, DWORD capacity) {
  if (!parent || !prefix || !path_out || capacity == 0) return 0;
  if (parent[0] == '\0') return 0;
  // A separator in the prefix would put the folder somewhere other than inside `parent`.
  if (std::strchr(prefix, '/')) return 0;
  const size_t parent_length = std::strlen(parent);
  const size_t prefix_length = std::strlen(prefix);
  const bool separated = parent[parent_length - 1] == '/';
  const size_t length =
      parent_length + (separated ? 0 : 1) + prefix_length + (sizeof kMkdtempPattern - 1);
  // Checked before the folder exists, so that a short buffer leaves nothing behind.
  if (length + 1 > capacity) return 0;
  char* out = path_out;
  std::memcpy(out, parent, parent_length);
  out += parent_length;
  if (!separated) *out++ = '/';
  std::memcpy(out, prefix, prefix_length);
  out += prefix_length;
  std::memcpy(out, kMkdtempPattern, sizeof kMkdtempPattern);  // with its terminator
  static_assert(sizeof kMkdtempPattern - 1 <= kPrivateFolderUniqueBytes, "the unique part fits");
  if (!::mkdtemp(path_out)) {
    path_out[0] = '\0';
    return 0;
  }
  return 1;
}
