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
#include "hostapp/output/wav_header.h"
#include "hostapp/posix/device_output.h"
#include "hostapp/posix/pending_file.h"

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

// libsndfile over a descriptor of ours, through its virtual I/O so that every write it makes
// is seen: sf_close reports no failure of the writes it makes itself (FLAC's last frames, for
// one), and a file cut off there would pass for a whole one.
class SoundOnDescriptor {
 public:
  ~SoundOnDescriptor() {
    if (file_) sf_close(file_);
  }

  bool Open(int fd, AudioFormat format, int rate, int channels, const AudioTags& tags) {
    fd_ = fd;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = (format == AudioFormat::kFlac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    static SF_VIRTUAL_IO calls = {&Length, &Seek, &Read, &Write, &Tell};
    file_ = sf_open_virtual(&calls, SFM_WRITE, &info, this);
    if (!file_) return false;
    SetTags(file_, tags);
    return true;
  }

  bool Write(const int16_t* samples, size_t frames) {
    return sf_writef_short(file_, samples, static_cast<sf_count_t>(frames)) ==
               static_cast<sf_count_t>(frames) &&
           error_ == 0;
  }

  // Ends libsndfile's part (the sizes, the last frames). False when that or any write failed.
  bool Close() {
    close_status_ = sf_close(file_);
    file_ = nullptr;
    return close_status_ == 0 && error_ == 0;
  }

  // What went wrong, for "cannot write TARGET: ...": the first failed write's reason, or
  // libsndfile's.
  std::string Problem() const {
    if (error_) return strerror(error_);
    return close_status_ ? sf_error_number(close_status_) : sf_strerror(file_);
  }

 private:
  static SoundOnDescriptor& Of(void* self) { return *static_cast<SoundOnDescriptor*>(self); }
  static sf_count_t Length(void* self) {
    struct stat st;
    return fstat(Of(self).fd_, &st) == 0 ? st.st_size : -1;
  }
  static sf_count_t Seek(sf_count_t offset, int whence, void* self) {
    return lseek(Of(self).fd_, offset, whence);
  }
  static sf_count_t Tell(void* self) { return lseek(Of(self).fd_, 0, SEEK_CUR); }
  static sf_count_t Read(void* bytes, sf_count_t count, void* self) {
    sf_count_t done = 0;
    while (done < count) {
      const ssize_t n =
          read(Of(self).fd_, static_cast<char*>(bytes) + done, static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    return done;
  }
  static sf_count_t Write(const void* bytes, sf_count_t count, void* self) {
    SoundOnDescriptor& sound = Of(self);
    sf_count_t done = 0;
    while (done < count) {
      const ssize_t n = write(sound.fd_, static_cast<const char*>(bytes) + done,
                              static_cast<size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (sound.error_ == 0) sound.error_ = n < 0 ? errno : EIO;
        break;
      }
      done += n;
    }
    return done;
  }

  SNDFILE* file_ = nullptr;
  int fd_ = -1;
  int error_ = 0;  // errno of the first write that failed
  int close_status_ = 0;
};

// A WAV or FLAC file, written into a PendingFile and put in place when complete.
class SoundFileWriter final : public AudioWriter {
 public:
  ~SoundFileWriter() override { RemoveOnCrash(""); }

  bool Open(const std::string& target, AudioFormat format, int rate, int channels,
            const AudioTags& tags, std::string* problem) {
    target_ = target;
    if (!file_.Create(target, false)) return Refuse(strerror(errno), problem);
    // A file without a name goes with the process, however it ends; a named one is removed
    // by the crash report.
    RemoveOnCrash(file_.TemporaryName());
    if (!sound_.Open(file_.Descriptor(), format, rate, channels, tags))
      return Refuse(sf_strerror(nullptr), problem);
    return true;
  }

  bool Write(const int16_t* samples, size_t frames, std::string* problem) override {
    return sound_.Write(samples, frames) || Refuse(sound_.Problem(), problem);
  }

  bool Finish(std::string* problem) override {
    if (!sound_.Close()) return Refuse(sound_.Problem(), problem);
    if (!file_.Place()) return Refuse(strerror(errno), problem);
    RemoveOnCrash("");
    return true;
  }

 private:
  bool Refuse(const std::string& why, std::string* problem) const {
    *problem = "cannot write " + target_ + ": " + why;
    return false;
  }

  std::string target_;
  PendingFile file_;
  SoundOnDescriptor sound_;  // closed before the file
};

// WAV on a standard output that is no regular file (a pipe), written to its descriptor.
class StdoutStreamWriter final : public WavStreamWriter {
 private:
  bool WriteBytes(const void* bytes, size_t count, std::string* problem) override {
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
};

// WAV on standard output that is a regular file: libsndfile can rewind it for the sizes.
// The program closes standard output, with its error checked, when it ends.
class StdoutFileWriter final : public AudioWriter {
 public:
  bool Open(int rate, int channels, const AudioTags& tags, std::string* problem) {
    return sound_.Open(STDOUT_FILENO, AudioFormat::kWav, rate, channels, tags) ||
           Refuse(sf_strerror(nullptr), problem);
  }
  bool Write(const int16_t* samples, size_t frames, std::string* problem) override {
    return sound_.Write(samples, frames) || Refuse(sound_.Problem(), problem);
  }
  bool Finish(std::string* problem) override {
    return sound_.Close() || Refuse(sound_.Problem(), problem);
  }

 private:
  static bool Refuse(const std::string& why, std::string* problem) {
    *problem = "cannot write to standard output: " + why;
    return false;
  }
  SoundOnDescriptor sound_;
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
    auto writer = std::make_unique<StdoutStreamWriter>();
    if (!writer->Open(sample_rate, channels, problem)) return nullptr;
    return writer;
  }
  auto writer = std::make_unique<SoundFileWriter>();
  if (!writer->Open(target, format, sample_rate, channels, tags, problem)) return nullptr;
  return writer;
}
