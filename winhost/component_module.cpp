/*
 * Loads a component DLL, calls its exported function for the interface, and finds services by
 * walking the linked list of records that the interface starts. Load has to succeed before
 * services can be created; until there is an interface, the list is empty and Create gives null.
 * The destructor frees the DLL, also after a Load that failed past LoadLibraryW, so objects whose
 * code lives in it must be gone by then.
 */
#include "winhost/component_module.h"

#include "winhost/wide_text.h"

ComponentModule::~ComponentModule() {
  if (module_) FreeLibrary(module_);
}

bool ComponentModule::Load(const std::string& path, HostServices* host, std::string* problem) {
  module_ = LoadLibraryW(WideFromUtf8(path).c_str());
  if (!module_) {
    *problem = "cannot load the component " + path + " (error " +
               std::to_string(GetLastError()) + ")";
    return false;
  }
  auto get_interface = reinterpret_cast<GetInterfaceFunction>(
      reinterpret_cast<void*>(GetProcAddress(module_, "foobar2000_get_interface")));
  if (!get_interface) {
    *problem = "the component " + path + " has no foobar2000_get_interface";
    return false;
  }
  interface_ = get_interface(host, module_);
  if (!interface_) {
    *problem = "the component " + path + " gave no interface";
    return false;
  }
  std::string label = path.substr(path.find_last_of("\\/") + 1);
  // Only a lower-case ".dll" after at least one character is cut: "foo.dll" gives "foo", "foo.DLL"
  // stays whole.
  if (label.size() > 4 && label.compare(label.size() - 4, 4, ".dll") == 0) label.resize(label.size() - 4);
  interface_->SetHostTexts("", label.c_str());
  return true;
}

std::vector<ServiceFactory*> ComponentModule::Records() const {
  std::vector<ServiceFactory*> records;
  for (ServiceFactory* record = interface_ ? interface_->FirstService() : nullptr; record;
       record = record->next) {
    records.push_back(record);
  }
  return records;
}

ServiceBase* ComponentModule::Create(const GUID& class_guid) const {
  for (ServiceFactory* record : Records()) {
    if (record->class_guid == class_guid) return record->Create();
  }
  return nullptr;
}

std::string DefaultComponentPath() {
  wchar_t own[MAX_PATH];
  // A path too long for the buffer returns MAX_PATH itself; that case and a failure (0) leave just
  // the bare file name.
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::string path = length > 0 && length < MAX_PATH ? Utf8FromWide(own) : std::string();
  return path.substr(0, path.find_last_of("\\/") + 1) + "foo_opalsong.dll";
}
