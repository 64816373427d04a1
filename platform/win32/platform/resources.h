// Windows form: the loader maps the module's resources (compiled into it from the same
// templates), so registering a table does nothing, and a module is found by address.
#pragma once

#include <cstddef>

#include "platform/win32_types.h"

struct DialogTemplate;  // platform/dialog_template.h

struct ResourceEntry {
  WORD id;
  const DialogTemplate* dialog;
};

class ResourceTable {
 public:
  constexpr ResourceTable(const void*, const ResourceEntry*, size_t) {}
};

// The instance handle of the module that contains `address`, or null.
HINSTANCE ModuleOfAddress(const void* address);
