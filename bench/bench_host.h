// The least a host must provide for the component's calls that reach back into it: a console
// that drops what it is told and one file system over local files (opened with open(2) and
// read on demand). Installed as the module's host services while it lives.
#pragma once

#include "host/services.h"

class BenchHost final : public HostServices {
 public:
  BenchHost();   // StoreHostServices(this)
  ~BenchHost();  // StoreHostServices(nullptr)
  BenchHost(const BenchHost&) = delete;
  BenchHost& operator=(const BenchHost&) = delete;

  ServiceBase* Lookup(const GUID& class_guid, int32_t index) override;
};
