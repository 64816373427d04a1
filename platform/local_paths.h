// Local files as the component makes and hands them on: the private folders that staged
// copies go into, the separator inside their paths, and the form of a path that AdPlug's
// narrow fopen can open. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32_types.h"

// The separator that joins a folder and a name: "/" here, "\" on Windows.
extern const char kPathSeparator[];

// Creates a private folder (only the user may enter it) inside `parent` whose name begins
// with `prefix` and ends in a unique part of at most kPrivateFolderUniqueBytes, as mkdtemp
// does, and writes its path into `path_out` (room for `capacity` bytes, the terminator
// included). Answers non-zero on success.
BOOL CreatePrivateFolder(const char* parent, const char* prefix, char* path_out, DWORD capacity);
inline constexpr size_t kPrivateFolderUniqueBytes = 8;

// Removes a folder made by CreatePrivateFolder once it is empty; answers non-zero on success.
BOOL RemovePrivateFolder(const char* path);

// `path` in the form AdPlug's narrow fopen must be given it: `path` itself where file names
// are UTF-8 (here). On Windows its conversion to the ANSI code page, made in `storage`, where
// that is exact (no character replaced or mapped to a look-alike, so that it converts back
// to the same text), else the same conversion of its short (8.3) form where the volume keeps
// one: never a substitute, which would open another file. Null when neither is exact. May
// throw std::bad_alloc.
const std::string* AdplugFileName(const std::string& path, std::string& storage);

// One name (no folder) converted exactly as AdplugFileName converts, never shortened: for
// the names the component gives its own copies. False when the code page cannot hold it.
// May throw std::bad_alloc.
bool AdplugNameExact(const std::string& name, std::string& out);

// The reverse of AdplugNameExact, for a name that AdPlug made from one it was given (a
// companion's, beside the song): `name` itself here. False when it does not convert back
// exactly. May throw std::bad_alloc.
bool Utf8FromAdplugName(const std::string& name, std::string& out);

// Whether a file may be made under this one name (UTF-8, no folder) and be only that file:
// every name here. On Windows not a device name ("CON", "aux.hsc", "COM1", ...), none of
// the characters Windows keeps out of names (':' opens a stream, '?', '*', '\', ...), and
// no trailing dot or space (Windows drops them, so the file would get another name).
bool IsPlainFileName(const char* name);
