// The Windows test host's audio writers: 16-bit PCM WAV files of its own, and WAV on standard
// output. It writes no FLAC and has no sound device.
#include "hostapp/output/audio_output.h"

#include <windows.h>

#include <cstring>

#include "hostapp/host_objects/local_files.h"
#include "winhost/wide_text.h"

namespace {

constexpr size_t kHeaderBytes = 44;
// A stream cannot be rewound to fill in the sizes: players read this as "until the end".
constexpr uint32_t kUnknownSize = 0x7FFFFFFF;

void PutLe(unsigned char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The canonical 44-byte header of 16-bit PCM.
void Header(unsigned char* header, int rate, int channels, uint32_t data_bytes) {
  std::memcpy(header, "RIFF", 4);
  PutLe(header + 4, data_bytes == kUnknownSize ? kUnknownSize : 36 + data_bytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);
  PutLe(header + 22, static_cast<uint32_t>(channels), 2);
  PutLe(header + 24, static_cast<uint32_t>(rate), 4);
  PutLe(header + 28, static_cast<uint32_t>(rate * channels * 2), 4);
  PutLe(header + 32, static_cast<uint32_t>(channels * 2), 2);
  PutLe(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  PutLe(header + 40, data_bytes, 4);
}

bool WriteAll(HANDLE file, const void* bytes, size_t count) {
  DWORD written = 0;
  return WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr) && written == count;
}

// A WAV file, written beside its target under a name of its own and moved into place (as
// FileReplacement does, and for the same reason: Windows has no unnamed files).
class WaveFileWriter final : public AudioWriter {
 public:
  ~WaveFileWriter() override {
    if (file_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(file_);
    DeleteFileW(part_.c_str());  // never finished: nothing is left behind
  }

  bool Open(const std::string& target, int rate, int channels, std::string* problem) {
    target_ = target;
    path_ = WideFromUtf8(target);
    part_ = WideFromUtf8(target + ".part-" + std::to_string(GetCurrentProcessId()));
    rate_ = rate;
    channels_ = channels;
    file_ = CreateFileW(part_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    unsigned char header[kHeaderBytes];
    Header(header, rate, channels, 0);
    if (file_ == INVALID_HANDLE_VALUE || !WriteAll(file_, header, sizeof header)) {
      *problem = "cannot write " + target_ + " (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
    return true;
  }

  bool Write(const int16_t* samples, size_t frames, std::string* problem) override {
    const size_t bytes = frames * static_cast<size_t>(channels_) * sizeof(int16_t);
    if (!WriteAll(file_, samples, bytes)) {
      *problem = "cannot write " + target_ + " (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
    data_bytes_ += bytes;
    return true;
  }

  bool Finish(std::string* problem) override {
    unsigned char header[kHeaderBytes];
    Header(header, rate_, channels_, static_cast<uint32_t>(data_bytes_));
    const bool written = SetFilePointer(file_, 0, nullptr, FILE_BEGIN) == 0 &&
                         WriteAll(file_, header, sizeof header) && FlushFileBuffers(file_);
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!written || !MoveFileExW(part_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      *problem = "cannot write " + target_ + " (error " + std::to_string(GetLastError()) + ")";
      DeleteFileW(part_.c_str());
      return false;
    }
    return true;
  }

 private:
  std::string target_;
  std::wstring path_, part_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  size_t data_bytes_ = 0;
  int rate_ = 0, channels_ = 0;
};

// WAV on standard output, as a stream, written to its handle past the C runtime's buffer: a
// failed write is reported here, once, and the program's own output stays apart.
class StreamWavWriter final : public AudioWriter {
 public:
  bool Open(int rate, int channels, std::string* problem) {
    frame_bytes_ = static_cast<size_t>(channels) * sizeof(int16_t);
    unsigned char header[kHeaderBytes];
    Header(header, rate, channels, kUnknownSize);
    return WriteBytes(header, sizeof header, problem);
  }
  bool Write(const int16_t* samples, size_t frames, std::string* problem) override {
    return WriteBytes(samples, frames * frame_bytes_, problem);
  }
  bool Finish(std::string*) override { return true; }

 private:
  static bool WriteBytes(const void* bytes, size_t count, std::string* problem) {
    if (WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes, count)) return true;
    *problem = "cannot write to standard output (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  size_t frame_bytes_ = 4;
};

}  // namespace

void ShowSoundSystemMessages(bool) {}  // no sound system, no messages of its own

std::unique_ptr<AudioWriter> OpenAudioWriter(const std::string& target, int sample_rate,
                                             int channels, const AudioTags&,
                                             std::string* problem) {
  if (target.empty()) {
    *problem = "no sound device to play on (the Windows test host has none); write a file with "
               "-o FILE.wav, or -o - for standard output";
    return nullptr;
  }
  AudioFormat format;
  if (!AudioFormatOf(target, &format)) {
    *problem = target + ": the output must end in .wav or .flac, or be - for standard output";
    return nullptr;
  }
  if (format == AudioFormat::kFlac) {
    *problem = "cannot write " + target + ": the Windows test host writes WAV files only";
    return nullptr;
  }
  if (target == "-") {
    auto writer = std::make_unique<StreamWavWriter>();
    if (!writer->Open(sample_rate, channels, problem)) return nullptr;
    return writer;
  }
  auto writer = std::make_unique<WaveFileWriter>();
  if (!writer->Open(target, sample_rate, channels, problem)) return nullptr;
  return writer;
}
