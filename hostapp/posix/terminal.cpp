// The terminal through termios: its width by TIOCGWINSZ, resizes by SIGWINCH, and keys read
// in non-canonical mode without echo. Every way out puts the modes back: the reader's end,
// exit, the signals that end the program (stops requested by SIGINT, SIGTERM and SIGHUP end
// it through the reader's end; the others here put the modes back before they end it), a
// crash (the crash report's handler calls RestoreTerminalModes), and Ctrl-Z, after which the
// modes are set again when the program is continued in the foreground.
#include "hostapp/host_objects/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "hostapp/posix/raw_terminal.h"

namespace {

volatile sig_atomic_t resized = 0;

// The modes before and while keys are read; `raw_active` says the raw ones are set. Written
// before a handler can read them.
struct termios cooked_modes;
struct termios raw_modes;
volatile sig_atomic_t raw_active = 0;

// Signals whose default ends the program and that no other part of it handles.
constexpr int kEndingSignals[] = {SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};
struct sigaction previous_ending[sizeof kEndingSignals / sizeof kEndingSignals[0]];
struct sigaction previous_stop, previous_continue;

bool InForeground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

void NoteResize(int) { resized = 1; }

void PutBackAndEnd(int signal_number) {
  RestoreTerminalModes();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);  // delivered when this handler returns
}

// Ctrl-Z: the shell gets its modes back while the program is stopped.
void StopWithModesBack(int) {
  const int saved_errno = errno;
  RestoreTerminalModes();
  struct sigaction fallback {
  }, again{};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &fallback, &again);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stopped here until continued
  sigaction(SIGTSTP, &again, nullptr);
  errno = saved_errno;
}

// Continued: raw again if in the foreground (in the background the modes stay the shell's).
void ContinueRaw(int) {
  const int saved_errno = errno;
  if (InForeground()) {
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes);
    raw_active = 1;
  }
  errno = saved_errno;
}

void RestoreAtExit() { RestoreTerminalModes(); }

class RawKeys final : public TerminalKeys {
 public:
  RawKeys() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = PutBackAndEnd;
    action.sa_flags = SA_RESETHAND;
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
      // One that is ignored (SIGPIPE, often) stays ignored.
      sigaction(kEndingSignals[i], nullptr, &previous_ending[i]);
      if (previous_ending[i].sa_handler == SIG_DFL) sigaction(kEndingSignals[i], &action, nullptr);
    }
    action.sa_flags = SA_RESTART;
    action.sa_handler = StopWithModesBack;
    sigaction(SIGTSTP, &action, &previous_stop);
    action.sa_handler = ContinueRaw;
    sigaction(SIGCONT, &action, &previous_continue);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes);
    raw_active = 1;
  }

  ~RawKeys() override {
    RestoreTerminalModes();
    sigaction(SIGTSTP, &previous_stop, nullptr);
    sigaction(SIGCONT, &previous_continue, nullptr);
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
      sigaction(kEndingSignals[i], &previous_ending[i], nullptr);
  }

  std::string Read(int milliseconds) override {
    // In the background a read would stop the program (SIGTTIN): it only waits.
    if (!InForeground()) {
      poll(nullptr, 0, milliseconds);
      return std::string();
    }
    struct pollfd in {
      STDIN_FILENO, POLLIN, 0
    };
    if (poll(&in, 1, milliseconds) <= 0 || !(in.revents & POLLIN)) return std::string();
    char bytes[64];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    return n > 0 ? std::string(bytes, static_cast<size_t>(n)) : std::string();
  }
};

}  // namespace

void RestoreTerminalModes() {
  // Not when the modes are the shell's already (as in the background, where setting them
  // would stop the program); TCSAFLUSH drops what was typed and not read.
  if (!raw_active) return;
  raw_active = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &cooked_modes);
}

int TerminalColumns() {
  static const bool watching = [] {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = NoteResize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    return true;
  }();
  (void)watching;
  struct winsize size {};
  if (!isatty(STDERR_FILENO) || ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool TerminalResized() {
  const bool was = resized != 0;
  resized = 0;
  return was;
}

std::unique_ptr<TerminalKeys> TerminalKeys::Open() {
  if (!isatty(STDIN_FILENO) || !InForeground()) return nullptr;
  if (tcgetattr(STDIN_FILENO, &cooked_modes) != 0) return nullptr;
  static const bool at_exit = std::atexit(RestoreAtExit) == 0;
  (void)at_exit;
  raw_modes = cooked_modes;
  raw_modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw_modes.c_cc[VMIN] = 0;
  raw_modes.c_cc[VTIME] = 0;
  return std::make_unique<RawKeys>();
}
