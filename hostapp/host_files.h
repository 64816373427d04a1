// The host's two file systems, looked up by the component as class kFileSystem: index 0
// serves archive members ("ARCHIVE|MEMBER", read with libarchive), index 1 local files.
// Both are static services; the files they create are counted and free themselves.
#pragma once

#include "host/services.h"

// Serves every path that contains '|': the member named after the first '|' of the archive
// named before it. Its files hold the member's bytes, read whole when they are opened.
class ArchiveFileSystem final : public StaticService<FileSystemService, &class_guids::kFileSystem> {
 public:
  int32_t CanonicalForm(const char* path, TextReceiver* out) override;
  int32_t Owns(const char* path) override;
  HostFile* CreateHostFile(const char* path) override;
};

// Serves every other path as a local file, opened read-only.
class LocalFileSystem final : public StaticService<FileSystemService, &class_guids::kFileSystem> {
 public:
  int32_t CanonicalForm(const char* path, TextReceiver* out) override;
  int32_t Owns(const char* path) override;
  HostFile* CreateHostFile(const char* path) override;
};
