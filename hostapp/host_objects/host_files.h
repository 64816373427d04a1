// The host's two file systems, which the component looks up as class kFileSystem: index 0
// serves archive members ("ARCHIVE|MEMBER"), index 1 local files. Each host program provides
// them over its own system's calls; both are static services whose files are counted and
// free themselves.
#pragma once

#include "host/services.h"

FileSystemService& HostArchiveFiles();
FileSystemService& HostLocalFiles();
