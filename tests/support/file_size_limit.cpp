// The interposed write(2): the limit on files inside the temporary folder.
#include "support/file_size_limit.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

// Bytes a file inside the folder may hold; -1 while there is no limit.
std::atomic<long long> g_limit{-1};
// The temporary folder as the kernel names an open file's path, with a separator at the end.
char g_folder[PATH_MAX + 1];

// The C library's write, or the sanitizer's in front of it.
WriteFunction RealWrite() {
  static const auto real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  return real;
}

bool InsideTheFolder(int descriptor) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char path[PATH_MAX + 1];
  const ssize_t length = readlink(link, path, PATH_MAX);
  if (length <= 0) return false;
  path[length] = '\0';
  const size_t folder_length = std::strlen(g_folder);
  return folder_length != 0 && std::strncmp(path, g_folder, folder_length) == 0;
}

}  // namespace

void LimitTemporaryFileSize(long long bytes) {
  if (bytes < 0) {
    g_limit.store(-1);
    return;
  }
  const char* tmpdir = getenv("TMPDIR");
  // A folder that does not exist holds no file: the limit then meets nothing.
  if (realpath(tmpdir && *tmpdir ? tmpdir : "/tmp", g_folder)) {
    const size_t length = std::strlen(g_folder);
    if (g_folder[length - 1] != '/' && length < PATH_MAX) std::strcpy(g_folder + length, "/");
  } else {
    g_folder[0] = '\0';
  }
  g_limit.store(bytes);
}

// Visible beyond the program (its code is built with hidden symbols), so that the platform
// library's calls and the C++ library's reach this write before the C library's.
extern "C" __attribute__((visibility("default"))) ssize_t write(int descriptor, const void* bytes,
                                                                size_t count) {
  const long long limit = g_limit.load();
  if (limit < 0 || count == 0 || !InsideTheFolder(descriptor)) {
    return RealWrite()(descriptor, bytes, count);
  }
  // Copies are written from their start on, so the offset is the size the file reaches.
  const off_t offset = lseek(descriptor, 0, SEEK_CUR);
  if (offset < 0) return RealWrite()(descriptor, bytes, count);
  if (offset >= limit) {
    errno = ENOSPC;
    return -1;
  }
  const unsigned long long room = static_cast<unsigned long long>(limit - offset);
  return RealWrite()(descriptor, bytes, count < room ? count : static_cast<size_t>(room));
}
