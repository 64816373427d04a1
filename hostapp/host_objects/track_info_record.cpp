/*
 * Looks up and edits the record's named fields by linear scans over vectors, which preserves write
 * order. AddMeta may repeat a name, while SetInfo updates the entry whose name matches regardless
 * of case.
 */
#include "hostapp/host_objects/track_info_record.h"

#include <strings.h>

std::string FieldValue(const FieldList& fields, const std::string& name) {
  for (const auto& field : fields)
    if (strcasecmp(field.first.c_str(), name.c_str()) == 0) return field.second;
  return std::string();
}

const char* TrackRecord::MetaName(uint32_t index) const {
  // The pointer leads into the stored string, so AddMeta or RemoveMeta can invalidate it.
  return index < meta_.size() ? meta_[index].first.c_str() : nullptr;
}

void TrackRecord::RemoveMeta(uint32_t index) {
  if (index < meta_.size()) meta_.erase(meta_.begin() + index);
}

void TrackRecord::AddMeta(const char* name, const char* value) {
  if (name) meta_.emplace_back(name, value ? value : "");
}

void TrackRecord::SetInfo(const char* name, const char* value) {
  if (!name) return;
  for (auto& field : info_) {
    if (strcasecmp(field.first.c_str(), name) == 0) {
      field.second = value ? value : "";
      return;
    }
  }
  info_.emplace_back(name, value ? value : "");
}
