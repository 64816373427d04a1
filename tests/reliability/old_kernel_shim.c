/* Preloaded into the opalsong program to make it meet a kernel without Landlock, seccomp
 * filters, or both, as OPALSONG_KERNEL_LACKS names them ("landlock", "seccomp",
 * "landlock,seccomp"): the calls answer as such a kernel answers. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <linux/seccomp.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

static int Lacks(const char* feature) {
  const char* lacks = getenv("OPALSONG_KERNEL_LACKS");
  return lacks && strstr(lacks, feature) != NULL;
}

long syscall(long number, ...) {
  va_list list;
  va_start(list, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(list, long);
  va_end(list);
  if ((number == SYS_landlock_create_ruleset || number == SYS_landlock_add_rule ||
       number == SYS_landlock_restrict_self) &&
      Lacks("landlock")) {
    errno = ENOSYS;
    return -1;
  }
  if (number == SYS_seccomp && Lacks("seccomp")) {
    errno = EINVAL;
    return -1;
  }
  long (*real)(long, ...) = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

int prctl(int option, ...) {
  va_list list;
  va_start(list, option);
  unsigned long a[4];
  for (int i = 0; i < 4; ++i) a[i] = va_arg(list, unsigned long);
  va_end(list);
  if (option == PR_SET_SECCOMP && a[0] == SECCOMP_MODE_FILTER && Lacks("seccomp")) {
    errno = EINVAL;
    return -1;
  }
  int (*real)(int, ...) = (int (*)(int, ...))dlsym(RTLD_NEXT, "prctl");
  return real(option, a[0], a[1], a[2], a[3]);
}
