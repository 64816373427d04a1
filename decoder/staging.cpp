// Copies of archive members (and their companions) as local files for AdPlug.
#include "decoder/staging.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "component/host_access.h"
#include "component/module_values.h"
#include "decoder/extension_claims.h"
#include "host/utf8api.h"
#include "platform/files.h"
#include "platform/local_paths.h"
#include "platform/text_compare.h"

namespace {

constexpr char kStagingFolderPrefix[] = "opalsong-";
constexpr char kKsmCompanion[] = "insts.dat";
constexpr char kSciCompanionSuffix[] = "patch.003";
constexpr size_t kSciNameBytes = 3;  // of the track's name, before the suffix
static_assert(kSciNameBytes + sizeof kSciCompanionSuffix <= sizeof(CompanionName::text) &&
                  sizeof kKsmCompanion <= sizeof(CompanionName::text),
              "companion names fit");

// The copy must land inside its private folder under the member's own name.
bool IsStageableName(const char* name) {
  if (name[0] == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strchr(name, '/') == nullptr;
}

// Makes the owner's private folder on its first copy.
bool EnsureStagingFolder(StagedCopies& copies) {
  if (!copies.StagingFolder.Empty()) return true;
  TextBuffer temporary;
  uGetTempPath(&temporary);
  char folder[PATH_MAX];
  if (!CreatePrivateFolder(temporary.Get(), kStagingFolderPrefix, folder, sizeof folder)) {
    return false;
  }
  try {
    copies.StagingFolder.Set(folder);
  } catch (...) {
    // No memory to record it: a folder nobody knows of would be left behind.
    RemoveDirectoryA(folder);
    throw;
  }
  return true;
}

}  // namespace

LocationSplit SplitLocationPath(const char* path) {
  LocationSplit split{false, 0, 0};
  if (!path) return split;
  for (uint32_t i = 0; path[i] != '\0'; ++i) {
    switch (path[i]) {
      case '\\':
        split.name_offset = i + 1;
        break;
      case '|':
        split.is_archive_member = true;
        split.name_offset = i + 1;
        break;
      case '/':
        if (path[i + 1] == '/') {
          split.prefix_length = i + 2;
        } else if (split.prefix_length != i + 1) {
          split.name_offset = i + 1;
        }
        break;
      default:
        break;
    }
  }
  return split;
}

void StagedCopies::Delete() {
  if (!StagedTrackPath.Empty()) uDeleteFile(StagedTrackPath.Get());
  if (!StagedCompanionPath.Empty()) uDeleteFile(StagedCompanionPath.Get());
  for (const TextBuffer& path : LoaderCompanionPaths) {
    if (!path.Empty()) uDeleteFile(path.Get());
  }
  if (!StagingFolder.Empty()) RemovePrivateFolder(StagingFolder.Get());
  StagedTrackPath.Set("");
  StagedCompanionPath.Set("");
  LoaderCompanionPaths.clear();
  StagingFolder.Set("");
}

CompanionName FixedCompanionOf(const char* path) {
  CompanionName companion{};
  if (!path) return companion;
  const PathExtension extension = ExtensionOfPath(path);
  if (lstrcmpiA(extension.text, "sci") == 0) {
    const char* name = path + SplitLocationPath(path).name_offset;
    const size_t kept = strnlen(name, kSciNameBytes);
    std::memcpy(companion.text, name, kept);
    std::memcpy(companion.text + kept, kSciCompanionSuffix, sizeof kSciCompanionSuffix);
  } else if (lstrcmpiA(extension.text, "ksm") == 0) {
    std::memcpy(companion.text, kKsmCompanion, sizeof kKsmCompanion);
  }
  return companion;
}

bool StageFile(const char* folder, uint32_t folder_length, const char* name, TextBuffer& target,
               StagedCopies& copies) {
  if (!folder || !name || !IsStageableName(name)) return false;

  TextBuffer source;
  source.Set(folder, folder_length > INT32_MAX ? -1 : static_cast<int32_t>(folder_length));
  source.Append(name);
  // The source stays open until the copy has been written, and is released on every way out.
  ServiceRef<HostFile> file(OpenHostFile(source.Get(), 1));
  if (!file) return false;

  // Taking the low 32 bits of a larger size would silently stage a cut-off copy.
  uint64_t reported_size = file->Size();
  if (reported_size > UINT32_MAX) return false;
  uint32_t size = static_cast<uint32_t>(reported_size);
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (!buffer) return false;
  uint32_t delivered = file->Read(buffer.get(), size);
  if (delivered == 0 || delivered > size) return false;

  if (!EnsureStagingFolder(copies)) {
    target.Set("");
    return false;
  }
  target.Set(copies.StagingFolder.Get());
  target.Append(kPathSeparator);
  target.Append(name);

  HANDLE handle =
      uCreateFile(target.Get(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    target.Set("");
    return false;
  }
  // Only the delivered bytes: a host that reported more than it had would otherwise have
  // the unread rest of the buffer written into the copy.
  DWORD written = 0;
  if (!WriteFile(handle, buffer.get(), delivered, &written, nullptr)) {
    // The path stays recorded, so the owner deletes the partial copy.
    ConsoleMessage(kMessageLevel, kWriteFileErrorMessage);
    CloseHandle(handle);
    return false;
  }
  CloseHandle(handle);
  return true;
}

bool ResolveTrackFile(const char* path, StagedCopies& copies, TextBuffer& local_path) {
  if (!path) return false;
  LocationSplit split = SplitLocationPath(path);
  if (!split.is_archive_member) {
    local_path.Set(path + split.prefix_length);
    return true;
  }

  const char* name = path + split.name_offset;
  if (!StageFile(path, split.name_offset, name, copies.StagedTrackPath, copies)) return false;

  // The companion's outcome is AdPlug's loader's to judge.
  const CompanionName companion = FixedCompanionOf(path);
  if (companion.text[0] != '\0') {
    StageFile(path, split.name_offset, companion.text, copies.StagedCompanionPath, copies);
  }
  local_path.Set(copies.StagedTrackPath.Get());
  return true;
}
