/*
 * Streams PCM samples to a temporary file and gives it its final name at the end. Open writes a
 * header with a data size of zero to hold its place, Write appends samples and counts their bytes,
 * and Finish goes back to write the header again with that count. The open handle marks unfinished
 * work: while it is valid, the destructor closes and deletes the temporary file.
 */
#include "winhost/wave_file.h"

#include <cstdint>
#include <cstring>

#include "winhost/wide_text.h"

namespace {

constexpr size_t kHeaderBytes = 44;

// Lowest byte first, whatever the machine's own order: 44100 (0xAC44) in 4 bytes becomes 44 AC 00
// 00.
void PutLe(unsigned char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The canonical 44-byte header of 16-bit PCM.
void Header(unsigned char* header, int rate, int channels, size_t data_bytes) {
  std::memcpy(header, "RIFF", 4);
  // The RIFF size leaves out its own 8 leading bytes, hence 44 - 8 = 36 plus the data: 1000 bytes
  // of samples give 1036.
  PutLe(header + 4, static_cast<uint32_t>(36 + data_bytes), 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);
  PutLe(header + 22, static_cast<uint32_t>(channels), 2);
  PutLe(header + 24, static_cast<uint32_t>(rate), 4);
  PutLe(header + 28, static_cast<uint32_t>(rate * channels * 2), 4);
  PutLe(header + 32, static_cast<uint32_t>(channels * 2), 2);
  PutLe(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  PutLe(header + 40, static_cast<uint32_t>(data_bytes), 4);
}

bool WriteAll(HANDLE file, const void* bytes, size_t count) {
  DWORD written = 0;
  return WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr) && written == count;
}

}  // namespace

WaveFile::~WaveFile() {
  if (file_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(file_);
  DeleteFileW(part_.c_str());  // never finished: nothing is left behind
}

bool WaveFile::Open(const std::string& path, int rate, int channels, std::string* problem) {
  path_ = WideFromUtf8(path);
  part_ = WideFromUtf8(path + ".part");
  rate_ = rate;
  channels_ = channels;
  file_ = CreateFileW(part_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
  unsigned char header[kHeaderBytes];
  Header(header, rate, channels, 0);
  if (file_ == INVALID_HANDLE_VALUE || !WriteAll(file_, header, sizeof header)) {
    *problem = "cannot write " + path;
    return false;
  }
  return true;
}

bool WaveFile::Write(const void* samples, size_t bytes, std::string* problem) {
  if (!WriteAll(file_, samples, bytes)) {
    *problem = "cannot write " + Utf8FromWide(path_);
    return false;
  }
  // Counted only after a full write, as Finish puts this total into the header.
  data_bytes_ += bytes;
  return true;
}

bool WaveFile::Finish(std::string* problem) {
  unsigned char header[kHeaderBytes];
  Header(header, rate_, channels_, data_bytes_);
  const bool written = SetFilePointer(file_, 0, nullptr, FILE_BEGIN) == 0 &&
                       WriteAll(file_, header, sizeof header);
  // The file was opened without sharing, so it must be closed before it can be moved; clearing the
  // handle then keeps the destructor from closing it twice.
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  if (!written || !MoveFileExW(part_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(part_.c_str());
    *problem = "cannot write " + Utf8FromWide(path_);
    return false;
  }
  return true;
}
