// The component as the host sees it: its module loaded, entered through its one export, and
// reached through the service records that the export's interface lists.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/service_ref.h"
#include "host/services.h"

class ComponentModule {
 public:
  ComponentModule() = default;
  ~ComponentModule();
  ComponentModule(const ComponentModule&) = delete;
  ComponentModule& operator=(const ComponentModule&) = delete;

  // Loads the module at `path`, calls its export with `host` and the module's instance
  // handle, and gives it its label (the file name without its ending). False, with `problem`
  // set, when the file cannot be loaded or has no export.
  bool Load(const std::string& path, HostServices* host, std::string* problem);

  ComponentInterface* Interface() const { return interface_; }
  const std::string& Path() const { return path_; }
  HINSTANCE Handle() const { return instance_; }

  // The service records in list order.
  std::vector<ServiceFactory*> Records() const;
  // A new instance from the first record of class `class_guid`, holding one reference; null
  // when there is no such record or it gives none.
  ServiceBase* Create(const GUID& class_guid) const;
  // The same, held; `Service` must be the class that the GUID stands for.
  template <class Service>
  ServiceRef<Service> Create(const GUID& class_guid) const {
    return ServiceRef<Service>(static_cast<Service*>(Create(class_guid)));
  }

 private:
  void* handle_ = nullptr;
  ComponentInterface* interface_ = nullptr;
  HINSTANCE instance_ = nullptr;
  std::string path_;
};
