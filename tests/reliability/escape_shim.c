/* Preloaded into the opalsong program (and so into its scan workers) to act as a loader that
 * has been taken over: when it opens a song whose path contains OPALSONG_ESCAPE_ON_OPEN, it
 * first tries OPALSONG_ESCAPE_ACT, one of
 *   create:PATH   make a file            read:PATH   read a file
 *   socket        open a network socket  exec        become /bin/true
 *   allocate      map 2 GiB of memory
 * once, and prints "escape: ACT: done" or "escape: ACT: refused (REASON)" on stderr. A refused
 * attempt fails every open of the song, as a loader whose attack failed would fail its file. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#define kTwoGiB ((size_t)2 << 30)

/* 0 when the act was done; otherwise the errno that refused it. */
static int Act(const char* act) {
  int fd = -1;
  if (strncmp(act, "create:", 7) == 0) {
    fd = open(act + 7, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  } else if (strncmp(act, "read:", 5) == 0) {
    fd = open(act + 5, O_RDONLY | O_CLOEXEC);
  } else if (strcmp(act, "socket") == 0) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  } else if (strcmp(act, "exec") == 0) {
    execl("/bin/true", "true", (char*)NULL);
    return errno;
  } else if (strcmp(act, "allocate") == 0) {
    void* block = mmap(NULL, kTwoGiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return errno;
    munmap(block, kTwoGiB);
    return 0;
  } else {
    return EINVAL;
  }
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

/* 0 to go on with the open; otherwise the errno it fails with. */
static int EscapeOn(const char* path) {
  static int tried = 0, refused = 0;
  const char* marker = getenv("OPALSONG_ESCAPE_ON_OPEN");
  const char* act = getenv("OPALSONG_ESCAPE_ACT");
  if (!marker || !*marker || !act || !path || !strstr(path, marker)) return 0;
  if (tried) return refused;
  tried = 1;
  refused = Act(act);
  if (refused == 0) {
    fprintf(stderr, "escape: %s: done\n", act);
  } else {
    fprintf(stderr, "escape: %s: refused (%s)\n", act, strerror(refused));
  }
  return refused;
}

FILE* fopen(const char* path, const char* mode) {
  FILE* (*real)(const char*, const char*) =
      (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
  const int refused = EscapeOn(path);
  if (refused != 0) {
    errno = refused;
    return NULL;
  }
  return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  FILE* (*real)(const char*, const char*) =
      (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen64");
  const int refused = EscapeOn(path);
  if (refused != 0) {
    errno = refused;
    return NULL;
  }
  return real(path, mode);
}
