// Local files as the component makes and hands them on: the private folders that staged
// copies go into, the separator inside their paths, and the form of a path that AdPlug's
// narrow fopen can open. Paths are UTF-8.
#pragma once

#include <string>

#include "platform/win32_types.h"

// The separator that joins a folder and a name: "/" here, "\" on Windows.
extern const char kPathSeparator[];

// Creates a private folder (only the user may enter it) inside `parent` whose name begins
// with `prefix` and ends in a unique part, as mkdtemp does, and writes its path into
// `path_out` (room for `capacity` bytes, the terminator included). Answers non-zero on
// success.
BOOL CreatePrivateFolder(const char* parent, const char* prefix, char* path_out, DWORD capacity);

// Removes a folder made by CreatePrivateFolder once it is empty; answers non-zero on success.
BOOL RemovePrivateFolder(const char* path);

// `path` as AdPlug's narrow fopen must be given it: `path` itself where file names are UTF-8
// (here), its conversion to the ANSI code page, made in `storage`, on Windows. May throw
// std::bad_alloc.
const std::string& AdplugFileName(const std::string& path, std::string& storage);

// A path that AdPlug made from one AdplugFileName gave it (a companion's, beside the song),
// in UTF-8 again: `name` itself here, its conversion from the ANSI code page, made in
// `storage`, on Windows. May throw std::bad_alloc.
const std::string& Utf8FromAdplugFileName(const std::string& name, std::string& storage);
