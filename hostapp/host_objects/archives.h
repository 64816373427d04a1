// Archives as folders of songs. Each host program provides these: the Linux host reads zip,
// 7z, rar, tar (also compressed), cpio, ISO images, lha, cab, xar and ar with libarchive; the
// Windows test host serves the files of a folder as the members of an archive. Member names
// are UTF-8 with '/' between folders and no leading "./".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Whether `path` is an archive that the host opens as a folder of members.
bool IsArchive(const std::string& path);

// Empty when `archive` can be read as an archive; otherwise what stands in the way, for a
// person ("no such file", "is a folder", "cannot be read: REASON").
std::string ArchiveProblem(const std::string& archive);

// The names of the archive's regular files, in the archive's order. False, with `problem`
// set, when the archive cannot be read to its end.
bool ListArchiveMembers(const std::string& archive, std::vector<std::string>* members,
                        std::string* problem);

// The most a member may unpack to: no song comes near it, and a few megabytes of archive
// can unpack to gigabytes of zeros, which the host would hold whole (and the component once
// more while it stages them).
constexpr size_t kLargestMember = size_t{256} << 20;

inline std::string MemberTooLargeProblem() {
  return "unpacks to more than " + std::to_string(kLargestMember >> 20) +
         " MiB, more than any song holds";
}

// The bytes of member `member`. False, with `problem` set ("no member ... in the archive",
// "is a folder in the archive", "cannot be read: ...", "unpacks to more than 256 MiB ..."),
// when there is no such regular file, its data cannot be read or it is larger than
// kLargestMember.
bool ReadArchiveMember(const std::string& archive, const std::string& member, std::string* bytes,
                       std::string* problem);
