/* Preloaded into the opalsong program to make AdPlug hang on one file, as a damaged file can
 * make it loop for ever: an fopen of a path ending in OPALSONG_HANG_ON (AdPlug opens songs
 * through fopen; the host program itself does not) appends the process id to the file
 * OPALSONG_HANG_NOTE and then waits for ever. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int EndsWith(const char* text, const char* ending) {
  size_t n = strlen(text), m = strlen(ending);
  return n >= m && strcmp(text + n - m, ending) == 0;
}

FILE* fopen(const char* path, const char* mode) {
  const char* hang = getenv("OPALSONG_HANG_ON");
  if (hang && *hang && path && EndsWith(path, hang)) {
    const char* note = getenv("OPALSONG_HANG_NOTE");
    if (note) {
      int fd = open(note, O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (fd >= 0) {
        dprintf(fd, "%d\n", (int)getpid());
        close(fd);
      }
    }
    for (;;) pause();
  }
  FILE* (*real)(const char*, const char*) =
      (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
  return real(path, mode);
}
