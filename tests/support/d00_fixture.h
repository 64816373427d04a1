// Small EdLib (.d00, version 4) songs made byte by byte, for tests that need a file AdPlug
// recognises with chosen subsongs, lengths, timer rate and texts.
//
// Each subsong plays one note on one channel for `rows` rows and then ends; every other
// channel is off. AdPlug's d00 player ticks such a subsong rows + 2 times before it reports
// the end, so at a timer of `refresh` Hz its length is (rows + 2) * 1000 / refresh ms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct D00Song {
  std::vector<uint8_t> subsong_rows = {8};  // one entry per subsong; each at most 31
  uint8_t refresh = 10;                     // the timer rate in Hz
  std::string title = "Fixture";            // ANSI bytes, at most 31
  std::string author = "Opalsong tests";    // ANSI bytes, at most 31
};

// The file's bytes.
std::string BuildD00(const D00Song& song);

// A private folder for the song files a test makes, removed with everything in it at the
// end. Make it before a ScopedTempDir, so it lies outside the folder where copies are
// staged and that folder can be checked for leftovers.
class SongFolder {
 public:
  SongFolder();
  ~SongFolder();
  SongFolder(const SongFolder&) = delete;
  SongFolder& operator=(const SongFolder&) = delete;

  // Writes `bytes` to `name` in the folder; answers its path (empty on failure).
  std::string Write(const std::string& name, const std::string& bytes);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// AdPlug's length of a subsong of `rows` rows at `refresh` Hz, in milliseconds.
uint32_t D00SubsongMilliseconds(uint8_t rows, uint8_t refresh);
