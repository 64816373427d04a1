// The terminal the program runs in: how wide it is, and the keys typed while a song plays.
// Each host program provides these over its own system's calls (termios, ioctl and SIGWINCH
// on Linux; the console on Windows).
#pragma once

#include <memory>
#include <string>

// The columns of the terminal that stderr shows on; 0 when stderr is no terminal.
int TerminalColumns();

// Whether the terminal was resized since the last call, where the system says so (SIGWINCH
// on Linux; elsewhere a change shows only in TerminalColumns).
bool TerminalResized();

// Keys read straight from the terminal: no echo, no line editing, Ctrl-C and Ctrl-Z as ever.
class TerminalKeys {
 public:
  // Null when standard input is no terminal, the program runs in the background, or the
  // host reads no keys.
  static std::unique_ptr<TerminalKeys> Open();
  // Puts the terminal back as it was and drops what was typed and not read, so that no key
  // reaches the shell. The terminal is put back too when the program stops or ends by a
  // signal or a crash.
  virtual ~TerminalKeys() = default;
  // The bytes typed, waiting up to `milliseconds` for the first; empty when none came (or a
  // signal came first).
  virtual std::string Read(int milliseconds) = 0;
};
