// foo_opalsong.dll as the Windows host sees it: loaded with LoadLibrary, entered through its
// one export, reached through the service records that the export's interface lists.
#pragma once

#include <string>
#include <vector>

#include "host/services.h"

class ComponentModule {
 public:
  ComponentModule() = default;
  ~ComponentModule();
  ComponentModule(const ComponentModule&) = delete;
  ComponentModule& operator=(const ComponentModule&) = delete;

  // Loads the DLL at `path` (UTF-8), calls its export with `host` and the module handle, and
  // gives it its label (the file name without ".dll"). False, with `problem` set, when the
  // file cannot be loaded or has no export.
  bool Load(const std::string& path, HostServices* host, std::string* problem);

  ComponentInterface* Interface() const { return interface_; }
  HMODULE Handle() const { return module_; }
  // The service records in list order.
  std::vector<ServiceFactory*> Records() const;
  // A new instance, with one reference, from the first record of `class_guid`; null when
  // there is none.
  ServiceBase* Create(const GUID& class_guid) const;

 private:
  HMODULE module_ = nullptr;
  ComponentInterface* interface_ = nullptr;
};

// Where the DLL is looked for when no path is given: beside the executable.
std::string DefaultComponentPath();
