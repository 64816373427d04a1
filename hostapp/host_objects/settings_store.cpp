/*
 * Keeps the settings file's bytes in memory with its path, whether it exists and what is damaged
 * in it. Load comes first, since Save writes to the path it recorded.
 */
#include "hostapp/host_objects/settings_store.h"

#include "hostapp/host_objects/local_files.h"
#include "settings/settings_stream.h"

bool SettingsStore::Load(const std::string& path, std::string* problem) {
  path_ = path;
  damage_.clear();
  exists_ = false;
  bool missing = false;
  std::string why;
  if (!ReadLocalFile(path, &bytes_, &missing, &why)) {
    // No file yet is a normal start, not a failure; exists_ stays false.
    if (missing) return true;
    *problem = "the settings store " + path + " " + why;
    return false;
  }
  exists_ = true;
  damage_ = SettingsStreamDamage(bytes_);
  return true;
}

bool SettingsStore::Save(const std::string& bytes, std::string* problem) {
  size_t separator = path_.size();
  while (separator > 0 && !IsLocalPathSeparator(path_[separator - 1])) --separator;
  // "/a/b" makes "/a"; a bare name or a file directly under the root has no folder to make.
  if (separator > 1 && !MakeFolders(path_.substr(0, separator - 1), problem)) return false;
  // The damaged file is the user's last settings: it is kept aside, or nothing is written.
  if (exists_ && !damage_.empty() && !MoveLocalFile(path_, path_ + ".damaged")) {
    *problem = "cannot keep the damaged settings file as " + path_ + ".damaged";
    return false;
  }
  if (!ReplaceFile(path_, bytes, true, problem)) return false;
  bytes_ = bytes;
  damage_.clear();
  exists_ = true;
  return true;
}
