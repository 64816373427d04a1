// The utf8api's file calls: paths are UTF-8 on this platform, so they go to POSIX unchanged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/utf8api.h"
#include "platform/file_handle.h"

namespace {

constexpr char kDefaultTempFolder[] = "/tmp";
constexpr mode_t kCreatedFileMode = 0600;  // staged copies are the user's alone

}  // namespace

UINT uGetTempPath(TextReceiver* out) {
  const char* folder = std::getenv("TMPDIR");
  if (!folder || folder[0] == '\0') folder = kDefaultTempFolder;
  size_t length = std::strlen(folder);
  // Drop trailing separators, but the root keeps its one.
  while (length > 1 && folder[length - 1] == '/') --length;
  if (length > INT32_MAX) return 0;
  if (out) out->Set(folder, static_cast<int32_t>(length));
  return static_cast<UINT>(length);
}

HANDLE uCreateFile(const char* path, DWORD access, DWORD /*share_mode*/, void* /*security*/,
                   DWORD disposition, DWORD /*attributes*/, HANDLE /*template_file*/) {
  if (!path || path[0] == '\0') return INVALID_HANDLE_VALUE;
  int flags = O_CLOEXEC | O_NOCTTY;
  const bool reads = (access & GENERIC_READ) != 0;
  const bool writes = (access & GENERIC_WRITE) != 0;
  flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    default:
      errno = EINVAL;
      return INVALID_HANDLE_VALUE;
  }
  int descriptor;
  do {
    descriptor = ::open(path, flags, kCreatedFileMode);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return INVALID_HANDLE_VALUE;
  // CreateFile does not open folders as files; open(2) would, for reading.
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    errno = EISDIR;
    return INVALID_HANDLE_VALUE;
  }
  return platform_detail::HandleFromDescriptor(descriptor);
}

BOOL uDeleteFile(const char* path) {
  if (!path) return 0;
  return ::unlink(path) == 0 ? 1 : 0;
}
