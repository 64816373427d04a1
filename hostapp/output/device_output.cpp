#include "hostapp/output/device_output.h"

#include <SDL.h>

#include "hostapp/host_objects/stop_signals.h"

namespace {

// How far ahead of the device the queue runs, beyond the block being decoded: enough to
// ride out a slow block on a busy machine. A stop is still heard at once, since closing
// the device drops what is queued.
constexpr double kQueueSeconds = 0.5;

class DeviceWriter final : public AudioWriter {
 public:
  ~DeviceWriter() override {
    if (device_) SDL_CloseAudioDevice(device_);  // a stop: what is queued is dropped
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(int rate, int channels, std::string* problem) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Refuse(problem);
    started_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = 2048;
    SDL_AudioSpec got{};
    // No changes allowed: SDL converts to what the device takes, so the blocks stay as they are.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device_ == 0) return Refuse(problem);
    frame_bytes_ = static_cast<size_t>(channels) * sizeof(int16_t);
    limit_bytes_ = static_cast<Uint32>(kQueueSeconds * rate) * frame_bytes_;
    return true;
  }

  bool Write(const int16_t* samples, size_t frames, std::string* problem) override {
    if (SDL_QueueAudio(device_, samples, static_cast<Uint32>(frames * frame_bytes_)) != 0) {
      *problem = std::string("cannot play on the sound device: ") + SDL_GetError();
      return false;
    }
    if (!playing_) {  // started only once there is sound to play, so it begins with it
      SDL_PauseAudioDevice(device_, 0);
      playing_ = true;
    }
    return WaitWhileQueued(limit_bytes_, problem);
  }

  bool Finish(std::string* problem) override {
    if (!playing_) SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
    return WaitWhileQueued(0, problem);
  }

  long long PendingFrames() const override {
    return device_ ? static_cast<long long>(SDL_GetQueuedAudioSize(device_) / frame_bytes_) : 0;
  }

 private:
  static bool Refuse(std::string* problem) {
    *problem = std::string("no sound device to play on (") + SDL_GetError() +
               "); write a file with -o FILE.wav, or -o - for standard output";
    return false;
  }

  bool WaitWhileQueued(Uint32 bytes, std::string* problem) {
    while (SDL_GetQueuedAudioSize(device_) > bytes) {
      if (StopSignal() != 0) {
        *problem = "stopped";
        return false;
      }
      SDL_Delay(5);
    }
    return true;
  }

  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;
  bool playing_ = false;
  size_t frame_bytes_ = 4;
  Uint32 limit_bytes_ = 0;
};

}  // namespace

std::unique_ptr<AudioWriter> OpenDeviceWriter(int sample_rate, int channels, std::string* problem) {
  auto writer = std::make_unique<DeviceWriter>();
  if (!writer->Open(sample_rate, channels, problem)) return nullptr;
  return writer;
}
