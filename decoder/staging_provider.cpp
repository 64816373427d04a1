// Staging companions of an archived song when AdPlug's loader asks for them.
#include "decoder/staging_provider.h"

#include <algorithm>

#include "platform/local_paths.h"

namespace {

// The name of `copy` inside its private folder, converted as AdPlug is given it; empty when
// there is no copy.
std::string AdplugNameOfCopy(const TextBuffer& copy, const StagedCopies& copies) {
  const size_t folder = copies.StagingFolder.Length();
  std::string name;
  if (folder == 0 || copy.Length() <= folder + 1) return name;
  AdplugNameExact(copy.Str().substr(folder + 1), name);
  return name;
}

}  // namespace

StagingFileProvider::StagingFileProvider(const char* host_path, StagedCopies& copies,
                                         bool companion_staged)
    : host_path_(host_path),
      folder_length_(SplitLocationPath(host_path).name_offset),
      copies_(copies),
      track_name_(AdplugNameOfCopy(copies.StagedTrackPath, copies)) {
  const CompanionName companion = FixedCompanionOf(copies.StagedTrackPath.Get());
  if (companion_staged && companion.text[0] != '\0') {
    AdplugNameExact(companion.text, companion_name_);
  }
}

binistream* StagingFileProvider::open(std::string filename) const {
  try {
    // AdPlug asks in the form it was given the private folder in.
    const std::string& folder = copies_.AdplugStagingFolder;
    const bool sibling = !folder.empty() && filename.size() > folder.size() + 1 &&
                         filename.compare(0, folder.size(), folder) == 0 &&
                         filename[folder.size()] == kPathSeparator[0] &&
                         filename.find_first_of("/\\", folder.size() + 1) == std::string::npos;
    const char* asked_name = sibling ? filename.c_str() + folder.size() + 1 : "";
    if (sibling && track_name_ != asked_name && companion_name_ != asked_name) {
      // A name that does not convert back exactly stands for no member: it is missing.
      std::string name;
      if (!Utf8FromAdplugName(asked_name, name)) return nullptr;
      auto asked = std::find_if(asked_.begin(), asked_.end(),
                                [&](const Asked& entry) { return entry.name == name; });
      if (asked == asked_.end()) {
        asked_.reserve(asked_.size() + 1);
        // The copy is staged straight into its owner's list, so that a copy once created is
        // deleted with the song, whole or not, whatever fails after it.
        TextBuffer& copy = copies_.LoaderCompanionPaths.emplace_back();
        const std::string member = MemberNameOf(name, host_path_, copies_);
        const bool whole =
            StageFile(host_path_, folder_length_, member.c_str(), copy, copies_, name.c_str());
        if (copy.Empty()) copies_.LoaderCompanionPaths.pop_back();
        asked = asked_.insert(asked_.end(), Asked{name, whole});
      }
      // A cut-off bank would be read as a damaged one: the loader is told it is missing.
      if (!asked->whole) return nullptr;
    }
  } catch (...) {
    // No memory for the names: the file counts as missing, which every loader handles.
    return nullptr;
  }
  return CProvider_Filesystem::open(std::move(filename));
}
