// The component's module through dlopen.
#include "hostapp/host_objects/module_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <vector>

namespace {

// Finds the component's library beside the program or in its installed folder, loads it and hands
// out its entry point, handle and load address. The caller gives the handle back to
// UnloadComponentLibrary when it is done.
constexpr char kExport[] = "foobar2000_get_interface";

}  // namespace

const char kComponentFileName[] = "foo_opalsong.so";

bool LoadComponentLibrary(const std::string& path, LoadedLibrary* library, std::string* problem) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *problem = std::string("cannot load the component: ") + dlerror();
    return false;
  }
  auto get_interface = reinterpret_cast<GetInterfaceFunction>(dlsym(handle, kExport));
  link_map* map = nullptr;
  if (!get_interface || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) {
    *problem = path + " is not an Opalsong component (no " + kExport + ")";
    dlclose(handle);
    return false;
  }
  // Filled only after all checks have passed, so a failed load leaves `library` untouched.
  library->handle = handle;
  library->get_interface = get_interface;
  // The instance handle is the module's load address, as a Windows HINSTANCE is.
  library->instance = reinterpret_cast<HINSTANCE>(map->l_addr);
  return true;
}

void UnloadComponentLibrary(void* handle) { dlclose(handle); }

std::string OwnExecutablePath() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  // readlink writes no terminating zero, so the length comes from its result; a failure gives an
  // empty string.
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

std::string DefaultComponentPath() {
  std::string exe = OwnExecutablePath();
  size_t slash = exe.rfind('/');
  std::string folder = slash == std::string::npos ? "." : exe.substr(0, slash);
  std::string beside = folder + "/" + kComponentFileName;
  std::string installed =
      folder + "/" OPALSONG_INSTALLED_COMPONENT_DIR "/" + std::string(kComponentFileName);
  // The copy beside the program wins. With neither present that path is returned too, so a failed
  // load names it.
  if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0) return installed;
  return beside;
}
