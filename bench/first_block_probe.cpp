// Preloaded into the opalsong program by start_bench: notes the moment the first block is
// handed to the sound device (SDL_QueueAudio), then passes every call on to SDL unchanged.
// The program loads SDL itself when it opens the device, before that first call.
// The moment, CLOCK_MONOTONIC in nanoseconds, goes to the descriptor OPALSONG_PROBE_FD.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include <SDL.h>

extern "C" int SDL_QueueAudio(SDL_AudioDeviceID device, const void* data, Uint32 length) {
  static std::atomic<bool> noted{false};
  if (!noted.exchange(true)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t nanoseconds = int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
    if (const char* fd = std::getenv("OPALSONG_PROBE_FD")) {
      ssize_t written = write(std::atoi(fd), &nanoseconds, sizeof nanoseconds);
      (void)written;  // the bench reports a run without the moment as failed
    }
  }
  using Queue = int (*)(SDL_AudioDeviceID, const void*, Uint32);
  static const Queue real = reinterpret_cast<Queue>(dlsym(RTLD_NEXT, "SDL_QueueAudio"));
  return real(device, data, length);
}
