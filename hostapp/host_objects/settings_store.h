// The settings store: the component's settings stream kept in one file, restored at start
// and written back (a new file, then put in place) whenever the settings are collected.
#pragma once

#include <cstdint>
#include <string>

#include "host/services.h"

// Collects the bytes the component writes.
class ByteCollector final : public ByteSink {
 public:
  void Write(const void* bytes, uint32_t count) override {
    if (bytes) data.append(static_cast<const char*>(bytes), count);
  }
  std::string data;
};

class SettingsStore {
 public:
  // Reads the store at `path`. A missing file is an empty store. False, with `problem` set,
  // when the path is a folder or cannot be read.
  bool Load(const std::string& path, std::string* problem);

  const std::string& Path() const { return path_; }
  const std::string& Bytes() const { return bytes_; }
  // Empty when the stored stream is whole (or there is none); otherwise what is wrong with
  // it, such as an entry cut off or a value of the wrong size.
  const std::string& Damage() const { return damage_; }

  // Replaces the store with `bytes`: written to a new file beside it, then put in its place.
  // A damaged store is kept as PATH.damaged rather than lost. Creates the folder if needed.
  bool Save(const std::string& bytes, std::string* problem);

 private:
  std::string path_;
  std::string bytes_;
  std::string damage_;
  bool exists_ = false;
};
