// The settings store of the Windows host: the component's settings stream in one file, in the
// Linux host's format (the stream's own bytes), replaced whole when it is saved.
#pragma once

#include <string>

class SettingsFile {
 public:
  // Reads the store at `path` (UTF-8). A missing file is an empty store. False, with
  // `problem` set, when the path is a folder or cannot be read.
  bool Load(const std::string& path, std::string* problem);
  const std::string& Bytes() const { return bytes_; }
  // Empty when the stream's entries fill it exactly, each with a 4-byte value.
  const std::string& Damage() const { return damage_; }
  // Writes `bytes` to a new file beside the store and moves it over the store; a damaged
  // store is kept as PATH.damaged. Creates the store's folder when needed.
  bool Save(const std::string& bytes, std::string* problem);

 private:
  std::string path_, bytes_, damage_;
  bool exists_ = false;
};
