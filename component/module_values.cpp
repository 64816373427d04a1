// Module-wide values set by the host, and the console path.
#include "component/module_values.h"

#include <cstdlib>
#include <cstring>

#include "host/class_guids.h"

namespace {

// Both are constant-initialised: valid whatever order the module's statics are built in.
HostServices* StoredServices = nullptr;
HINSTANCE StoredInstance = nullptr;

}  // namespace

void StoreHostServices(HostServices* services) { StoredServices = services; }

void StoreModuleInstance(HINSTANCE instance) { StoredInstance = instance; }

HostServices* StoredHostServices() { return StoredServices; }

HINSTANCE ModuleInstanceHandle() { return StoredInstance; }

ComponentLabelStorage::~ComponentLabelStorage() {
  std::free(text);
  text = nullptr;
}

void SetComponentLabel(const char* label) {
  // The new copy is made before the old one is freed: the host may hand back the label's
  // own text.
  char* copy = nullptr;
  if (label && *label) {
    size_t size = std::strlen(label) + 1;
    copy = static_cast<char*>(std::malloc(size));
    // Without memory the label ends unset; messages then carry the empty text.
    if (copy) std::memcpy(copy, label, size);
  }
  std::free(ComponentLabelCopy.text);
  ComponentLabelCopy.text = copy;
}

const char* ComponentLabel() { return ComponentLabelCopy.text ? ComponentLabelCopy.text : ""; }

void ConsoleMessage(int32_t level, const char* text) {
  HostServices* services = StoredServices;
  if (!services) return;
  ServiceBase* instance = services->Lookup(class_guids::kConsole, 0);
  if (!instance) return;
  static_cast<ConsoleService*>(instance)->Print(level, text ? text : "", ComponentLabel());
  instance->ReleaseReference();
}
