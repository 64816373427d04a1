// How a file handle carries its POSIX descriptor. Internal to the platform library.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

namespace platform_detail {

// The handle is the descriptor plus one, so that descriptor 0 is not the null handle and no
// descriptor (they are small and non-negative) gives INVALID_HANDLE_VALUE.
inline HANDLE HandleFromDescriptor(int descriptor) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor) + 1);
}

// The descriptor of `handle`, or -1 for the null handle, INVALID_HANDLE_VALUE and anything
// that cannot have come from HandleFromDescriptor.
inline int DescriptorFromHandle(HANDLE handle) {
  const intptr_t value = reinterpret_cast<intptr_t>(handle);
  if (value <= 0 || value - 1 > INT32_MAX) return -1;
  return static_cast<int>(value - 1);
}

}  // namespace platform_detail
