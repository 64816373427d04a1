#include "hostapp/host_objects/component_module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr char kComponentFile[] = "foo_opalsong.so";
constexpr char kExport[] = "foobar2000_get_interface";

std::string LabelOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) name.resize(name.size() - 3);
  return name;
}

}  // namespace

ComponentModule::~ComponentModule() {
  if (handle_) dlclose(handle_);
}

bool ComponentModule::Load(const std::string& path, HostServices* host, std::string* problem) {
  path_ = path;
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    *problem = std::string("cannot load the component: ") + dlerror();
    return false;
  }
  auto get_interface = reinterpret_cast<GetInterfaceFunction>(dlsym(handle_, kExport));
  link_map* map = nullptr;
  if (!get_interface || dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map) {
    *problem = std::string(path) + " is not an Opalsong component (no " + kExport + ")";
    return false;
  }
  // The instance handle is the module's load address, as a Windows HINSTANCE is.
  interface_ = get_interface(host, reinterpret_cast<HINSTANCE>(map->l_addr));
  if (!interface_) {
    *problem = std::string(path) + ": the component gave no interface";
    return false;
  }
  interface_->SetHostTexts("opalsong", LabelOf(path).c_str());
  return true;
}

ServiceBase* ComponentModule::CreateInstance(const GUID& class_guid) const {
  if (!interface_) return nullptr;
  for (ServiceFactory* record = interface_->FirstService(); record; record = record->next)
    if (record->class_guid == class_guid) return record->Create();
  return nullptr;
}

std::string OwnExecutablePath() {
  std::vector<char> buffer(4096);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

std::string DefaultComponentPath() {
  std::string exe = OwnExecutablePath();
  size_t slash = exe.rfind('/');
  std::string folder = slash == std::string::npos ? "." : exe.substr(0, slash);
  std::string beside = folder + "/" + kComponentFile;
  std::string installed = folder + "/" OPALSONG_INSTALLED_COMPONENT_DIR "/" + kComponentFile;
  if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0) return installed;
  return beside;
}
