// Stop requests as POSIX signals.
#include "hostapp/host_objects/stop_signals.h"

#include <signal.h>
#include <string.h>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

volatile sig_atomic_t stop_signal = 0;
struct sigaction previous[sizeof kStopSignals / sizeof kStopSignals[0]];
int watches = 0;  // a watch inside another changes nothing

void NoteStop(int signal_number) {
  if (stop_signal == 0) stop_signal = signal_number;
}

}  // namespace

StopSignalWatch::StopSignalWatch() {
  if (watches++ > 0) return;
  stop_signal = 0;
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in poll or write returns at once with EINTR. One that is ignored
  // stays ignored: under nohup a hangup, and in a script's background job its interrupt,
  // are meant not to stop the program.
  for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i) {
    sigaction(kStopSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
}

StopSignalWatch::~StopSignalWatch() {
  if (--watches > 0) return;
  for (size_t i = 0; i < sizeof kStopSignals / sizeof kStopSignals[0]; ++i)
    sigaction(kStopSignals[i], &previous[i], nullptr);
}

int StopSignal() { return stop_signal; }

bool StopIsReaderGone() { return stop_signal == SIGPIPE; }

const char* StopSignalName(int signal_number) {
  const char* name = sigabbrev_np(signal_number);
  return name ? name : "?";
}
