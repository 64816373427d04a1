/*
 * Recognizes archives, lists their regular files and reads single members through libarchive. No
 * reader is kept between calls: each one opens the archive again and walks its headers from the
 * start. Listing and reading pass entry names through the same normalization, so a listed name can
 * be given back to fetch that member. Both answer false on failure and leave a phrase in
 * `problem`.
 */
#include "hostapp/archive_files.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

constexpr size_t kReadBlock = 64 * 1024;

// archive_read_free also closes the file, so every early return releases the reader and its
// handle.
struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveFree>;

// A reader for the archive formats we open as folders, with every compression filter; the
// formats that match any text (mtree), an empty file, or raw data are left out on purpose.
ArchiveHandle OpenArchive(const std::string& path, std::string* problem) {
  ArchiveHandle a(archive_read_new());
  if (!a) {
    *problem = "cannot be read: out of memory";
    return nullptr;
  }
  archive_read_support_filter_all(a.get());
  archive_read_support_format_zip(a.get());
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_format_cpio(a.get());
  archive_read_support_format_iso9660(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_support_format_cab(a.get());
  archive_read_support_format_xar(a.get());
  archive_read_support_format_ar(a.get());
  if (archive_read_open_filename(a.get(), path.c_str(), kReadBlock) != ARCHIVE_OK) {
    *problem = std::string("not an archive that can be read (") + archive_error_string(a.get()) +
               ")";
    return nullptr;
  }
  return a;
}

// The UTF-8 name is preferred, with the raw one as fallback; an entry with neither gives an empty
// text. Backslashes are turned first, so that a leading `.\` is stripped too: `.\songs\a.mod`
// becomes `./songs/a.mod`, then `songs/a.mod`.
std::string EntryName(archive_entry* entry) {
  const char* name = archive_entry_pathname_utf8(entry);
  if (!name) name = archive_entry_pathname(entry);
  std::string text = name ? name : "";
  for (char& c : text)
    if (c == '\\') c = '/';
  while (text.compare(0, 2, "./") == 0) text.erase(0, 2);
  while (!text.empty() && text[0] == '/') text.erase(0, 1);
  return text;
}

std::string ErrorText(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "damaged archive";
}

}  // namespace

// Opening alone doesn't settle the format, so the first header is read as well. ARCHIVE_EOF counts
// as success: an archive without entries is still an archive.
bool IsArchive(const std::string& path) {
  std::string problem;
  ArchiveHandle a = OpenArchive(path, &problem);
  if (!a) return false;
  archive_entry* entry = nullptr;
  int status = archive_read_next_header(a.get(), &entry);
  return status == ARCHIVE_OK || status == ARCHIVE_WARN || status == ARCHIVE_EOF;
}

// Names are appended to `members` without clearing it, and those found before a damaged header
// stay there when the answer is false.
bool ListArchiveMembers(const std::string& archive_path, std::vector<std::string>* members,
                        std::string* problem) {
  ArchiveHandle a = OpenArchive(archive_path, problem);
  if (!a) return false;
  archive_entry* entry = nullptr;
  while (true) {
    int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) return true;
    // ARCHIVE_WARN still delivers a usable entry; only codes below it, which are worse, end the
    // walk.
    if (status < ARCHIVE_WARN) {
      *problem = "cannot be read: " + ErrorText(a.get());
      return false;
    }
    if (archive_entry_filetype(entry) == AE_IFREG) members->push_back(EntryName(entry));
  }
}

bool ReadArchiveMember(const std::string& archive_path, const std::string& member,
                       std::string* bytes, std::string* problem) {
  ArchiveHandle a = OpenArchive(archive_path, problem);
  if (!a) return false;
  archive_entry* entry = nullptr;
  while (true) {
    int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) {
      *problem = "no member " + member + " in the archive";
      return false;
    }
    if (status < ARCHIVE_WARN) {
      *problem = "cannot be read: " + ErrorText(a.get());
      return false;
    }
    std::string name = EntryName(entry);
    if (archive_entry_filetype(entry) == AE_IFDIR) {
      // Folder entries may end in a slash, which `member` need not have: `songs/` matches `songs`.
      if (!name.empty() && name.back() == '/') name.pop_back();
      if (name == member) {
        *problem = "is a folder in the archive";
        return false;
      }
      continue;
    }
    // The first entry with the name decides; later duplicates are never reached.
    if (name != member) continue;
    if (archive_entry_filetype(entry) != AE_IFREG) {
      *problem = "is not a regular file in the archive";
      return false;
    }
    bytes->clear();
    char block[kReadBlock];
    while (true) {
      la_ssize_t n = archive_read_data(a.get(), block, sizeof block);
      if (n == 0) return true;
      // Blocks already appended stay in `bytes` when a later one fails, so its content counts only
      // after true.
      if (n < 0) {
        *problem = "cannot be read: " + ErrorText(a.get());
        return false;
      }
      bytes->append(block, static_cast<size_t>(n));
    }
  }
}
