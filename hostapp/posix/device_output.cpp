#include "hostapp/posix/device_output.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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
  decltype(&SDL_ClearQueuedAudio) ClearQueuedAudio;
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_Delay) Delay;
};

bool sound_system_messages = false;

// Keeps what the sound system prints (ALSA's "cannot find card", PulseAudio's "connection
// refused", a line each for every driver SDL tries) off stderr while it lives, unless asked
// for: our own one line says that there is no device.
class SoundSystemHush {
 public:
  SoundSystemHush() {
    if (sound_system_messages) return;
    std::fflush(stderr);
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0) dup2(sink, STDERR_FILENO);
    close(sink);
  }
  ~SoundSystemHush() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  SoundSystemHush(const SoundSystemHush&) = delete;
  SoundSystemHush& operator=(const SoundSystemHush&) = delete;

 private:
  int saved_ = -1;
};

std::string NoDevice(const std::string& why) {
  return "no sound device to play on (" + why +
         "); write a file with -o FILE.wav, or -o - for standard output";
}

// SDL's calls, or null with `problem` set when the library is not there.
const SdlCalls* Sdl(std::string* problem) {
  static SdlCalls calls{};
  static std::string failure = [] {
    SoundSystemHush hush;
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
    find(&calls.ClearQueuedAudio, "SDL_ClearQueuedAudio");
    find(&calls.GetError, "SDL_GetError");
    find(&calls.Delay, "SDL_Delay");
    return all ? std::string() : std::string("libSDL2-2.0.so.0 lacks a call");
  }();
  if (failure.empty()) return &calls;
  *problem = NoDevice("SDL2: " + failure);
  return nullptr;
}

class DeviceWriter final : public AudioWriter {
 public:
  explicit DeviceWriter(const SdlCalls& sdl) : sdl_(sdl) {}
  ~DeviceWriter() override {
    SoundSystemHush hush;
    if (device_) sdl_.CloseAudioDevice(device_);  // a stop: what is queued is dropped
    if (started_) sdl_.QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(int rate, int channels, std::string* problem) {
    SoundSystemHush hush;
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
    return true;
  }

  bool Write(const int16_t* samples, size_t frames, std::string* problem) override {
    if (sdl_.QueueAudio(device_, samples, static_cast<Uint32>(frames * frame_bytes_)) != 0) {
      *problem = std::string("cannot play on the sound device: ") + sdl_.GetError();
      return false;
    }
    queued_ = true;
    PlayOrPause();
    return true;
  }

  bool Finish(std::string* problem) override {
    paused_ = false;
    queued_ = true;
    PlayOrPause();
    return WaitWhileQueued(problem);
  }

  long long PendingFrames() const override {
    return device_ ? static_cast<long long>(sdl_.GetQueuedAudioSize(device_) / frame_bytes_) : 0;
  }

  bool PlaysLive() const override { return true; }

  void Pause(bool paused) override {
    paused_ = paused;
    PlayOrPause();
  }

  void DropPending() override { sdl_.ClearQueuedAudio(device_); }

 private:
  bool Refuse(std::string* problem) const {
    *problem = NoDevice(sdl_.GetError());
    return false;
  }

  // SDL opens a device paused: it plays once there is sound queued, so that it begins with
  // the sound, and no pause is asked for.
  void PlayOrPause() {
    const bool play = queued_ && !paused_;
    if (play != playing_) sdl_.PauseAudioDevice(device_, play ? 0 : 1);
    playing_ = play;
  }

  bool WaitWhileQueued(std::string* problem) {
    while (sdl_.GetQueuedAudioSize(device_) > 0) {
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
  bool started_ = false;  // the audio subsystem
  bool queued_ = false;   // sound was queued
  bool paused_ = false;   // a pause was asked for
  bool playing_ = false;
  size_t frame_bytes_ = 4;
};

}  // namespace

void ShowSoundSystemMessages(bool shown) { sound_system_messages = shown; }

std::unique_ptr<AudioWriter> OpenDeviceWriter(int sample_rate, int channels, std::string* problem) {
  const SdlCalls* sdl = Sdl(problem);
  if (!sdl) return nullptr;
  auto writer = std::make_unique<DeviceWriter>(*sdl);
  if (!writer->Open(sample_rate, channels, problem)) return nullptr;
  return writer;
}
