// Copies of archive members (and their companions) as local files for AdPlug.
#include "decoder/staging.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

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

// The copy must land inside its private folder under the name it is given.
bool IsStageableName(const char* name) {
  if (name[0] == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strchr(name, '/') == nullptr;
}

enum class NameCheck { kFit, kUnstageable, kUnsafe, kNotInCodePage };

// Whether a copy may be staged under `name`: a name of one file inside the private folder,
// both as the component creates it and as AdPlug is given it.
NameCheck CheckStagedName(const char* name) {
  if (!IsStageableName(name)) return NameCheck::kUnstageable;
  if (!IsPlainFileName(name)) return NameCheck::kUnsafe;
  std::string converted;
  if (!AdplugNameExact(name, converted)) return NameCheck::kNotInCodePage;
  // A separator in the converted bytes (a trail byte of a double-byte code page) would end
  // the name early for AdPlug, whose loaders split their paths byte by byte.
  if (!IsStageableName(converted.c_str()) || std::strchr(converted.c_str(), kPathSeparator[0])) {
    return NameCheck::kUnsafe;
  }
  return NameCheck::kFit;
}

// The name a member's copy is staged under: its own where it may be, otherwise the generated
// stem with the member's extension, as AdPlug finds formats and companions by extension.
// Reports why a member cannot be staged at all.
bool ChooseStagedName(const char* member, std::string& staged) {
  NameCheck check = CheckStagedName(member);
  if (check == NameCheck::kFit) {
    staged = member;
    return true;
  }
  if (check == NameCheck::kNotInCodePage) {
    staged = kGeneratedStem;
    const char* dot = std::strrchr(member + 1, '.');  // a leading dot starts no extension
    if (dot) staged += dot;
    check = CheckStagedName(staged.c_str());
    if (check == NameCheck::kFit) return true;
  }
  if (check == NameCheck::kUnsafe) ConsoleMessage(kMessageLevel, kUnsafeMemberNameMessage);
  if (check == NameCheck::kNotInCodePage) ConsoleMessage(kMessageLevel, kCodePageMessage);
  return false;
}

// The stem of a name without folders: all before its last dot, unless that is the first.
std::string StemOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Makes the owner's private folder on its first copy, and its form for AdPlug.
bool EnsureStagingFolder(StagedCopies& copies) {
  if (!copies.StagingFolder.Empty()) return true;
  TextBuffer temporary;
  uGetTempPath(&temporary);
  // Room for the temporary folder, a separator, the prefix, the unique part and the zero.
  std::string folder(
      temporary.Length() + sizeof kStagingFolderPrefix + kPrivateFolderUniqueBytes + 1, '\0');
  if (!CreatePrivateFolder(temporary.Get(), kStagingFolderPrefix, &folder[0],
                           static_cast<DWORD>(folder.size()))) {
    return false;
  }
  folder.resize(std::strlen(folder.c_str()));
  bool reachable = false;
  try {
    std::string storage;
    const std::string* adplug_folder = AdplugFileName(folder, storage);
    reachable = adplug_folder != nullptr;
    if (reachable) {
      copies.AdplugStagingFolder = *adplug_folder;
      copies.StagingFolder.Set(folder.c_str());
    }
  } catch (...) {
    // No memory to record it: a folder nobody knows of would be left behind.
    RemovePrivateFolder(folder.c_str());
    throw;
  }
  if (!reachable) {
    // AdPlug could open no copy inside it.
    RemovePrivateFolder(folder.c_str());
    ConsoleMessage(kMessageLevel, kCodePageMessage);
  }
  return reachable;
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
  AdplugStagingFolder.clear();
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
               StagedCopies& copies, const char* staged_name) {
  if (!folder || !name || !IsStageableName(name)) return false;
  if (!staged_name) staged_name = name;
  if (CheckStagedName(staged_name) != NameCheck::kFit) return false;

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
  target.Append(staged_name);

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

bool ResolveTrackFile(const char* path, StagedCopies& copies, TextBuffer& local_path,
                      bool with_companion) {
  if (!path) return false;
  LocationSplit split = SplitLocationPath(path);
  if (!split.is_archive_member) {
    local_path.Set(path + split.prefix_length);
    return true;
  }

  const char* name = path + split.name_offset;
  std::string staged_name;
  if (!ChooseStagedName(name, staged_name)) return false;
  if (!StageFile(path, split.name_offset, name, copies.StagedTrackPath, copies,
                 staged_name.c_str())) {
    return false;
  }

  // The companion goes under the name the loader derives from the copy's; its outcome is
  // AdPlug's loader's to judge.
  const CompanionName companion = FixedCompanionOf(staged_name.c_str());
  if (with_companion && companion.text[0] != '\0') {
    const std::string member = MemberNameOf(companion.text, path, copies);
    StageFile(path, split.name_offset, member.c_str(), copies.StagedCompanionPath, copies,
              companion.text);
  }
  local_path.Set(copies.StagedTrackPath.Get());
  return true;
}

const std::string* AdplugPathOf(const TextBuffer& local_path, const StagedCopies& copies,
                                std::string& storage) {
  const std::string& local = local_path.Str();
  const std::string& folder = copies.StagingFolder.Str();
  const std::string* given = nullptr;
  if (!folder.empty() && local == copies.StagedTrackPath.Str() &&
      local.size() > folder.size() + 1) {
    // Not the copy's whole path shortened: the loaders derive their companions' names from
    // the copy's own name, which always converts exactly.
    std::string name;
    if (AdplugNameExact(local.substr(folder.size() + 1), name)) {
      storage = copies.AdplugStagingFolder + kPathSeparator + name;
      given = &storage;
    }
  } else {
    given = AdplugFileName(local, storage);
  }
  if (!given) ConsoleMessage(kMessageLevel, kCodePageMessage);
  return given;
}

std::string MemberNameOf(const std::string& asked, const char* host_path,
                         const StagedCopies& copies) {
  const std::string& track = copies.StagedTrackPath.Str();
  const std::string& folder = copies.StagingFolder.Str();
  if (!host_path || asked.empty() || folder.empty() || track.size() <= folder.size() + 1) {
    return asked;
  }
  const std::string staged = track.substr(folder.size() + 1);
  const std::string member = host_path + SplitLocationPath(host_path).name_offset;
  if (staged == member) return asked;
  if (asked == FixedCompanionOf(staged.c_str()).text) return FixedCompanionOf(host_path).text;
  const std::string stem = StemOf(staged);
  if (asked.size() > stem.size() && asked.compare(0, stem.size(), stem) == 0 &&
      asked[stem.size()] == '.') {
    return StemOf(member) + asked.substr(stem.size());
  }
  return asked;
}
