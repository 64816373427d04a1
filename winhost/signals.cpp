// Stop requests at a Windows console (Ctrl-C as SIGINT, Ctrl-Break and the console's closing
// as SIGTERM); crashes are left to Windows' own report.
#include <signal.h>
#include <windows.h>

#include "hostapp/host_objects/crash_report.h"
#include "hostapp/host_objects/stop_signals.h"

namespace {

volatile LONG stop_signal = 0;
int watches = 0;  // a watch inside another changes nothing

BOOL WINAPI NoteStop(DWORD event) {
  const LONG signal_number = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  InterlockedCompareExchange(&stop_signal, signal_number, 0);
  return TRUE;
}

}  // namespace

StopSignalWatch::StopSignalWatch() {
  if (watches++ > 0) return;
  InterlockedExchange(&stop_signal, 0);
  SetConsoleCtrlHandler(NoteStop, TRUE);
}

StopSignalWatch::~StopSignalWatch() {
  if (--watches == 0) SetConsoleCtrlHandler(NoteStop, FALSE);
}

int StopSignal() { return static_cast<int>(stop_signal); }

// Windows has no signal for a pipe whose reader left: the write fails and is reported.
bool StopIsReaderGone() { return false; }

const char* StopSignalName(int signal_number) {
  return signal_number == SIGINT ? "INT" : signal_number == SIGTERM ? "TERM" : "?";
}

void ReportCrashesOf(const std::string&) {}

void RemoveOnCrash(const std::string&) {}
