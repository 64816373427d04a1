// The console: its width from the screen buffer of standard error. The Windows test host has
// no sound device, and keys act only on a song that plays on one, so it reads no keys.
#include "hostapp/host_objects/terminal.h"

#include <windows.h>

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

bool TerminalResized() { return false; }

std::unique_ptr<TerminalKeys> TerminalKeys::Open() { return nullptr; }
