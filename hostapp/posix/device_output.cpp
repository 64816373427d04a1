#include "hostapp/posix/device_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <type_traits>

#include "hostapp/host_objects/stop_signals.h"

namespace {

// SDL is loaded when a song is first played on the device, not with the program: it brings
// ALSA, PulseAudio, X11 and Wayland along, over 3 MB resident, which writing a file never
// needs. Its calls are looked up in the global scope, as the linker would have bound them,
// so that a preloaded library still sees them (the start benchmark's probe does).
struct SdlCalls {
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_QueueAudio) QueueAudio;
  decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize;
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_Delay) Delay;
};

std::string NoDevice(const std::string& why) {
  return "no sound device to play on (" + why +
         "); write a file with -o FILE.wav, or -o - for standard output";
}

// SDL's calls, or null with `problem` set when the library is not there.
const SdlCalls* Sdl(std::string* problem) {
  static SdlCalls calls{};
  static std::string failure = [] {
    if (!dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL)) return std::string(dlerror());
    bool all = true;
    auto find = [&all](auto* call, const char* name) {
      *call = reinterpret_cast<std::remove_pointer_t<decltype(call)>>(dlsym(RTLD_DEFAULT, name));
      all = all && *call;
    };
    find(&calls.InitSubSystem, "SDL_InitSubSystem");
    find(&calls.QuitSubSystem, "SDL_QuitSubSystem");
    find(&calls.OpenAudioDevice, "SDL_OpenAudioDevice");
    find(&calls.CloseAudioDevice, "SDL_CloseAudioDevice");
    find(&calls.PauseAudioDevice, "SDL_PauseAudioDevice");
    find(&calls.QueueAudio, "SDL_QueueAudio");
    find(&calls.GetQueuedAudioSize, "SDL_GetQueuedAudioSize");
    find(&calls.GetError, "SDL_GetError");
    find(&calls.Delay, "SDL_Delay");
    return all ? std::string() : std::string("libSDL2-2.0.so.0 lacks a call");
  }();
  if (failure.empty()) return &calls;
  *problem = NoDevice("SDL2: " + failure);
  return nullptr;
}

// How far ahead of the device the queue runs, beyond the block being decoded: enough to
// ride out a slow block on a busy machine. A stop is still heard at once, since closing
// the device drops what is queued.
constexpr double kQueueSeconds = 0.5;

class DeviceWriter final : public AudioWriter {
 public:
  explicit DeviceWriter(const SdlCalls& sdl) : sdl_(sdl) {}
  ~DeviceWriter() override {
    if (device_) sdl_.CloseAudioDevice(device_);  // a stop: what is queued is dropped
    if (started_) sdl_.QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(int rate, int channels, std::string* problem) {
    if (sdl_.InitSubSystem(SDL_INIT_AUDIO) != 0) return Refuse(problem);
    started_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = 2048;
    SDL_AudioSpec got{};
    // No changes allowed: SDL converts to what the device takes, so the blocks stay as they are.
    device_ = sdl_.OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device_ == 0) return Refuse(problem);
    frame_bytes_ = static_cast<size_t>(channels) * sizeof(int16_t);
    limit_bytes_ = static_cast<Uint32>(kQueueSeconds * rate) * frame_bytes_;
    return true;
  }

  bool Write(const int16_t* samples, size_t frames, std::string* problem) override {
    if (sdl_.QueueAudio(device_, samples, static_cast<Uint32>(frames * frame_bytes_)) != 0) {
      *problem = std::string("cannot play on the sound device: ") + sdl_.GetError();
      return false;
    }
    if (!playing_) {  // started only once there is sound to play, so it begins with it
      sdl_.PauseAudioDevice(device_, 0);
      playing_ = true;
    }
    return WaitWhileQueued(limit_bytes_, problem);
  }

  bool Finish(std::string* problem) override {
    if (!playing_) sdl_.PauseAudioDevice(device_, 0);
    playing_ = true;
    return WaitWhileQueued(0, problem);
  }

  long long PendingFrames() const override {
    return device_ ? static_cast<long long>(sdl_.GetQueuedAudioSize(device_) / frame_bytes_) : 0;
  }

 private:
  bool Refuse(std::string* problem) const {
    *problem = NoDevice(sdl_.GetError());
    return false;
  }

  bool WaitWhileQueued(Uint32 bytes, std::string* problem) {
    while (sdl_.GetQueuedAudioSize(device_) > bytes) {
      if (StopSignal() != 0) {
        *problem = "stopped";
        return false;
      }
      sdl_.Delay(5);
    }
    return true;
  }

  const SdlCalls& sdl_;
  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;
  bool playing_ = false;
  size_t frame_bytes_ = 4;
  Uint32 limit_bytes_ = 0;
};

}  // namespace

std::unique_ptr<AudioWriter> OpenDeviceWriter(int sample_rate, int channels, std::string* problem) {
  const SdlCalls* sdl = Sdl(problem);
  if (!sdl) return nullptr;
  auto writer = std::make_unique<DeviceWriter>(*sdl);
  if (!writer->Open(sample_rate, channels, problem)) return nullptr;
  return writer;
}
