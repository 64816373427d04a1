// Module resources. On Windows the loader maps a module's resources with the module; here
// each module registers its resource table at load with a static `ResourceTable` object, and
// resources are looked up by module instance handle (the module's load address).
#pragma once

#include <cstddef>

#include "platform/win32_types.h"

struct DialogTemplate;  // platform/dialog_template.h

struct ResourceEntry {
  WORD id;
  const DialogTemplate* dialog;
};

// Registers `entries` for the module that contains `anchor` (any address inside it) for the
// object's lifetime.
class ResourceTable {
 public:
  ResourceTable(const void* anchor, const ResourceEntry* entries, size_t count);
  ~ResourceTable();
  ResourceTable(const ResourceTable&) = delete;
  ResourceTable& operator=(const ResourceTable&) = delete;

 private:
  HINSTANCE module_;
};

// The instance handle (load address) of the module that contains `address`, or null.
HINSTANCE ModuleOfAddress(const void* address);

// The dialog template `id` of `module`, or null.
const DialogTemplate* FindDialogResource(HINSTANCE module, WORD id);
