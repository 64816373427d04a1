// Staging companions of an archived song when AdPlug's loader asks for them.
#include "decoder/staging_provider.h"

#include <algorithm>

#include "platform/local_paths.h"

StagingFileProvider::StagingFileProvider(const char* host_path, StagedCopies& copies,
                                         bool companion_staged)
    : host_path_(host_path),
      folder_length_(SplitLocationPath(host_path).name_offset),
      fixed_companion_(companion_staged ? FixedCompanionOf(host_path) : CompanionName{}),
      copies_(copies) {}

binistream* StagingFileProvider::open(std::string filename) const {
  try {
    // Compared in UTF-8, the form of the owner's paths.
    std::string converted;
    const std::string& path = Utf8FromAdplugFileName(filename, converted);
    const std::string& folder = copies_.StagingFolder.Str();
    const bool sibling = !folder.empty() && path.size() > folder.size() + 1 &&
                         path.compare(0, folder.size(), folder) == 0 &&
                         path[folder.size()] == kPathSeparator[0] &&
                         path.find_first_of("/\\", folder.size() + 1) == std::string::npos;
    if (sibling && path != copies_.StagedTrackPath.Str() &&
        path != copies_.StagedCompanionPath.Str()) {
      const std::string name = path.substr(folder.size() + 1);
      const bool staged_with_track = name == fixed_companion_.text;
      auto asked = std::find_if(asked_.begin(), asked_.end(),
                                [&](const Asked& entry) { return entry.name == name; });
      if (!staged_with_track && asked == asked_.end()) {
        asked_.reserve(asked_.size() + 1);
        // The copy is staged straight into its owner's list, so that a copy once created is
        // deleted with the song, whole or not, whatever fails after it.
        TextBuffer& copy = copies_.LoaderCompanionPaths.emplace_back();
        const bool whole = StageFile(host_path_, folder_length_, name.c_str(), copy, copies_);
        if (copy.Empty()) copies_.LoaderCompanionPaths.pop_back();
        asked = asked_.insert(asked_.end(), Asked{name, whole});
      }
      // A cut-off bank would be read as a damaged one: the loader is told it is missing.
      if (asked != asked_.end() && !asked->whole) return nullptr;
    }
  } catch (...) {
    // No memory for the names: the file counts as missing, which every loader handles.
    return nullptr;
  }
  return CProvider_Filesystem::open(std::move(filename));
}
