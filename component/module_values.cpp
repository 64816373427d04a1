// Module-wide values set by the host, and the console path.
#include "component/module_values.h"

#include <atomic>
#include <cstring>
#include <new>

#include "host/class_guids.h"
#include "host/service_ref.h"

namespace {

// Both are constant-initialised: valid whatever order the module's statics are built in.
// The export may store them again while other threads read them.
std::atomic<HostServices*> StoredServices{nullptr};
std::atomic<HINSTANCE> StoredInstance{nullptr};

}  // namespace

void StoreHostServices(HostServices* services) {
  StoredServices.store(services, std::memory_order_release);
}

void StoreModuleInstance(HINSTANCE instance) {
  StoredInstance.store(instance, std::memory_order_release);
}

HostServices* StoredHostServices() { return StoredServices.load(std::memory_order_acquire); }

HINSTANCE ModuleInstanceHandle() { return StoredInstance.load(std::memory_order_acquire); }

ComponentLabelStorage::~ComponentLabelStorage() {
  current.store(nullptr);
  for (Copy* copy = copies.exchange(nullptr); copy;) {
    Copy* next = copy->next;
    ::operator delete(copy);
    copy = next;
  }
}

namespace {

// The kept copy of `label`, made and listed when there is none yet; null without memory.
const char* KeptLabelCopy(const char* label) {
  ComponentLabelStorage& storage = ComponentLabelCopy;
  for (ComponentLabelStorage::Copy* copy = storage.copies.load(std::memory_order_acquire); copy;
       copy = copy->next) {
    if (std::strcmp(copy->text, label) == 0) return copy->text;
  }
  const size_t size = std::strlen(label) + 1;
  auto* copy = static_cast<ComponentLabelStorage::Copy*>(
      ::operator new(sizeof(ComponentLabelStorage::Copy) + size, std::nothrow));
  if (!copy) return nullptr;
  char* text = reinterpret_cast<char*>(copy + 1);
  std::memcpy(text, label, size);
  copy->text = text;
  // Two setters at once may both add the same text; both copies are kept and freed at unload.
  copy->next = storage.copies.load(std::memory_order_relaxed);
  while (!storage.copies.compare_exchange_weak(copy->next, copy, std::memory_order_release,
                                               std::memory_order_relaxed)) {
  }
  return copy->text;
}

}  // namespace

void SetComponentLabel(const char* label) {
  // Without memory the label ends unset; messages then carry the empty text.
  const char* copy = label && *label ? KeptLabelCopy(label) : nullptr;
  ComponentLabelCopy.current.store(copy, std::memory_order_release);
}

const char* ComponentLabel() {
  const char* label = ComponentLabelCopy.current.load(std::memory_order_acquire);
  return label ? label : "";
}

void ConsoleMessage(int32_t level, const char* text) {
  HostServices* services = StoredHostServices();
  if (!services) return;
  ServiceRef<ConsoleService> console(
      static_cast<ConsoleService*>(services->Lookup(class_guids::kConsole, 0)));
  if (console) console->Print(level, text ? text : "", ComponentLabel());
}
