// Loading the component's module file as the player does. Each host program provides these
// over its system's loader (dlopen on Linux, LoadLibrary on Windows).
#pragma once

#include <string>

#include "host/services.h"

struct LoadedLibrary {
  void* handle = nullptr;                       // for UnloadComponentLibrary
  GetInterfaceFunction get_interface = nullptr;  // the module's one export
  HINSTANCE instance = nullptr;                  // the module instance handle it is given
};

// Loads the module at `path` and finds its export. False, with `problem` set, when the file
// cannot be loaded or has no export (then nothing stays loaded).
bool LoadComponentLibrary(const std::string& path, LoadedLibrary* library, std::string* problem);
void UnloadComponentLibrary(void* handle);

// The module's file name as the host names it: foo_opalsong.so or foo_opalsong.dll.
extern const char kComponentFileName[];

// Where the component is looked for when no path is given: beside the program, then (on
// Linux) in the folder it is installed in relative to the program. The first that exists,
// else the first.
std::string DefaultComponentPath();

// The path of the running program.
std::string OwnExecutablePath();
