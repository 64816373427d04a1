/* Preloaded into the opalsong program to end it, as a power cut or a kill would, at one
 * chosen moment of replacing one file. OPALSONG_INTERRUPT_PATH names the file; the program's
 * new copy of it is any file created with mkstemp from a template that begins with that
 * path. OPALSONG_INTERRUPT_AT names the moment:
 *   created    the new copy exists, nothing written
 *   mid-write  half of the first write into the new copy is written
 *   written    everything is written, before fsync
 *   synced     flushed, before the rename over the file
 *   renamed    just after the rename
 * The process ends by SIGKILL, so nothing of its own runs after that moment. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int watched_fd = -1; /* the new copy, once created */

static int At(const char* moment) {
  const char* chosen = getenv("OPALSONG_INTERRUPT_AT");
  return chosen && strcmp(chosen, moment) == 0;
}

static int IsTarget(const char* path) {
  const char* target = getenv("OPALSONG_INTERRUPT_PATH");
  return target && path && strncmp(path, target, strlen(target)) == 0;
}

static void Interrupt(void) {
  raise(SIGKILL);
  _exit(137); /* not reached */
}

int mkstemp(char* template_name) {
  int (*real)(char*) = (int (*)(char*))dlsym(RTLD_NEXT, "mkstemp");
  const int watch = IsTarget(template_name);
  const int fd = real(template_name);
  if (fd >= 0 && watch) {
    watched_fd = fd;
    if (At("created")) Interrupt();
  }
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

int rename(const char* from, const char* to) {
  int (*real)(const char*, const char*) =
      (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  const char* target = getenv("OPALSONG_INTERRUPT_PATH");
  const int replacing = watched_fd >= 0 && target && to && strcmp(to, target) == 0;
  if (replacing && At("synced")) Interrupt();
  const int result = real(from, to);
  if (replacing && At("renamed")) Interrupt();
  return result;
}
