// Playlists on Windows: their paths taken from the playlist's folder as Windows writes paths
// (drive letters, both separators, UNC shares), and a line that is not UTF-8 read in the
// ANSI code page, 1252 here.
#include <gtest/gtest.h>

#include "hostapp/scan/playlist_files.h"

namespace {

TEST(PlaylistPaths, TakesRelativePathsFromThePlaylistsFolderAsWindowsWritesThem) {
  struct Case {
    const char* location;
    const char* full;
    const char* archive;  // for a member
  };
  const Case cases[] = {
      {"a.hsc", "C:\\lists\\a.hsc", ""},
      {"sub/a.hsc", "C:\\lists\\sub\\a.hsc", ""},
      {"..\\songs\\a.hsc", "C:\\songs\\a.hsc", ""},
      {"D:\\songs\\a.hsc", "D:\\songs\\a.hsc", ""},
      {"\\\\server\\share\\a.hsc", "\\\\server\\share\\a.hsc", ""},
      {"set.zip|d00/x.d00", "C:\\lists\\set.zip|d00/x.d00", "C:\\lists\\set.zip"},
  };
  for (const Case& c : cases) {
    TrackPath path;
    ASSERT_EQ(ResolvePlaylistLocation("C:\\lists", c.location, &path), "") << c.location;
    EXPECT_EQ(path.full, c.full) << c.location;
    EXPECT_EQ(path.archive, c.archive) << c.location;
  }
}

TEST(PlaylistPaths, ReadsALineThatIsNotUtf8InTheAnsiCodePage) {
  const std::vector<PlaylistLine> lines = ParsePlaylist("caf\xE9.hsc\r\n", PlaylistFormat::kM3u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].location, "caf\xC3\xA9.hsc");
}

}  // namespace
