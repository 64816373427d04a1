// The damaged files the reliability tests read, and the claims that reach every loader.
#include "damaged_files.h"

#include <algorithm>

#include "support/test_host.h"

// Collects the regular files of the two input folders, each sorted by name because directory order
// is unspecified, and joins them with the shared ones first. The shared folder is located through
// its README.md, which FilesIn then leaves out.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With an error code, a missing folder gives an end iterator instead of throwing, so the result
  // is empty.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::filesystem::path> DamagedFiles(std::string* missing) {
  std::vector<std::filesystem::path> files =
      FilesIn(OPALSONG_SOURCE_DIR "/tests/data/adplug-crashes");
  const std::string readme = SharedFilePath("hostile", "README.md");
  missing->clear();
  if (readme.empty()) {
    *missing = SharedFilesRoot();
  } else {
    const auto shared = FilesIn(std::filesystem::path(readme).parent_path());
    files.insert(files.begin(), shared.begin(), shared.end());
  }
  return files;
}

std::vector<std::string> ClaimEveryExtension() {
  return {"prefs", "--claim", "mid", "--claim", "s3m", "--claim", "m"};
}
