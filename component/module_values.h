// Values that belong to the loaded module as a whole, set by the host through the export and
// the component interface, read without a lock.
#pragma once

#include <atomic>

#include "host/services.h"

// Stored by the export on every call; the services object is never released.
void StoreHostServices(HostServices* services);
void StoreModuleInstance(HINSTANCE instance);

// The stored host services, or null before the export has run.
HostServices* StoredHostServices();
// The stored module instance handle, or null before the export has run.
HINSTANCE ModuleInstanceHandle();

// Owns the private copies of the component label. The host may set its texts while a
// message or the version record is using the label on another thread, so a copy is never
// changed or freed while the module is loaded: each new label is published by swapping one
// pointer, and every copy stays on a list (a text set again reuses its copy) until unload.
// Constant-initialised, so it is usable before any static of the module is constructed; its
// one instance is the first object of the module's start-up unit, so it is destroyed, and
// the copies freed, last.
class ComponentLabelStorage {
 public:
  constexpr ComponentLabelStorage() = default;
  ~ComponentLabelStorage();
  ComponentLabelStorage(const ComponentLabelStorage&) = delete;
  ComponentLabelStorage& operator=(const ComponentLabelStorage&) = delete;

  struct Copy {
    Copy* next;
    const char* text;  // zero-terminated, in the same allocation right behind the record
  };
  std::atomic<const char*> current{nullptr};  // null while the label is unset
  std::atomic<Copy*> copies{nullptr};         // every copy made, newest first
};
extern ComponentLabelStorage ComponentLabelCopy;

// Replaces the component label with a private copy of `label`; an empty or null text
// leaves it unset. Safe beside readers on other threads; takes no lock.
void SetComponentLabel(const char* label);
// The label, or the empty text while it is unset. The text stays valid until unload.
const char* ComponentLabel();

// The messages the component ever shows, all at level 3. The last two come only where names
// are converted for AdPlug (Windows): a path that AdPlug cannot be given exactly, and an
// archive member whose name Windows would read as something else.
inline constexpr const char kMultipleInstancesMessage[] =
    "AdPlug's opl emulator does not support multiple instances.";
inline constexpr const char kWriteFileErrorMessage[] = "write file error.";
inline constexpr const char kNotStartedMessage[] = "get_samples_pcm :  adplug is not started.";
inline constexpr const char kCodePageMessage[] =
    "the file name cannot be given to AdPlug in this system's code page";
inline constexpr const char kUnsafeMemberNameMessage[] =
    "the archive member's name cannot be a file name on Windows";
inline constexpr int32_t kMessageLevel = 3;

// Sends one message to the host console with the component label as source. The console is
// looked up for each message and released after it; without one the message is dropped.
void ConsoleMessage(int32_t level, const char* text);
