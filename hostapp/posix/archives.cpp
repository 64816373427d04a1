// Archives read with libarchive.
#include "hostapp/host_objects/archives.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "hostapp/host_objects/local_files.h"
#include "hostapp/posix/descriptors.h"

namespace {

using namespace std::string_view_literals;

constexpr size_t kReadBlock = 64 * 1024;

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

// The tar header test of libarchive: an end-of-archive block, or a header whose checksum
// (bytes summed unsigned or signed, the checksum field as spaces) is the octal number in it.
bool MayBeTarHeader(const unsigned char* h) {
  bool null_block = true;
  unsigned sum = 0;
  int signed_sum = 0;
  for (int i = 0; i < 512; ++i) {
    if (h[i]) null_block = false;
    unsigned char c = (i >= 148 && i < 156) ? ' ' : h[i];
    sum += c;
    signed_sum += static_cast<signed char>(c);
  }
  if (null_block) return true;
  int i = 148;
  while (i < 156 && (h[i] == ' ' || h[i] == '\t')) ++i;
  long value = 0;
  for (; i < 156 && h[i] >= '0' && h[i] <= '7'; ++i) value = value * 8 + (h[i] - '0');
  return value == static_cast<long>(sum) || value == signed_sum;
}

// A raw lzma stream, as libarchive's lzma filter bids on it: a properties byte and a
// dictionary size of 2^n or 2^n + 2^(n-1), or a whole number of MiB (XZ Utils lowers it so),
// never below the 4 KiB that encoders allow.
bool MayBeLzma(const unsigned char* p, size_t n) {
  if (n < 13 || p[0] > 224) return false;
  uint32_t size = p[1] | p[2] << 8 | p[3] << 16 | static_cast<uint32_t>(p[4]) << 24;
  if (size < 4096) return false;
  uint32_t low = size & (~size + 1);
  uint32_t rest = size - low;
  return rest == 0 || rest == low * 2 || size % (1u << 20) == 0;
}

// Whether a text line begins with "begin" (uuencoded or base64 data, which libarchive's uu
// filter looks for anywhere in its first 128 KB).
bool HasBeginLine(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n;) {
    const void* found = memmem(p + i, n - i, "begin", 5);
    if (!found) return false;
    size_t at = static_cast<size_t>(static_cast<const unsigned char*>(found) - p);
    if (at == 0 || p[at - 1] == '\n' || p[at - 1] == '\r') return true;
    i = at + 1;
  }
  return false;
}

// The signatures at offset 0 of the formats, of self-extracting archives (programs: zip,
// 7z, rar, cab and lha ones), and of the compression filters, whose contents may be any of
// the formats.
constexpr std::string_view kSignatures[] = {
    // programs
    "MZ"sv, "\177ELF"sv,
    // zip, 7z, rar and rar5, cab, xar, ar, cpio (text and binary)
    "PK"sv, "7z\274\257\047\034"sv, "Rar!\032\007"sv, "MSCF"sv, "xar!"sv, "!<arch>\n"sv, "0707"sv,
    "\161\307"sv, "\307\161"sv,
    // gzip, compress, bzip2, xz, lzip, zstd, lz4 (and its old form), lzop, lrzip, grzip, rpm
    "\037\213"sv, "\037\235"sv, "BZh"sv, "\3757zXZ"sv, "LZIP"sv, "\050\265\057\375"sv,
    "\004\042\115\030"sv, "\002\041\114\030"sv, "\211LZO"sv, "LRZI"sv, "GRZipII"sv,
    "\355\253\356\333"sv};

// A cheap look at the bytes libarchive's bidders (with every filter) look at: false only
// when none of the formats and filters opened by OpenArchive could take the file.
bool MayBeArchive(const std::string& path) {
  int fd = open(path.c_str(), kReadOpenFlags);
  if (fd < 0) return true;  // let libarchive say why
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;  // no archive is read from a pipe or device
  }
  constexpr size_t kHead = 128 * 1024;
  size_t want = std::min<size_t>(kHead, static_cast<size_t>(st.st_size));
  // One block for every call: a fresh one costs page faults each time.
  thread_local std::unique_ptr<unsigned char[]> head(new unsigned char[kHead]);
  size_t n = 0;
  while (n < want) {
    ssize_t got = pread(fd, head.get() + n, want - n, static_cast<off_t>(n));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    n += static_cast<size_t>(got);
  }
  const unsigned char* p = head.get();
  std::string_view bytes(reinterpret_cast<const char*>(p), n);
  bool maybe = false;
  for (std::string_view signature : kSignatures)
    maybe = maybe || bytes.substr(0, signature.size()) == signature;
  maybe = maybe || (n >= 7 && p[2] == '-' && p[3] == 'l' && p[6] == '-') ||  // lha: "-lh5-"
          (n >= 4 && p[1] == 0x2a && p[2] == 0x4d && p[3] == 0x18) ||        // zstd/lz4 skippable
          (n >= 512 && MayBeTarHeader(p)) || MayBeLzma(p, n) || HasBeginLine(p, n);
  if (!maybe && st.st_size >= 32774) {
    // ISO 9660: the first volume descriptor after the 32 KB system area.
    unsigned char id[5];
    maybe = pread(fd, id, 5, 32769) == 5 && memcmp(id, "CD001", 5) == 0;
  }
  if (!maybe && st.st_size >= 22) {
    // A zip read from its end: the end of central directory in the last 16 KB.
    size_t tail = static_cast<size_t>(std::min<off_t>(16 * 1024, st.st_size));
    const unsigned char* end = nullptr;
    std::unique_ptr<unsigned char[]> block;
    if (n == static_cast<size_t>(st.st_size)) {
      end = p + n - tail;
    } else {
      block.reset(new unsigned char[tail]);
      if (pread(fd, block.get(), tail, st.st_size - static_cast<off_t>(tail)) ==
          static_cast<ssize_t>(tail))
        end = block.get();
    }
    maybe = end && memmem(end, tail, "PK\x05\x06", 4) != nullptr;
  }
  close(fd);
  return maybe;
}

}  // namespace

bool IsArchive(const std::string& path) {
  // A full libarchive open tries every format and filter on a 64 KB block; most files in a
  // music folder fail the cheap look at their own bytes first.
  if (!MayBeArchive(path)) return false;
  std::string problem;
  ArchiveHandle a = OpenArchive(path, &problem);
  if (!a) return false;
  archive_entry* entry = nullptr;
  int status = archive_read_next_header(a.get(), &entry);
  return status == ARCHIVE_OK || status == ARCHIVE_WARN || status == ARCHIVE_EOF;
}

bool ListArchiveMembers(const std::string& archive_path, std::vector<std::string>* members,
                        std::string* problem) {
  ArchiveHandle a = OpenArchive(archive_path, problem);
  if (!a) return false;
  archive_entry* entry = nullptr;
  while (true) {
    int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) return true;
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
      if (!name.empty() && name.back() == '/') name.pop_back();
      if (name == member) {
        *problem = "is a folder in the archive";
        return false;
      }
      continue;
    }
    if (name != member) continue;
    if (archive_entry_filetype(entry) != AE_IFREG) {
      *problem = "is not a regular file in the archive";
      return false;
    }
    bytes->clear();
    // The size the archive states is a first answer; the data read is the one that counts.
    bool too_large = archive_entry_size_is_set(entry) &&
                     static_cast<uint64_t>(archive_entry_size(entry)) > kLargestMember;
    char block[kReadBlock];
    while (!too_large) {
      la_ssize_t n = archive_read_data(a.get(), block, sizeof block);
      if (n == 0) return true;
      if (n < 0) {
        *problem = "cannot be read: " + ErrorText(a.get());
        return false;
      }
      too_large = bytes->size() + static_cast<size_t>(n) > kLargestMember;
      if (!too_large) bytes->append(block, static_cast<size_t>(n));
    }
    bytes->clear();
    *problem = MemberTooLargeProblem();
    return false;
  }
}

std::string ArchiveProblem(const std::string& archive) { return LocalFileProblem(archive); }
