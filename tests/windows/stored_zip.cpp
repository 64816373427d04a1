// The zip layout as far as stored members need it: the end record gives the central
// directory, whose entries give each member's name, method, size and local header; the data
// follows the local header's name and extra field.
#include "stored_zip.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "winhost/wide_text.h"

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kCentralEntrySignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
// These are the sizes of the fixed parts only; names, extra fields and comments of varying length
// follow them.
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint16_t kStored = 0;

// Reads a little-endian number of up to 4 bytes, from its last byte down: 50 4B 05 06 gives
// 0x06054b50. The cast to uint8_t stops bytes from 0x80 up being sign-extended. Indexing is
// unchecked, so callers test the range first.
uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // Files of 64 MiB (1 << 26) or more are refused, so the size fits the DWORD of a single
  // ReadFile.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (1 << 26);
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file succeeds without a read; a read that returns fewer bytes than the size counts
    // as a failure.
    ok = bytes->empty() ||
         (ReadFile(file, &(*bytes)[0], static_cast<DWORD>(bytes->size()), &got, nullptr) &&
          got == bytes->size());
  }
  CloseHandle(file);
  return ok;
}

// A member's bytes, read once when the component opens it.
class MemberFile final : public HostFile {
 public:
  // The opened list is borrowed, so its owner must outlive this object. The count starts at 1, the
  // reference the creator receives.
  MemberFile(std::string archive, std::string member, std::vector<std::string>* opened)
      : archive_(std::move(archive)), member_(std::move(member)), opened_(opened) {}
  int32_t ReleaseReference() override {
    // The count is kept in a local because the object, references_ included, is gone after delete.
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0) delete this;
    return count;
  }
  int32_t AddReference() override { return InterlockedIncrement(&references_); }
  ServiceBase* QueryService(const GUID*) override { return nullptr; }
  bool Open(const char*, int32_t mode) override {
    // The name is recorded before anything is checked, so failed opens appear in the list too.
    opened_->push_back(member_);
    return mode == 1 && ReadStoredMember(archive_, member_, &bytes_);
  }
  uint64_t Size() override { return bytes_.size(); }
  uint32_t Read(void* buffer, uint32_t count) override {
    // Near the end the count is cut to what is left: at 8 of 10 bytes, a request for 4 gives 2,
    // and the next gives 0.
    const size_t n = std::min<size_t>(count, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<uint32_t>(n);
  }

 private:
  std::string archive_, member_;
  std::vector<std::string>* opened_;
  std::string bytes_;
  size_t at_ = 0;
  volatile LONG references_ = 1;
};

}  // namespace

bool ReadStoredMember(const std::string& archive, const std::string& member, std::string* out) {
  std::string zip;
  if (!ReadWholeFile(archive, &zip) || zip.size() < kEndRecordSize) return false;
  // A comment of any length may follow the end record, so the search starts at the last place it
  // fits and steps back: with a 5-byte comment, the sixth comparison finds it.
  size_t end = zip.size() - kEndRecordSize;  // the end record, found from the back
  while (Le(zip, end, 4) != kEndRecordSignature) {
    if (end == 0) return false;
    --end;
  }
  const size_t entries = Le(zip, end + 10, 2);
  size_t at = Le(zip, end + 16, 4);
  for (size_t i = 0; i < entries; ++i) {
    if (at + kCentralEntrySize > zip.size() || Le(zip, at, 4) != kCentralEntrySignature) break;
    const uint32_t method = Le(zip, at + 10, 2);
    const uint32_t packed = Le(zip, at + 20, 4);
    const uint32_t size = Le(zip, at + 24, 4);
    const size_t name_length = Le(zip, at + 28, 2);
    // Name, extra field and comment follow each entry's fixed part. With lengths 9, 24 and 0, the
    // next entry starts 46 + 33 = 79 bytes on.
    const size_t skipped = name_length + Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
    const size_t local = Le(zip, at + 42, 4);
    if (at + kCentralEntrySize + name_length > zip.size()) break;
    const std::string name = zip.substr(at + kCentralEntrySize, name_length);
    // Moved on before the comparison, so that continue lands on the next entry.
    at += kCentralEntrySize + skipped;
    if (name != member) continue;
    if (method != kStored || packed != size || local + kLocalHeaderSize > zip.size() ||
        Le(zip, local, 4) != kLocalHeaderSignature) {
      return false;
    }
    // The local header has its own name and extra lengths, and its extra field may differ from the
    // central one, so the data's start is reckoned from these: 30 + 9 + 28 puts it 67 bytes after
    // local.
    const size_t data = local + kLocalHeaderSize + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
    if (data + size > zip.size()) return false;
    *out = zip.substr(data, size);
    return true;
  }
  return false;
}

int32_t StoredZipFiles::Owns(const char* path) {
  if (!path) return 0;
  const std::string text = path;
  const size_t bar = text.find('|');
  // For "set.zip|d00/x.d00" the bar is at 7 and the four characters from 3 are ".zip". Requiring
  // bar >= 4 keeps bar - 4 from wrapping.
  return bar != std::string::npos && bar >= 4 &&
         _stricmp(text.substr(bar - 4, 4).c_str(), ".zip") == 0;
}

HostFile* StoredZipFiles::CreateHostFile(const char* path) {
  // Owns also turns away null and guarantees a bar, which the split below relies on. Whether the
  // archive exists is found out only in Open.
  if (!Owns(path)) return nullptr;
  const std::string text = path;
  const size_t bar = text.find('|');
  return new (std::nothrow) MemberFile(text.substr(0, bar), text.substr(bar + 1), &opened);
}
