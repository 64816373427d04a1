// A one-line progress display on stderr, drawn only when stderr is a terminal.
#pragma once

#include <chrono>
#include <string>

class ProgressBar {
 public:
  // `wanted` false (quiet) or stderr not a terminal: nothing is ever drawn.
  explicit ProgressBar(bool wanted);
  ~ProgressBar();

  // Playback: position and length of the track in seconds, `produced` seconds of audio made
  // so far (for the speed as a multiple of real time).
  void ShowPlayback(double position, double length, double produced);
  // Counting: `done` of `total` items.
  void ShowCount(const char* what, size_t done, size_t total);
  // Clears the line.
  void Finish();

  bool Enabled() const { return enabled_; }

 private:
  void Draw(const std::string& line, bool force);
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};
