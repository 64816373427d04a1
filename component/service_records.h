// The service records the host walks: each one a ServiceFactory laid out as the host reads it
// (operation table, next, class GUID, and for single-instance records the instance itself).
#pragma once

#include "host/services.h"

// Puts `record` at the head of the module's service list.
void RegisterServiceRecord(ServiceFactory* record);
// The record registered last, or null.
ServiceFactory* ServiceListHead();

// A record that hands out the one static instance held right behind its GUID. Registration
// happens at construction; at unload the record is only taken out of use (never unlinked).
template <class Service>
class SingleInstanceRecord final : public ServiceFactory {
 public:
  explicit SingleInstanceRecord(const GUID& guid) {
    class_guid = guid;
    RegisterServiceRecord(this);
  }
  ServiceBase* Create() override {
    instance.AddReference();
    return &instance;
  }

  Service instance;
};

// A record whose create makes a new counted instance each time, or answers null without memory.
class NewInstanceRecord final : public ServiceFactory {
 public:
  using CreateFunction = ServiceBase* (*)();
  NewInstanceRecord(const GUID& guid, CreateFunction create) : create_(create) {
    class_guid = guid;
    RegisterServiceRecord(this);
  }
  ServiceBase* Create() override { return create_(); }

 private:
  CreateFunction create_;
};
