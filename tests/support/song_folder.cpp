// SongFolder of d00_fixture.h: a private folder made with mkdtemp (POSIX; the Windows tests
// build the songs alone).
#include <stdlib.h>

#include <filesystem>

#include "support/d00_fixture.h"
#include "support/test_host.h"

SongFolder::SongFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/opalsong-songs-XXXXXX";
  if (mkdtemp(pattern.data())) path_ = pattern;
}

SongFolder::~SongFolder() {
  if (path_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::string SongFolder::Write(const std::string& name, const std::string& bytes) {
  if (path_.empty()) return std::string();
  const std::string path = path_ + "/" + name;
  return WriteLocalFile(path, bytes) ? path : std::string();
}
