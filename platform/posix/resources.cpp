// The process-wide registry of module resources, keyed by module instance handle.
#include "platform/resources.h"

#include <dlfcn.h>

#include <mutex>
#include <new>
#include <vector>

namespace {

struct RegisteredTable {
  const ResourceTable* owner;
  HINSTANCE module;
  const ResourceEntry* entries;
  size_t count;
};

struct Registry {
  std::mutex lock;
  std::vector<RegisteredTable> tables;
};

// Never destroyed: modules unregister from their own static destructors, which may run after
// this library's would.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

// Registers the table under the module that holds `anchor`.
ResourceTable::ResourceTable(const void* anchor, const ResourceEntry* entries, size_t count)
    : module_(ModuleOfAddress(anchor)) {
  if (!module_ || !entries) return;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  try {
    registry.tables.push_back({this, module_, entries, count});
  } catch (const std::bad_alloc&) {
    module_ = nullptr;  // no memory at load: the module has no resources
  }
}

// Takes the module's table out of the registry.
ResourceTable::~ResourceTable() {
  if (!module_) return;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  for (auto it = registry.tables.begin(); it != registry.tables.end(); ++it) {
    if (it->owner == this) {
      registry.tables.erase(it);
      return;
    }
  }
}

// The load address of the shared object (or executable) that maps `address`.
HINSTANCE ModuleOfAddress(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

// Looks `id` up in the tables that `module` registered.
const DialogTemplate* FindDialogResource(HINSTANCE module, WORD id) {
  if (!module) return nullptr;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  for (const RegisteredTable& table : registry.tables) {
    if (table.module != module) continue;
    for (size_t i = 0; i < table.count; ++i) {
      if (table.entries[i].id == id) return table.entries[i].dialog;
    }
  }
  return nullptr;
}
