// A one-line progress display on stderr (the status line), drawn only when stderr is a
// terminal.
#pragma once

#include <chrono>
#include <string>

class ProgressBar {
 public:
  // `wanted` false (quiet) or stderr not a terminal: nothing is ever drawn.
  explicit ProgressBar(bool wanted);
  ~ProgressBar();

  // Playback: position and end of the run in seconds, `produced` seconds of audio made so far
  // (for the speed as a multiple of real time).
  void ShowPlayback(double position, double end, double produced);
  // Counting: `done` of `total` items.
  void ShowCount(const char* what, size_t done, size_t total);
  // Any line, at most ten times a second unless `force`.
  void Show(const std::string& line, bool force);
  // Clears the line.
  void Finish();

  bool Enabled() const { return enabled_; }

 private:
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};
