// Archives read with libarchive: zip, 7z, rar, tar (also compressed), cpio, ISO images, lha,
// cab, xar and ar. Member names are UTF-8 with '/' between folders and no leading "./".
#pragma once

#include <string>
#include <vector>

// Whether libarchive reads `path` as one of the archive formats above.
bool IsArchive(const std::string& path);

// The names of the archive's regular files, in the archive's order. False, with `problem`
// set, when the archive cannot be read to its end.
bool ListArchiveMembers(const std::string& archive, std::vector<std::string>* members,
                        std::string* problem);

// The bytes of member `member`. False, with `problem` set ("no member ... in the archive",
// "is a folder in the archive", "cannot be read: ..."), when there is no such regular file
// or its data cannot be read.
bool ReadArchiveMember(const std::string& archive, const std::string& member, std::string* bytes,
                       std::string* problem);
