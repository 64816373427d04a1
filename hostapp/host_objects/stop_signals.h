// Requests to stop (SIGINT, SIGTERM and SIGHUP on Linux; Ctrl-C and Ctrl-Break at a Windows
// console): while a StopSignalWatch lives, they set a flag instead of ending the process, so
// that the command can stop its workers, remove what it had begun to write and end with the
// status shells give for the signal (128 + signal). The reader of our output going away
// (SIGPIPE on Linux) stops the command the same way, so that what it staged goes too. A watch
// inside another changes nothing: the outer one's flag stays. Each host program provides the
// watch.
#pragma once

class StopSignalWatch {
 public:
  StopSignalWatch();
  ~StopSignalWatch();
  StopSignalWatch(const StopSignalWatch&) = delete;
  StopSignalWatch& operator=(const StopSignalWatch&) = delete;
};

// The stop signal received under the watch, or 0.
int StopSignal();

// True when the stop was the reader of our output going away rather than a request: nobody
// asked, so the command says nothing of it, and the program then ends by that signal, as a
// program in a pipeline is expected to.
bool StopIsReaderGone();

// The signal's name without "SIG" ("INT", "TERM", "HUP"), for messages.
const char* StopSignalName(int signal_number);

// The exit status for ending on `signal_number`: 128 + the signal (130 for SIGINT, 143 for
// SIGTERM).
constexpr int ExitStatusForSignal(int signal_number) { return 128 + signal_number; }
