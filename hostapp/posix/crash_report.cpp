// Crash reports through POSIX signal handlers.
#include "hostapp/host_objects/crash_report.h"

#include <algorithm>

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstring>

#include "hostapp/posix/raw_terminal.h"

namespace {

// Filled before any crash can happen and only read by the handler, which may call only
// async-signal-safe functions.
char crash_message[4096];
char crash_output[4096];
bool stderr_is_terminal = false;

void Write(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

void OnCrash(int signal_number) {
  RestoreTerminalModes();
  if (stderr_is_terminal) Write("\r\033[K");  // off the status line
  Write(crash_message);
  Write(" (");
  Write(sigdescr_np(signal_number) ? sigdescr_np(signal_number) : "signal");
  Write(")\n");
  if (crash_output[0]) unlink(crash_output);
  // Ends the process by the same signal, as it would have ended without us.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);
}

void CopyInto(char* target, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(target, text.data(), n);
  target[n] = '\0';
}

bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

}  // namespace

void ReportCrashesOf(const std::string& subject) {
  if (UnderSanitizer()) return;
  stderr_is_terminal = isatty(STDERR_FILENO) != 0;
  CopyInto(crash_message, sizeof crash_message,
           "opalsong: " + subject + ": crashed while reading it");
  struct sigaction action {};
  action.sa_handler = OnCrash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    sigaction(signal_number, &action, nullptr);
}

void RemoveOnCrash(const std::string& path) { CopyInto(crash_output, sizeof crash_output, path); }
