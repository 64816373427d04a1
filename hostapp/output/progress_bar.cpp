/*
 * Draws playback times or a counted bar on the status line. Both kinds go through Show, which
 * limits how often the line is redrawn and remembers whether one is on screen, so that Finish
 * clears only what was drawn.
 */
#include "hostapp/output/progress_bar.h"

#include <algorithm>
#include <cstdio>

#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/status_line.h"
#include "hostapp/output/track_text.h"

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

std::string Bar(double fraction) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  // Rounds to the nearest cell: a quarter of 30 is 7.5 and fills 8. The clamp above keeps both
  // string lengths from going negative.
  int filled = static_cast<int>(fraction * kBarWidth + 0.5);
  return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
}

}  // namespace

ProgressBar::ProgressBar(bool wanted)
    : enabled_(wanted && IsTerminal(stderr)), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::ShowPlayback(double position, double end, double produced) {
  if (!enabled_) return;
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char speed[32] = "";
  if (elapsed > 0) std::snprintf(speed, sizeof speed, "  x%.1f", produced / elapsed);
  Show(DurationText(position) + " / " + DurationText(end) + speed, false);
}

void ProgressBar::ShowCount(const char* what, size_t done, size_t total) {
  if (!enabled_) return;
  // A total of zero shows a full bar instead of dividing by zero. The final count is forced, so
  // the redraw limit cannot swallow it.
  Show(std::string(what) + " " + std::to_string(done) + "/" + std::to_string(total) + "  " +
           Bar(total ? static_cast<double>(done) / static_cast<double>(total) : 1),
       done == total);
}

void ProgressBar::Show(const std::string& line, bool force) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  // With no line on screen, the next one is drawn at once, whatever the time of the last.
  if (drawn_ && !force && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  ShowStatusLine(line);
  drawn_ = true;
}

// Can be called repeatedly: the destructor calls it again after an explicit call, and then nothing
// is cleared.
void ProgressBar::Finish() {
  if (!drawn_) return;
  ClearStatusLine();
  drawn_ = false;
}
