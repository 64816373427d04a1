/* Preloaded into the opalsong program to make AdPlug hang on one file, as a damaged file can
 * make it loop for ever: an fopen of a path ending in OPALSONG_HANG_ON (AdPlug opens songs
 * through fopen; the host program itself does not) prints "hanging: PID" on stderr (the one
 * place a scan's sandboxed worker can still write to) and then waits for ever. */
#define _GNU_SOURCE
#include <dlfcn.h>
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
    dprintf(STDERR_FILENO, "hanging: %d\n", (int)getpid());
    for (;;) pause();
  }
  FILE* (*real)(const char*, const char*) =
      (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
  return real(path, mode);
}
