/*
 * Loads the component's module and walks the linked list of service records that its interface
 * heads. Load must succeed before the interface is used: until then Interface() is null, Records
 * gives an empty list and Create gives null.
 */
#include "hostapp/host_objects/component_module.h"

#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/module_loader.h"

namespace {

// The file name without its folder and its ending: "foo_opalsong".
std::string LabelOf(const std::string& path) {
  size_t start = path.size();
  while (start > 0 && !IsLocalPathSeparator(path[start - 1])) --start;
  std::string name = path.substr(start);
  const size_t dot = name.rfind('.');
  // A dot in first place is no ending, so ".so" stays whole while "a.b.so" becomes "a.b".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

ComponentModule::~ComponentModule() {
  if (handle_) UnloadComponentLibrary(handle_);
}

bool ComponentModule::Load(const std::string& path, HostServices* host, std::string* problem) {
  path_ = path;
  LoadedLibrary library;
  if (!LoadComponentLibrary(path, &library, problem)) return false;
  // Kept before the export is called, so the destructor unloads the module even when no interface
  // comes back.
  handle_ = library.handle;
  instance_ = library.instance;
  interface_ = library.get_interface(host, library.instance);
  if (!interface_) {
    *problem = path + ": the component gave no interface";
    return false;
  }
  interface_->SetHostTexts("opalsong", LabelOf(path).c_str());
  return true;
}

std::vector<ServiceFactory*> ComponentModule::Records() const {
  std::vector<ServiceFactory*> records;
  for (ServiceFactory* record = interface_ ? interface_->FirstService() : nullptr; record;
       record = record->next)
    records.push_back(record);
  return records;
}

ServiceBase* ComponentModule::Create(const GUID& class_guid) const {
  // The first record of the class decides: if its Create gives null, later records are not tried.
  for (ServiceFactory* record = interface_ ? interface_->FirstService() : nullptr; record;
       record = record->next)
    if (record->class_guid == class_guid) return record->Create();
  return nullptr;
}
