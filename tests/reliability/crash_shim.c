/* Preloaded into the opalsong program (and so into its scan workers) to crash it, as a loader
 * fault would, when it opens a song: any fopen of a path that contains OPALSONG_CRASH_ON_OPEN
 * ends the process by SIGSEGV. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void CrashOn(const char* path) {
  const char* marker = getenv("OPALSONG_CRASH_ON_OPEN");
  if (marker && *marker && path && strstr(path, marker)) raise(SIGSEGV);
}

FILE* fopen(const char* path, const char* mode) {
  FILE* (*real)(const char*, const char*) =
      (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
  CrashOn(path);
  return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  FILE* (*real)(const char*, const char*) =
      (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen64");
  CrashOn(path);
  return real(path, mode);
}
