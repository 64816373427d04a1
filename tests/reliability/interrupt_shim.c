/* Preloaded into the opalsong program to end it, as a power cut or a kill would, at one
 * chosen moment of replacing one file. OPALSONG_INTERRUPT_PATH names the file; the program's
 * new copy of it is a file opened with O_TMPFILE in that file's folder, or one created with
 * mkostemp from a template that begins with that path. OPALSONG_INTERRUPT_AT names the moment:
 *   created    the new copy exists, nothing written
 *   mid-write  half of the first write into the new copy is written
 *   written    everything is written, before fsync
 *   synced     flushed, before the first call that puts it in place (a link or a rename)
 *   placed     just after the call that gives it the file's name
 * The process ends by SIGKILL, so nothing of its own runs after that moment.
 * OPALSONG_INTERRUPT_NAMED=1 makes every O_TMPFILE open fail as on a file system without
 * unnamed files (EOPNOTSUPP), so that the program takes its named fallback. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int watched_fd = -1; /* the new copy, once created */
static int placing = 0;     /* a call that puts it in place has begun */

static int At(const char* moment) {
  const char* chosen = getenv("OPALSONG_INTERRUPT_AT");
  return chosen && strcmp(chosen, moment) == 0;
}

static const char* Target(void) { return getenv("OPALSONG_INTERRUPT_PATH"); }

static int IsTarget(const char* path) {
  const char* target = Target();
  return target && path && strcmp(path, target) == 0;
}

static int BeginsWithTarget(const char* path) {
  const char* target = Target();
  return target && path && strncmp(path, target, strlen(target)) == 0;
}

/* Whether `folder` is the target's folder, as the program names it. */
static int IsTargetFolder(const char* folder) {
  const char* target = Target();
  const char* slash = target ? strrchr(target, '/') : NULL;
  if (!slash || !folder) return 0;
  const size_t length = slash == target ? 1 : (size_t)(slash - target);
  return strlen(folder) == length && strncmp(folder, target, length) == 0;
}

static void Interrupt(void) {
  raise(SIGKILL);
  _exit(137); /* not reached */
}

static void Created(int fd) {
  watched_fd = fd;
  if (At("created")) Interrupt();
}

/* The opens of an unnamed file, in each spelling the program may reach. */
static int OpenAt(const char* real_name, int dir, const char* path, int flags, mode_t mode) {
  const int unnamed = (flags & O_TMPFILE) == O_TMPFILE && IsTargetFolder(path);
  if (unnamed && getenv("OPALSONG_INTERRUPT_NAMED")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  int fd;
  if (strncmp(real_name, "openat", 6) == 0) {
    int (*real)(int, const char*, int, ...) =
        (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, real_name);
    fd = real(dir, path, flags, mode);
  } else {
    int (*real)(const char*, int, ...) =
        (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, real_name);
    fd = real(path, flags, mode);
  }
  if (fd >= 0 && unnamed) Created(fd);
  return fd;
}

#define MODE_ARGUMENT(flags, mode)                             \
  mode_t mode = 0;                                             \
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) { \
    va_list rest;                                              \
    va_start(rest, flags);                                     \
    mode = va_arg(rest, mode_t);                               \
    va_end(rest);                                              \
  }

int open(const char* path, int flags, ...) {
  MODE_ARGUMENT(flags, mode)
  return OpenAt("open", AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  MODE_ARGUMENT(flags, mode)
  return OpenAt("open64", AT_FDCWD, path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
  MODE_ARGUMENT(flags, mode)
  return OpenAt("openat", dir, path, flags, mode);
}
int openat64(int dir, const char* path, int flags, ...) {
  MODE_ARGUMENT(flags, mode)
  return OpenAt("openat64", dir, path, flags, mode);
}

int mkostemp(char* template_name, int flags) {
  int (*real)(char*, int) = (int (*)(char*, int))dlsym(RTLD_NEXT, "mkostemp");
  const int watch = BeginsWithTarget(template_name);
  const int fd = real(template_name, flags);
  if (fd >= 0 && watch) Created(fd);
  return fd;
}

ssize_t write(int fd, const void* bytes, size_t count) {
  ssize_t (*real)(int, const void*, size_t) =
      (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (fd == watched_fd && fd >= 0 && At("mid-write")) {
    real(fd, bytes, count / 2);
    Interrupt();
  }
  return real(fd, bytes, count);
}

int fsync(int fd) {
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  if (fd == watched_fd && fd >= 0 && At("written")) Interrupt();
  return real(fd);
}

static void BeforePlacing(void) {
  if (!placing && At("synced")) Interrupt();
  placing = 1;
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  int (*real)(int, const char*, int, const char*, int) =
      (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
  char own[64];
  snprintf(own, sizeof own, "/proc/self/fd/%d", watched_fd);
  const int linking = watched_fd >= 0 && strcmp(from, own) == 0;
  if (linking) BeforePlacing();
  const int result = real(from_dir, from, to_dir, to, flags);
  if (linking && result == 0 && IsTarget(to) && At("placed")) Interrupt();
  return result;
}

int rename(const char* from, const char* to) {
  int (*real)(const char*, const char*) =
      (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  const int replacing = watched_fd >= 0 && IsTarget(to);
  if (replacing) BeforePlacing();
  const int result = real(from, to);
  if (replacing && At("placed")) Interrupt();
  return result;
}
