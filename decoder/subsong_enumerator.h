// Splitting a file that holds several songs into one playlist entry per song.
#pragma once

#include <cstdint>

#include "host/services.h"

// One entry handed to the host: the path the host gave, unchanged, and a subsong number
// from 1. Read-only for the host, and alive only during the one Take call it is handed to.
class SubsongLocation final : public TrackLocation {
 public:
  SubsongLocation(const char* path, int32_t number) : path_(path), number_(number) {}

  const char* Path() const override { return path_; }
  void SetPath(const char*) override {}
  int32_t SubsongNumber() const override { return number_; }
  void SetSubsongNumber(int32_t) override {}

 private:
  const char* path_;  // not owned
  int32_t number_;
};

// The subsong enumerator service. Stateless: its reference operations do nothing, and the
// module keeps one instance for its lifetime.
class AdlibSubsongEnumerator final
    : public StaticService<SubsongEnumeratorService, &class_guids::kSubsongEnumerator> {
 public:
  // Loads the file once through AdPlug with a silent emulator (an archive member from a
  // staged copy that is deleted again right after the load) and, when the player has more
  // than one subsong, hands `receiver` entries 1 to n in order and answers 1. Answers 0 and
  // reports nothing otherwise. `file` is not used and not released; when it is null the
  // path must open through the host, and that file is released before the call returns.
  int32_t Enumerate(const char* path, LocationReceiver* receiver, HostFile* file) override;
};
