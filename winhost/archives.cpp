// The Windows test host's archives: a folder stands in for an archive, its files for the
// members (see host_files.cpp). A folder is listed as a folder, never opened as an archive.
#include "hostapp/host_objects/archives.h"

#include <windows.h>

#include "winhost/wide_text.h"

bool IsArchive(const std::string&) { return false; }

bool ListArchiveMembers(const std::string& archive, std::vector<std::string>*,
                        std::string* problem) {
  *problem = archive + " is not an archive this host reads";
  return false;
}

bool ReadArchiveMember(const std::string& archive, const std::string& member, std::string* bytes,
                       std::string* problem) {
  // Nothing in *bytes changes until the file is open, so a missing member leaves the caller's old
  // content there.
  std::string local = archive + "\\" + member;
  // The whole joined path is converted, not just the member: "C:/mods" with "a/b.mod" becomes
  // "C:\mods\a\b.mod".
  for (char& c : local)
    if (c == '/') c = '\\';
  HANDLE file = CreateFileW(WideFromUtf8(local).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *problem = "no member " + member + " in the archive";
    return false;
  }
  bytes->clear();
  char block[65536];
  DWORD got = 0;
  bool too_large = false;
  while (!too_large && ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) {
    // The size is tested before the block is added, so *bytes stays within kLargestMember; a
    // member of exactly that size is still accepted.
    too_large = bytes->size() + got > kLargestMember;
    if (!too_large) bytes->append(block, got);
  }
  CloseHandle(file);
  if (!too_large) return true;
  // The part already read is dropped, so a refused member never looks like a short one.
  bytes->clear();
  *problem = MemberTooLargeProblem();
  return false;
}

// An empty result means the folder exists; otherwise the text is the problem.
std::string ArchiveProblem(const std::string& archive) {
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(archive).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "no such file";
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? std::string() : "is not a folder";
}
