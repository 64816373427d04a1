// The playlist that scan writes, and the file replacement it goes through.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "hostapp/host_objects/local_files.h"
#include "hostapp/output/playlist_text.h"

namespace {

// Checks the text of a written playlist, from single relative paths to whole files, and then how
// such a file is put in place of an old one. The text tests compare strings and touch no disk. The
// replacement tests share a fixture that gives each of them a new folder holding one file, and
// look at that file's text and at the number of names in the folder before and after Commit.
TEST(RelativeTrackPath, WalksUpToWhereThePathsPartAndKeepsTheMember) {
  struct Case {
    const char* path;
    const char* folder;
    const char* relative;
  };
  const Case cases[] = {
      {"/music/a.hsc", "/music", "a.hsc"},
      {"/music/adlib/x/a.hsc", "/music", "adlib/x/a.hsc"},
      {"/music/a.hsc", "/music/lists", "../a.hsc"},
      {"/songs/a.hsc", "/music/lists", "../../songs/a.hsc"},
      {"/a.hsc", "/", "a.hsc"},
      {"/music/set.zip|d00/x.d00", "/music/lists", "../set.zip|d00/x.d00"},
      {"/music/set.zip|a/../b|c.d00", "/music", "set.zip|a/../b|c.d00"},  // the member as it is
      {"/musical/a.hsc", "/music", "../musical/a.hsc"},  // components, not text prefixes
  };
  // /songs/a.hsc and /music/lists share only the root, so the path climbs two folders:
  // "../../songs/a.hsc". What follows the first "|" is no path on disk, and its ".." must not be
  // resolved.
  for (const Case& c : cases)
    EXPECT_EQ(RelativeTrackPath(c.path, c.folder), c.relative) << c.path << " from " << c.folder;
}

TEST(PlaylistText, WritesEachEntryWithItsLengthTitleAndPath) {
  const std::vector<PlaylistEntry> entries = {
      {"/m/VIB.D00", 0, 1, 36.4, "Volly3", "Vibrants"},
      {"/m/three.d00", 2, 3, 1.5, "", ""},
      {"/m/s.zip|x/raw.hsc", 0, 1, 99.5, "Two\nlines", ""},
  };
  // Lengths are rounded to whole seconds: 36.4 gives 36, 1.5 gives 2 and 99.5 gives 100. A line
  // break in a title becomes a blank, since it would otherwise end the #EXTINF line and turn the
  // rest into an entry. The subsong line and "[2/3]" appear only for an entry with a number other
  // than 0.
  EXPECT_EQ(PlaylistText(entries),
            "#EXTM3U\n"
            "#EXTINF:36,Vibrants - Volly3\n/m/VIB.D00\n"
            "#EXTINF:2,three.d00 [2/3]\n#OPALSONG:subsong=2\n/m/three.d00\n"
            "#EXTINF:100,Two lines\n/m/s.zip|x/raw.hsc\n");
  // Only the path lines differ; a missing title is still replaced by the bare file name.
  EXPECT_EQ(PlaylistText(entries, "/m/lists"),
            "#EXTM3U\n"
            "#EXTINF:36,Vibrants - Volly3\n../VIB.D00\n"
            "#EXTINF:2,three.d00 [2/3]\n#OPALSONG:subsong=2\n../three.d00\n"
            "#EXTINF:100,Two lines\n../s.zip|x/raw.hsc\n");
  EXPECT_EQ(PlaylistText({}), "#EXTM3U\n");
  // Padded titles and artists are trimmed; a blank title gives way to the file's name.
  EXPECT_EQ(PlaylistText({{"/m/live.d00", 0, 1, 60, "Revelations (live)  ", " Vibrants "},
                          {"/m/blank.d00", 0, 1, 60, "   ", "  "}}),
            "#EXTM3U\n"
            "#EXTINF:60,Vibrants - Revelations (live)\n/m/live.d00\n"
            "#EXTINF:60,blank.d00\n/m/blank.d00\n");
}

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/replace-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so it needs a writable buffer, and the folder
    // can be copied from the pattern only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    target = folder + "/list.m3u8";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before a test begins.
    std::ofstream(target) << "old";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string Read() const {
    std::ifstream in(target);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Counts the names directly in the folder. The target is one of them, so 1 means that no other
  // file is left there.
  size_t Entries() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                             std::filesystem::directory_iterator()));
  }
  std::string folder, target;
};

TEST_F(FileReplacementTest, TheOldFileStaysUntilCommitAndNoNewFileOutlivesAnAbandonedOne) {
  std::string problem;
  {
    // The block ends the life of this replacement without a Commit, which is how it is abandoned.
    auto abandoned = FileReplacement::Begin(target, false, &problem);
    ASSERT_TRUE(abandoned) << problem;
    EXPECT_EQ(Entries(), 1u);  // the new file has no name until it is put in place
    EXPECT_EQ(Read(), "old");
  }
  EXPECT_EQ(Entries(), 1u);
  EXPECT_EQ(Read(), "old");

  auto replacement = FileReplacement::Begin(target, false, &problem);
  ASSERT_TRUE(replacement) << problem;
  ASSERT_TRUE(replacement->Commit("new", &problem)) << problem;
  EXPECT_EQ(Read(), "new");
  EXPECT_EQ(Entries(), 1u);
}

// The file a link leads to is replaced, in its own folder, and the links stay links: one
// link, a chain of them, a relative one from another folder, and one that leads nowhere yet.
TEST_F(FileReplacementTest, ALinkIsWrittenThroughAndStaysALink) {
  namespace fs = std::filesystem;
  fs::create_directories(folder + "/real");
  fs::create_directories(folder + "/lists");
  std::ofstream(folder + "/real/kept.m3u8") << "old";
  // A relative link is resolved from the folder it lies in, here lists, and not from the folder of
  // the link that leads to it.
  fs::create_symlink("../real/kept.m3u8", folder + "/lists/relative.m3u8");
  fs::create_symlink(folder + "/lists/relative.m3u8", folder + "/chain.m3u8");
  fs::create_symlink(folder + "/real/new.m3u8", folder + "/dangling.m3u8");
  struct Case {
    const char* link;
    const char* target;
  };
  const Case cases[] = {
      {"lists/relative.m3u8", "real/kept.m3u8"},
      {"chain.m3u8", "real/kept.m3u8"},
      {"dangling.m3u8", "real/new.m3u8"},
  };
  for (const Case& c : cases) {
    std::string problem;
    // The text written is the link's own name. Two cases end in the same file, so the second could
    // not pass on what the first had left there.
    ASSERT_TRUE(ReplaceFile(folder + "/" + c.link, c.link, false, &problem)) << problem;
    EXPECT_TRUE(fs::is_symlink(folder + "/" + c.link)) << c.link;
    std::ifstream in(folder + "/" + c.target);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), c.link) << c.link;
  }
  // The two are kept.m3u8 and new.m3u8, so no temporary file stayed behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder + "/real"), fs::directory_iterator()), 2);
}

TEST_F(FileReplacementTest, AFolderThatCannotBeWrittenIsKnownAtTheStart) {
  std::string problem;
  // Begin itself has to fail, before a caller has done the work of making the text.
  EXPECT_FALSE(FileReplacement::Begin(folder + "/no/list.m3u8", false, &problem));
  EXPECT_NE(problem.find("cannot write " + folder + "/no/list.m3u8"), std::string::npos) << problem;
  if (geteuid() != 0) {  // root writes into any folder
    // Mode 0500 lets the owner list and enter the folder but not create a name in it.
    chmod(folder.c_str(), 0500);
    // This is no ASSERT, because that would return before the mode is restored, and TearDown could
    // then not delete the file inside.
    EXPECT_FALSE(FileReplacement::Begin(target, false, &problem));
    chmod(folder.c_str(), 0700);
  }
  EXPECT_EQ(Read(), "old");
}

}  // namespace
