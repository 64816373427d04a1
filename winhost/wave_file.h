// 16-bit PCM WAV output, written under a temporary name and moved into place when whole.
#pragma once

#include <cstddef>
#include <string>

#include <windows.h>

class WaveFile {
 public:
  ~WaveFile();
  bool Open(const std::string& path, int rate, int channels, std::string* problem);
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  bool Write(const void* samples, size_t bytes, std::string* problem);
  // Fills in the header's sizes and moves the file to its name.
  bool Finish(std::string* problem);

 private:
  std::wstring path_, part_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  size_t data_bytes_ = 0;
  int rate_ = 0, channels_ = 0;
};
