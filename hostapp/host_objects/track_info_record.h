// The host's track-information record and track location, filled by the decoder's open.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/services.h"

// Named text fields in the order they were written.
using FieldList = std::vector<std::pair<std::string, std::string>>;

// The value of the first field named `name` (ignoring case), or empty.
std::string FieldValue(const FieldList& fields, const std::string& name);

class PlainLocation final : public TrackLocation {
 public:
  PlainLocation(std::string path, int32_t number) : path_(std::move(path)), number_(number) {}
  const char* Path() const override { return path_.c_str(); }
  void SetPath(const char* path) override { path_ = path ? path : ""; }
  int32_t SubsongNumber() const override { return number_; }
  void SetSubsongNumber(int32_t number) override { number_ = number; }

 private:
  std::string path_;
  int32_t number_;
};

// Keeps meta and technical fields in the order they were written; a technical field set
// again keeps its place and takes the new value.
class TrackRecord final : public TrackInfo {
 public:
  TrackRecord() : TrackRecord(std::string(), 0) {}
  TrackRecord(std::string path, int32_t number) : location_(std::move(path), number) {}

  TrackLocation* Location() override { return &location_; }
  uint32_t MetaCount() const override { return static_cast<uint32_t>(meta_.size()); }
  const char* MetaName(uint32_t index) const override;
  void RemoveMeta(uint32_t index) override;
  void AddMeta(const char* name, const char* value) override;
  void SetInfo(const char* name, const char* value) override;
  void SetLength(double seconds) override { length_ = seconds; }

  std::string Path() const { return location_.Path(); }
  int32_t Number() const { return location_.SubsongNumber(); }
  double Length() const { return length_; }
  const FieldList& Meta() const { return meta_; }
  const FieldList& Info() const { return info_; }

 private:
  PlainLocation location_;
  FieldList meta_;
  FieldList info_;
  double length_ = 0;
};
