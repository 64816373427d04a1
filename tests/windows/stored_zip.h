// The Windows tests' archive file system: members of zips that store their files unpacked
// (`zip -0`), as "ARCHIVE.zip|MEMBER" with MEMBER's folders separated by '/'. The Windows host
// has no archive library; the Linux host reads archives with libarchive.
#pragma once

#include <string>
#include <vector>

#include "host/services.h"

class StoredZipFiles final : public StaticService<FileSystemService, &class_guids::kFileSystem> {
 public:
  int32_t CanonicalForm(const char*, TextReceiver*) override { return 0; }
  // Paths whose part before the first '|' ends in ".zip", in any case.
  int32_t Owns(const char* path) override;
  // A file that opens when the archive holds MEMBER, stored; it reads the member's bytes.
  HostFile* CreateHostFile(const char* path) override;

  // The members opened, in order (what the component asked the archive for).
  std::vector<std::string> opened;
};

// The bytes of `member` of the stored zip `archive` (a UTF-8 Windows path) into `bytes`; false
// when the archive cannot be read, has no such member, or packs it.
bool ReadStoredMember(const std::string& archive, const std::string& member, std::string* bytes);
