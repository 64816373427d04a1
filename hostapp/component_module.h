// foo_opalsong.so as the host sees it: loaded with dlopen, entered through its one export,
// reached through the service records that the export's interface lists.
#pragma once

#include <string>
#include <utility>

#include "host/service_ref.h"
#include "host/services.h"

class ComponentModule {
 public:
  ComponentModule() = default;
  ~ComponentModule();
  ComponentModule(const ComponentModule&) = delete;
  ComponentModule& operator=(const ComponentModule&) = delete;

  // Loads the module at `path`, calls its export with `host` and the module's load address,
  // and gives it its label (the file name without ".so"). False, with `problem` set, when
  // the file cannot be loaded or has no export.
  bool Load(const std::string& path, HostServices* host, std::string* problem);

  ComponentInterface* Interface() const { return interface_; }
  const std::string& Path() const { return path_; }

  // A new instance from the first record of class `class_guid`, holding one reference; empty
  // when there is no such record or it gives none. `Service` must be the class that the GUID
  // stands for.
  template <class Service>
  ServiceRef<Service> Create(const GUID& class_guid) const {
    return ServiceRef<Service>(static_cast<Service*>(CreateInstance(class_guid)));
  }

 private:
  ServiceBase* CreateInstance(const GUID& class_guid) const;

  void* handle_ = nullptr;
  ComponentInterface* interface_ = nullptr;
  std::string path_;
};

// The path of the running program.
std::string OwnExecutablePath();

// Where the component is looked for when no path is given: beside the executable, then in
// the folder it is installed in relative to the executable. The first that exists, else
// the first.
std::string DefaultComponentPath();
