// The component's module through LoadLibrary.
#include "hostapp/host_objects/module_loader.h"

#include "winhost/wide_text.h"

const char kComponentFileName[] = "foo_opalsong.dll";

// Fills in the library only on success, after which the caller owns the handle and gives it back
// through UnloadComponentLibrary.
bool LoadComponentLibrary(const std::string& path, LoadedLibrary* library, std::string* problem) {
  HMODULE module = LoadLibraryW(WideFromUtf8(path).c_str());
  if (!module) {
    *problem = "cannot load the component: " + path + " (error " + std::to_string(GetLastError()) +
               ")";
    return false;
  }
  auto get_interface = reinterpret_cast<GetInterfaceFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, "foobar2000_get_interface")));
  if (!get_interface) {
    *problem = path + " is not an Opalsong component (no foobar2000_get_interface)";
    // The caller gets no handle on failure, so the module has to be released here.
    FreeLibrary(module);
    return false;
  }
  library->handle = module;
  library->get_interface = get_interface;
  library->instance = module;
  return true;
}

void UnloadComponentLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

std::string OwnExecutablePath() {
  std::wstring own(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, &own[0], static_cast<DWORD>(own.size()));
    if (length == 0) return std::string();
    // A path that does not fit is cut and the buffer size returned, so only a smaller length
    // proves it whole; otherwise 260 characters become 520, and so on.
    if (length < own.size()) {
      own.resize(length);
      return Utf8FromWide(own);
    }
    own.resize(own.size() * 2);
  }
}

std::string DefaultComponentPath() {
  const std::string own = OwnExecutablePath();
  // Keeps the last separator: "D:\t\host.exe" gives "D:\t\foo_opalsong.dll". Without a separator,
  // npos + 1 is 0 and the bare file name remains.
  return own.substr(0, own.find_last_of("\\/") + 1) + kComponentFileName;
}
