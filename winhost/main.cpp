// opalsong-win: the Windows test host. Loads foo_opalsong.dll by LoadLibrary and drives it
// with the opalsong program's own command lines, exit statuses and settings store.
#include <windows.h>

#include <string>
#include <vector>

#include "hostapp/commands/program.h"
#include "winhost/wide_text.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8FromWide(argv[i]));
  return RunOpalsong(args);
}
