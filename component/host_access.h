// The component's side of the host's file layer.
#pragma once

#include "host/service_ref.h"
#include "host/services.h"

// Opens `path` through the host's file systems: the first one that gives a canonical form
// sets it (else the path is used unchanged); the first one that owns that path creates the
// file, which is then opened with (canonical path, `mode`). Answers the file with one
// reference, or null; a file that does not open is released.
HostFile* OpenHostFile(const char* path, int32_t mode);
