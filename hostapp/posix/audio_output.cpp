// The Linux host's audio writers: files through libsndfile, WAV on standard output, and the
// sound device.
#include "hostapp/output/audio_output.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hostapp/host_objects/crash_report.h"
#include "hostapp/host_objects/stop_signals.h"
#include "hostapp/posix/descriptors.h"
#include "hostapp/posix/device_output.h"

namespace {

// Set before the first samples: FLAC writes its comments ahead of the audio.
void SetTags(SNDFILE* file, const AudioTags& tags) {
  const std::pair<int, const std::string*> fields[] = {
      {SF_STR_TITLE, &tags.title},
      {SF_STR_ARTIST, &tags.artist},
      {SF_STR_COMMENT, &tags.comment},
      {SF_STR_TRACKNUMBER, &tags.track_number},
  };
  for (const auto& [kind, text] : fields)
    if (!text->empty()) sf_set_string(file, kind, text->c_str());
}

// A file written through libsndfile under a temporary name beside its target.
class SoundFileWriter final : public AudioWriter {
 public:
  ~SoundFileWriter() override {
    if (file_) sf_close(file_);
    if (!temp_.empty()) {
      unlink(temp_.c_str());
      RemoveOnCrash("");
    }
  }

  bool Open(const std::string& target, AudioFormat format, int rate, int channels,
            const AudioTags& tags, std::string* problem) {
    target_ = target;
    int fd = CreateFileBeside(target, false, &temp_);
    if (fd < 0) {
      *problem = "cannot write " + target + ": " + strerror(errno);
      return false;
    }
    RemoveOnCrash(temp_);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = (format == AudioFormat::kFlac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file_) {
      *problem = "cannot write " + target + ": " + sf_strerror(nullptr);
      close(fd);
      return false;
    }
    SetTags(file_, tags);
    return true;
  }

  bool Write(const int16_t* samples, size_t frames, std::string* problem) override {
    sf_count_t n = sf_writef_short(file_, samples, static_cast<sf_count_t>(frames));
    if (n != static_cast<sf_count_t>(frames)) {
      *problem = "cannot write " + target_ + ": " + sf_strerror(file_);
      return false;
    }
    return true;
  }

  bool Finish(std::string* problem) override {
    int status = sf_close(file_);
    file_ = nullptr;
    if (status != 0) {
      *problem = "cannot write " + target_ + ": " + sf_error_number(status);
      return false;
    }
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
      *problem = "cannot write " + target_ + ": " + strerror(errno);
      return false;
    }
    RemoveOnCrash("");
    temp_.clear();
    return true;
  }

 private:
  SNDFILE* file_ = nullptr;
  std::string target_;
  std::string temp_;
};

// WAV on a pipe, which cannot be rewound to fill in the sizes: the header gives 0x7FFFFFFF,
// which players (aplay among them) read as "until the end of the stream".
class StreamWavWriter final : public AudioWriter {
 public:
  bool Open(int rate, int channels, std::string* problem) {
    constexpr uint32_t kUnknownSize = 0x7FFFFFFF;
    const uint32_t block_align = static_cast<uint32_t>(channels) * 2;
    frame_bytes_ = block_align;
    unsigned char header[44];
    unsigned char* p = header;
    auto tag = [&p](const char* t) { std::memcpy(p, t, 4), p += 4; };
    auto le32 = [&p](uint32_t v) {
      for (int i = 0; i < 4; ++i) *p++ = static_cast<unsigned char>(v >> (8 * i));
    };
    auto le16 = [&p](uint32_t v) {
      for (int i = 0; i < 2; ++i) *p++ = static_cast<unsigned char>(v >> (8 * i));
    };
    tag("RIFF"), le32(kUnknownSize), tag("WAVE");
    tag("fmt "), le32(16), le16(1), le16(static_cast<uint32_t>(channels));
    le32(static_cast<uint32_t>(rate)), le32(static_cast<uint32_t>(rate) * block_align);
    le16(block_align), le16(16);
    tag("data"), le32(kUnknownSize);
    return WriteBytes(header, sizeof header, problem);
  }

  bool Write(const int16_t* samples, size_t frames, std::string* problem) override {
    // The samples are written little-endian, as WAV wants, on this little-endian machine.
    return WriteBytes(samples, frames * frame_bytes_, problem);
  }

  bool Finish(std::string*) override { return true; }

 private:
  static bool WriteBytes(const void* bytes, size_t count, std::string* problem) {
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
      // A reader that stopped reading must not hold a stop request up: the signal cuts the
      // write short (or makes it fail with EINTR), and the rest is not written.
      if (StopSignal() != 0) {
        *problem = "stopped";
        return false;
      }
      ssize_t n = write(STDOUT_FILENO, at, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *problem = std::string("cannot write to standard output: ") + strerror(errno);
        return false;
      }
      at += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }
  size_t frame_bytes_ = 4;
};

// WAV on standard output that is a regular file: libsndfile can rewind it for the sizes.
class StdoutFileWriter final : public AudioWriter {
 public:
  ~StdoutFileWriter() override {
    if (file_) sf_close(file_);
  }
  bool Open(int rate, int channels, const AudioTags& tags, std::string* problem) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open_fd(STDOUT_FILENO, SFM_WRITE, &info, SF_FALSE);
    if (!file_) {
      *problem = std::string("cannot write to standard output: ") + sf_strerror(nullptr);
      return false;
    }
    SetTags(file_, tags);
    return true;
  }
  bool Write(const int16_t* samples, size_t frames, std::string* problem) override {
    if (sf_writef_short(file_, samples, static_cast<sf_count_t>(frames)) !=
        static_cast<sf_count_t>(frames)) {
      *problem = std::string("cannot write to standard output: ") + sf_strerror(file_);
      return false;
    }
    return true;
  }
  bool Finish(std::string* problem) override {
    int status = sf_close(file_);
    file_ = nullptr;
    if (status != 0) *problem = std::string("cannot write to standard output: ") + sf_error_number(status);
    return status == 0;
  }

 private:
  SNDFILE* file_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioWriter> OpenAudioWriter(const std::string& target, int sample_rate,
                                             int channels, const AudioTags& tags,
                                             std::string* problem) {
  if (target.empty()) return OpenDeviceWriter(sample_rate, channels, problem);
  AudioFormat format;
  if (!AudioFormatOf(target, &format)) {
    *problem = target + ": the output must end in .wav or .flac, or be - for standard output";
    return nullptr;
  }
  if (target == "-") {
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
      auto writer = std::make_unique<StdoutFileWriter>();
      if (!writer->Open(sample_rate, channels, tags, problem)) return nullptr;
      return writer;
    }
    auto writer = std::make_unique<StreamWavWriter>();
    if (!writer->Open(sample_rate, channels, problem)) return nullptr;
    return writer;
  }
  auto writer = std::make_unique<SoundFileWriter>();
  if (!writer->Open(target, format, sample_rate, channels, tags, problem)) return nullptr;
  return writer;
}
