// Playlists read as input: the entries of M3U and PLS texts, and where their paths lead.
#include <gtest/gtest.h>

#include <filesystem>

#include "hostapp/output/playlist_text.h"
#include "hostapp/scan/playlist_files.h"

namespace {

// Parses playlist texts into entries, resolves their locations to paths, and checks that what
// PlaylistText writes comes back through both steps. The parsing tests reduce each parsed line to
// an Entry, so that whole lists can be compared at once. The round trips run the writer first,
// then ParsePlaylist, and the last one also ResolvePlaylistLocation with the folder the paths were
// made relative to.
struct Entry {
  std::string location;
  int32_t number;
  size_t line;
  bool operator==(const Entry& other) const {
    return location == other.location && number == other.number && line == other.line;
  }
};

// Keeps the order in which the parser returns the lines, which the PLS test relies on.
std::vector<Entry> Entries(const std::string& bytes, PlaylistFormat format) {
  std::vector<Entry> entries;
  for (const PlaylistLine& line : ParsePlaylist(bytes, format))
    entries.push_back({line.location, line.number, line.line});
  return entries;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Entry.
// Without it a failed comparison would print the bytes of the struct instead of its fields.
void PrintTo(const Entry& entry, std::ostream* out) {
  *out << "{" << entry.location << ", " << entry.number << ", line " << entry.line << "}";
}

constexpr int32_t kNone = kNoSubsongNamed;

TEST(ParsePlaylist, TakesTheEntriesOfM3uAndTheSubsongsItNames) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      {"an extended M3U, lines ended as Windows ends them, blanks around",
       "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:36,Vibrants - Volly3\r\n  VIB.D00 \r\n\r\n\tsongs/a "
       "b.hsc\r\n",
       {{"VIB.D00", kNone, 3}, {"songs/a b.hsc", kNone, 5}}},
      {"a plain M3U with no header, and a last line without its end",
       "a.hsc\nb.hsc",
       {{"a.hsc", kNone, 1}, {"b.hsc", kNone, 2}}},
      {"opalsong's subsong line names the entry after it, and only that one",
       "#EXTM3U\n#EXTINF:2,three.d00 [2/3]\n#OPALSONG:subsong=2\nthree.d00\nthree.d00\n",
       {{"three.d00", 2, 4}, {"three.d00", kNone, 5}}},
      {"the older form: \"[K/N]\" at the end of the title",
       "#EXTINF:2,Three [1/3]\nthree.d00\n#EXTINF:5,Three [3/3]\nthree.d00\n",
       {{"three.d00", 1, 2}, {"three.d00", 3, 4}}},
      {"the subsong line wins over the title",
       "#EXTINF:2,Three [1/3]\n#opalsong:subsong=3\nthree.d00\n",
       {{"three.d00", 3, 3}}},
      {"titles that only look alike name no subsong",
       "#EXTINF:1,x [0/3]\na\n#EXTINF:1,x [4/3]\nb\n#EXTINF:1,x[1/2]\nc\n#EXTINF:1,x [1/2] y\nd\n"
       "#EXTINF:1,[1/2]\ne\n#EXTINF:1,x [a/2]\nf\n",
       {{"a", kNone, 2},
        {"b", kNone, 4},
        {"c", kNone, 6},
        {"d", kNone, 8},
        {"e", kNone, 10},
        {"f", kNone, 12}}},
      {"a subsong line that names no number, and directives of others",
       "#OPALSONG:subsong=two\n#EXTGRP:AdLib\n#EXTVLCOPT:x=1\na.hsc\n",
       {{"a.hsc", kNone, 4}}},
      {"archive members and URLs are entries like any other",
       "songs.zip|d00/x.d00\nfile:///m/a.hsc\n",
       {{"songs.zip|d00/x.d00", kNone, 1}, {"file:///m/a.hsc", kNone, 2}}},
      {"nothing but comments", "#EXTM3U\n# a note\n", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Entries(c.bytes, PlaylistFormat::kM3u8), c.entries) << c.what;
}

TEST(ParsePlaylist, ReadsALineThatIsNotUtf8InTheAnsiCodePageExceptInM3u8) {
  // Windows-1252 here: 0xE9 is 'é', 0x80 the euro sign.
  const std::string ansi = "caf\xE9 \x80.hsc\n";
  // 0xE9 followed by a blank is not valid UTF-8, so the line is converted: é becomes C3 A9 and the
  // euro sign E2 82 AC.
  EXPECT_EQ(Entries(ansi, PlaylistFormat::kM3u),
            (std::vector<Entry>{{"caf\xC3\xA9 \xE2\x82\xAC.hsc", kNone, 1}}));
  EXPECT_EQ(Entries("[playlist]\nFile1=" + ansi, PlaylistFormat::kPls),
            (std::vector<Entry>{{"caf\xC3\xA9 \xE2\x82\xAC.hsc", kNone, 2}}));
  // An .m3u8 is UTF-8 by definition, so the odd bytes are passed on as they are.
  EXPECT_EQ(Entries(ansi, PlaylistFormat::kM3u8),
            (std::vector<Entry>{{"caf\xE9 \x80.hsc", kNone, 1}}));
  // UTF-8 is taken as it is, in .m3u too.
  EXPECT_EQ(Entries("caf\xC3\xA9.hsc\n", PlaylistFormat::kM3u),
            (std::vector<Entry>{{"caf\xC3\xA9.hsc", kNone, 1}}));
}

TEST(ParsePlaylist, TakesPlsEntriesInTheOrderOfTheirNumbers) {
  const std::string pls =
      "[playlist]\r\nNumberOfEntries=3\r\nFile10=ten.hsc\r\nTitle10=Ten\r\nfile2 = two.d00\r\n"
      "FILE1=songs.zip|one.hsc\r\nLength1=36\r\nFileX=no.hsc\r\nFile3=\r\nVersion=2\r\n";
  // The numbers are compared as numbers: 1, 2, 10, where sorting them as text would put 10 before
  // 2. Each entry keeps the line it stood on, hence 6, 5, 3. Keys match in any case and with
  // blanks around "=", while FileX, which has no number, and File3, which has no path, give no
  // entry.
  EXPECT_EQ(Entries(pls, PlaylistFormat::kPls),
            (std::vector<Entry>{
                {"songs.zip|one.hsc", kNone, 6}, {"two.d00", kNone, 5}, {"ten.hsc", kNone, 3}}));
}

TEST(PlaylistFormatOf, KnowsThePlaylistEndingsInAnyCase) {
  EXPECT_EQ(PlaylistFormatOf("adlib.m3u8"), PlaylistFormat::kM3u8);
  EXPECT_EQ(PlaylistFormatOf("OLD.M3U"), PlaylistFormat::kM3u);
  EXPECT_EQ(PlaylistFormatOf("list.Pls"), PlaylistFormat::kPls);
  EXPECT_EQ(PlaylistFormatOf("song.hsc"), PlaylistFormat::kNone);
  // The name has no dot, so it has no ending.
  EXPECT_EQ(PlaylistFormatOf("m3u"), PlaylistFormat::kNone);
}

TEST(ResolvePlaylistLocation, TakesRelativePathsFromThePlaylistsFolder) {
  struct Case {
    const char* location;
    const char* full;     // empty when refused
    const char* archive;  // for a member
  };
  // The first "|" parts an archive from its member, and "./" is dropped on either side of it.
  // Another URL scheme and an empty archive name are refused.
  const Case cases[] = {
      {"a.hsc", "/m/lists/a.hsc", ""},
      {"sub/./a.hsc", "/m/lists/sub/a.hsc", ""},
      {"../a.hsc", "/m/lists/../a.hsc", ""},  // ".." stays: a link may stand before it
      {"/songs/a.hsc", "/songs/a.hsc", ""},
      {"file:///songs/a%20b.hsc", "/songs/a b.hsc", ""},
      {"../set.zip|d00/x.d00", "/m/lists/../set.zip|d00/x.d00", "/m/lists/../set.zip"},
      {"/set.zip|./x.d00", "/set.zip|x.d00", "/set.zip"},
      {"http://example.com/a.hsc", "", ""},
      {"|x.d00", "", ""},
  };
  for (const Case& c : cases) {
    TrackPath path;
    // Success is an empty text. The path is looked at only then, so the refused cases ask for some
    // message but not for its wording.
    const std::string problem = ResolvePlaylistLocation("/m/lists", c.location, &path);
    if (*c.full == '\0') {
      EXPECT_FALSE(problem.empty()) << c.location;
      continue;
    }
    EXPECT_EQ(problem, "") << c.location;
    EXPECT_EQ(path.full, c.full) << c.location;
    EXPECT_EQ(path.archive, c.archive) << c.location;
  }
}

// What the scan writes, read back: the same paths, and the subsongs it names.
TEST(ParsePlaylist, ReadsBackThePlaylistsTheScanWrites) {
  // Number 0 stands for a song with no subsong to name, and it comes back as kNone. The 1 and 3 of
  // three.d00 have to survive, or both entries would lead to the same subsong.
  const std::vector<PlaylistEntry> written = {
      {"/m/VIB.D00", 0, 1, 36.4, "Volly3", "Vibrants"},
      {"/m/three.d00", 1, 3, 1.5, "Three", ""},
      {"/m/three.d00", 3, 3, 4.5, "Three", ""},
      {"/m/s.zip|x/raw.hsc", 0, 1, 99.5, "", ""},
  };
  std::vector<Entry> read;
  // The line is set to 0 on both sides, as this test is about paths and numbers and not about the
  // layout of the text.
  for (const PlaylistLine& line : ParsePlaylist(PlaylistText(written), PlaylistFormat::kM3u8))
    read.push_back({line.location, line.number, 0});
  EXPECT_EQ(read, (std::vector<Entry>{{"/m/VIB.D00", kNone, 0},
                                      {"/m/three.d00", 1, 0},
                                      {"/m/three.d00", 3, 0},
                                      {"/m/s.zip|x/raw.hsc", kNone, 0}}));
}

// Names that a plain line would not give back (a line's blanks are trimmed, '#' starts a
// comment, a line break ends the line) are written as file URLs, and read back as the
// same paths, absolute or relative.
TEST(ParsePlaylist, ReadsBackEveryNameTheScanWrites) {
  // Several of these names are a problem in one form only: "/m/lists/#1 intro.hsc" is harmless as
  // an absolute path, but relative to /m/lists it would begin with '#' and be skipped as a
  // comment. That is why both forms are written below.
  const std::vector<std::string> paths = {
      "/m/lists/#1 intro.hsc", "/m/lists/ lead.hsc",    "/m/lists/tail.hsc\t",
      "/m/two\nlines.hsc",     "/m/cr\rhere.d00",       "/m/100% a://b.d00",
      "/m/s.zip|#x/ y.hsc",    "/m/bad\xff\xfe.hsc", "/m/lists/plain name.hsc"};
  // The same file: ".." after a folder, "//" inside a path.
  auto normal = [](const std::string& path) {
    // lexically_normal works on the text alone, so none of these files has to exist. It turns
    // "/m/lists/../cr" into "/m/cr".
    return std::filesystem::path(path).lexically_normal().string();
  };
  std::vector<PlaylistEntry> written;
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    written.push_back({path, 0, 1, 1.0, "", ""});
    files.push_back(normal(path));
  }
  for (const char* relative_to : {"", "/m/lists"}) {
    std::vector<std::string> read;
    for (const PlaylistLine& line :
         ParsePlaylist(PlaylistText(written, relative_to), PlaylistFormat::kM3u8)) {
      TrackPath path;
      // The folder must be the one given to PlaylistText, or relative locations would lead
      // elsewhere; absolute ones do not depend on it.
      EXPECT_EQ(ResolvePlaylistLocation("/m/lists", line.location, &path), "") << line.location;
      read.push_back(normal(path.full));
    }
    // Comparing the whole lists also catches an entry that was lost, added or split in two at a
    // line break.
    EXPECT_EQ(read, files) << "relative to '" << relative_to << "'";
  }
}

}  // namespace
