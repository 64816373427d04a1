// Modules by address, as the loader knows them.
#include "platform/resources.h"

HINSTANCE ModuleOfAddress(const void* address) {
  HMODULE module = nullptr;
  if (!address ||
      !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<const char*>(address), &module)) {
    return nullptr;
  }
  return module;
}
