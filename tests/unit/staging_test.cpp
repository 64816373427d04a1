// Path classification and the staging of archive members into private temporary folders.
#include "decoder/staging.h"

#include <binio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "component/module_values.h"
#include "decoder/staging_provider.h"
#include "support/file_size_limit.h"
#include "support/test_host.h"

namespace {

// One path and the split expected of it. Both offsets count bytes from the start of the path, so a
// name is read by adding name_offset to the path itself, not to what follows the prefix.
struct SplitCase {
  const char* path;
  // True once the path holds a '|', even with nothing after it, as the "a.zip|" row shows.
  bool is_archive_member;
  // Length up to and including the last "//", or 0 without one. In "a//b//c/d" the last pair sits
  // at bytes 4 and 5, which gives 6.
  uint32_t prefix_length;
  // Start of the last path component, found by looking for a separator after the prefix. With no
  // separator there it falls back to the byte after '|', or to 0, so it can be smaller than
  // prefix_length: "///x" gives 3 and 0, and "/x/a.zip|dir//tune.ksm" gives 14 and 9.
  uint32_t name_offset;
};

const SplitCase kSplitCases[] = {
    {"C:\\music\\song.d00", false, 0, 9},
    {"file://C:\\music\\song.d00", false, 7, 16},
    {"/home/user/song.hsc", false, 0, 11},
    // Both slashes of the last pair are part of the prefix.
    {"file:///home/song.hsc", false, 8, 13},
    {"a//b//c/d", false, 6, 8},
    {"///x", false, 3, 0},
    {"C:\\a.zip|songs\\tune.ksm", true, 0, 15},
    {"/x/a.zip|dir/sub/tune.ksm", true, 0, 17},
    {"/x/a.zip|tune.ksm", true, 0, 9},
    {"/x/a.zip|dir//tune.ksm", true, 14, 9},
    {"unpack://C:\\a.rar|b.d00", true, 9, 18},
    {"a.zip|", true, 0, 6},
    {"/m\xC3\xBCsik/\xC3\xBC.hsc", false, 0, 8},
    {"song.hsc", false, 0, 0},
    {"", false, 0, 0},
};

// Each expectation prints the path, because the loop carries on after a failure and the row could
// not be told otherwise.
TEST(SplitLocationPath, FindsMemberPrefixAndName) {
  for (const SplitCase& c : kSplitCases) {
    LocationSplit split = SplitLocationPath(c.path);
    EXPECT_EQ(split.is_archive_member, c.is_archive_member) << c.path;
    EXPECT_EQ(split.prefix_length, c.prefix_length) << c.path;
    EXPECT_EQ(split.name_offset, c.name_offset) << c.path;
  }
}

constexpr char kArchive[] = "/music/songs.zip";

// Host path of a member of kArchive. The separators in the member are passed on as written, which
// lets tests ask with a backslash for a member that was added with a slash.
std::string MemberPath(const std::string& member) { return TestHost::MemberPath(kArchive, member); }

// Looks for '/' alone, as staged copies are local paths here; a path without one is answered
// whole.
std::string NameOf(const TextBuffer& path) {
  size_t slash = path.Str().rfind('/');
  return slash == std::string::npos ? path.Str() : path.Str().substr(slash + 1);
}

// The part before the last '/', without the slash, so that it compares equal to StagingFolder. A
// path without a slash gives an empty string.
std::string FolderOf(const TextBuffer& path) {
  size_t slash = path.Str().rfind('/');
  return slash == std::string::npos ? std::string() : path.Str().substr(0, slash);
}

// A file that cannot be read fails the test but does not stop it, and the bytes are returned
// anyway for the caller's comparison.
std::string Contents(const TextBuffer& path) {
  std::string bytes;
  EXPECT_TRUE(ReadLocalFile(path.Str(), &bytes)) << path.Str();
  return bytes;
}

// Every test leaves the temporary folder as it found it, whatever it staged.
class StagingTest : public HostedTest {
 protected:
  // The copies go first, since the last check demands an empty temporary folder. The size limit is
  // lifted here as well because a fatal assertion can leave a test before its own reset, and the
  // limit would then reach into later tests.
  void TearDown() override {
    copies.Delete();
    LimitTemporaryFileSize(-1);
    EXPECT_TRUE(temp.LeftEmpty());
  }
  // Owner of what the test stages: the folder, the track copy and the companions. Tests that use a
  // second owner must delete that one themselves, or the check in TearDown fails.
  StagedCopies copies;
  TextBuffer local;
};

// The files need not exist: a plain path is resolved as text, with the part up to "//" taken off,
// and the host is not asked to open anything.
TEST_F(StagingTest, PlainPathsResolveWithoutCopying) {
  for (const auto& [path, expected] : std::vector<std::pair<std::string, std::string>>{
           {"C:\\music\\song.d00", "C:\\music\\song.d00"},
           {"file://C:\\music\\song.d00", "C:\\music\\song.d00"},
           {"/home/user/song.hsc", "/home/user/song.hsc"}}) {
    ASSERT_TRUE(ResolveTrackFile(path.c_str(), copies, local)) << path;
    EXPECT_EQ(local.Str(), expected);
    EXPECT_TRUE(copies.StagedTrackPath.Empty());
    EXPECT_TRUE(copies.StagedCompanionPath.Empty());
    EXPECT_TRUE(copies.StagingFolder.Empty());
  }
  EXPECT_TRUE(host.AttemptedPaths().empty());
}

TEST_F(StagingTest, KsmMemberIsCopiedWithItsCompanionFromTheSameArchiveFolder) {
  // The length is given explicitly because the bytes include a NUL, at which a plain literal would
  // end after "KSM". The NUL and the 0xFF also show that the copy is binary.
  const std::string track("KSM\0\x01\xFF track", 12);
  host.AddArchiveMember(kArchive, "songs/tune.ksm", track);
  host.AddArchiveMember(kArchive, "songs/insts.dat", "instrument bank");
  // A decoy in the archive's root: a companion looked up by bare name, without the track's folder,
  // would bring these bytes.
  host.AddArchiveMember(kArchive, "insts.dat", "the wrong folder's bank");

  // Asked for with a backslash although the member was added with a slash. The path the host sees
  // for the companion keeps that backslash, as the list of opened paths shows.
  ASSERT_TRUE(ResolveTrackFile(MemberPath("songs\\tune.ksm").c_str(), copies, local));
  EXPECT_EQ(local.Str(), copies.StagedTrackPath.Str());
  EXPECT_EQ(NameOf(copies.StagedTrackPath), "tune.ksm");
  EXPECT_EQ(Contents(copies.StagedTrackPath), track);
  EXPECT_EQ(NameOf(copies.StagedCompanionPath), "insts.dat");
  EXPECT_EQ(Contents(copies.StagedCompanionPath), "instrument bank");
  // Both copies sit in one private folder directly inside the temporary folder.
  EXPECT_EQ(FolderOf(copies.StagedTrackPath), copies.StagingFolder.Str());
  EXPECT_EQ(FolderOf(copies.StagedCompanionPath), copies.StagingFolder.Str());
  EXPECT_EQ(FolderOf(copies.StagingFolder), temp.Path());
  // The order matters: the track is opened first and its companion second, each of them once.
  EXPECT_EQ(host.OpenedPaths(), (std::vector<std::string>{MemberPath("songs\\tune.ksm"),
                                                          MemberPath("songs\\insts.dat")}));
  EXPECT_EQ(host.OutstandingReferences(), 0);
  EXPECT_TRUE(host.Messages().empty());

  // Delete removes the files and also empties the paths, so the call that follows in TearDown
  // finds nothing left to do.
  copies.Delete();
  EXPECT_TRUE(copies.StagedTrackPath.Empty());
  EXPECT_TRUE(copies.StagedCompanionPath.Empty());
  EXPECT_TRUE(copies.StagingFolder.Empty());
  EXPECT_TRUE(temp.LeftEmpty());
}

struct CompanionCase {
  const char* member;     // the track, inside folder "dir/"
  const char* companion;  // the companion staged beside it; empty when none
};

// A ".sci" track needs its first three bytes plus "patch.003", with their case kept: "BATTLE.SCI"
// gives "BATpatch.003". Short names run into the extension, so "a.sci" gives "a.s" and then
// "a.spatch.003". Only the last extension counts, which is why "tune.ksm.bak" has no companion.
const CompanionCase kCompanionCases[] = {
    {"tune.ksm", "insts.dat"},
    {"TUNE.KSM", "insts.dat"},  // the extension is compared ignoring case
    {"battle.sci", "batpatch.003"},
    {"BATTLE.SCI", "BATpatch.003"},
    {"a.sci", "a.spatch.003"},  // three bytes of the name, the dot included
    {".sci", ".scpatch.003"},
    {"song.rol", ""},  // its bank is not staged
    {"song.hsc", ""},
    {"tune.ksm.bak", ""},
};

TEST_F(StagingTest, StagesTheCompanionItsFormatNeeds) {
  int folder = 0;
  for (const CompanionCase& c : kCompanionCases) {
    // Each case in its own archive folder, with every companion name on offer, so only the
    // rule decides what is staged.
    const std::string dir = "case" + std::to_string(folder++) + "/";
    host.AddArchiveMember(kArchive, dir + c.member, "track");
    for (const char* name : {"insts.dat", "batpatch.003", "BATpatch.003", "a.spatch.003",
                             ".scpatch.003", "standard.bnk"}) {
      host.AddArchiveMember(kArchive, dir + name, std::string("companion ") + name);
    }
    // The host's list of attempts grows over the whole test, so each case is judged by the
    // difference: 2 for a track with a companion, 1 for a track alone.
    size_t attempted_before = host.AttemptedPaths().size();

    // A fresh owner for each case keeps one case's companion from being taken for the next one's.
    StagedCopies staged;
    ASSERT_TRUE(ResolveTrackFile(MemberPath(dir + c.member).c_str(), staged, local)) << c.member;
    EXPECT_EQ(NameOf(staged.StagedTrackPath), c.member);
    EXPECT_EQ(Contents(staged.StagedTrackPath), "track");
    size_t attempted = host.AttemptedPaths().size() - attempted_before;
    if (*c.companion) {
      EXPECT_EQ(NameOf(staged.StagedCompanionPath), c.companion) << c.member;
      EXPECT_EQ(FolderOf(staged.StagedCompanionPath), staged.StagingFolder.Str());
      EXPECT_EQ(Contents(staged.StagedCompanionPath), std::string("companion ") + c.companion);
      EXPECT_EQ(attempted, 2u) << c.member;
    } else {
      EXPECT_TRUE(staged.StagedCompanionPath.Empty()) << c.member;
      EXPECT_EQ(attempted, 1u) << c.member;
    }
    // Deleted inside the loop, because TearDown deletes only the fixture's own copies.
    staged.Delete();
    EXPECT_TRUE(temp.LeftEmpty()) << c.member;
  }
}

// A companion that is not in the archive does not make the track fail: resolving still succeeds,
// and the empty companion path is the only trace.
TEST_F(StagingTest, MissingCompanionLeavesTheTrackStaged) {
  host.AddArchiveMember(kArchive, "tune.ksm", "track");
  ASSERT_TRUE(ResolveTrackFile(MemberPath("tune.ksm").c_str(), copies, local));
  EXPECT_EQ(Contents(copies.StagedTrackPath), "track");
  EXPECT_TRUE(copies.StagedCompanionPath.Empty());
}

// Three ways to get no bytes: a member of length zero, a read that fails and a member that does
// not exist. All are treated alike and without a console message, and an empty member counts as a
// failure, not as an empty copy.
TEST_F(StagingTest, MembersThatCannotBeReadStageNothing) {
  host.AddArchiveMember(kArchive, "empty.hsc", "");
  host.AddArchiveMember(kArchive, "unreadable.hsc", "bytes");
  host.FailReadOf(MemberPath("unreadable.hsc"));
  for (const char* member : {"empty.hsc", "unreadable.hsc", "missing.hsc"}) {
    TextBuffer target("before");
    EXPECT_FALSE(ResolveTrackFile(MemberPath(member).c_str(), copies, local)) << member;
    // The 17 is the length of "/music/songs.zip|", the part of the path that the member name is
    // appended to. The preset "before" shows that the target is not touched when the source cannot
    // be read.
    EXPECT_FALSE(StageFile("/music/songs.zip|", 17, member, target, copies));
    EXPECT_STREQ(target.Get(), "before") << member;
    EXPECT_TRUE(copies.StagedTrackPath.Empty());
    EXPECT_TRUE(copies.StagingFolder.Empty()) << "no folder is made for a source not read";
  }
  EXPECT_TRUE(temp.LeftEmpty());
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_EQ(host.OutstandingReferences(), 0);
}

// Names that would put the copy outside its folder, or on the folder itself.
TEST_F(StagingTest, NamesThatCannotBeAFileNameAreRefused) {
  // This member exists, so its refusal comes from the name. The prefix ends after "dir//" and no
  // separator follows, so the name falls back to the start after '|' and is "dir//tune.hsc",
  // slashes included.
  host.AddArchiveMember(kArchive, "dir//tune.hsc", "track");
  for (const char* path : {"/music/songs.zip|", "/music/songs.zip|dir/.", "/music/songs.zip|..",
                           "/music/songs.zip|dir//tune.hsc"}) {
    EXPECT_FALSE(ResolveTrackFile(path, copies, local)) << path;
  }
  TextBuffer target;
  EXPECT_FALSE(StageFile("/music/songs.zip|", 17, "../escape.hsc", target, copies));
  EXPECT_TRUE(copies.StagingFolder.Empty());
  // Names are checked before the host is asked, so a refused one causes no open at all.
  EXPECT_TRUE(host.AttemptedPaths().empty());
}

TEST_F(StagingTest, MissingTemporaryFolderFailsSilently) {
  host.AddArchiveMember(kArchive, "tune.hsc", "track");
  temp.PointTmpdirAt(temp.MissingFolder());
  // Left over from an earlier track, as it were. It must not survive a failed attempt, or a caller
  // could take the old path for the new copy.
  copies.StagedTrackPath.Set("stale");
  EXPECT_FALSE(ResolveTrackFile(MemberPath("tune.hsc").c_str(), copies, local));
  EXPECT_TRUE(copies.StagedTrackPath.Empty());
  EXPECT_TRUE(copies.StagingFolder.Empty());
  // The missing folder is not created on the way; staging depends on it being there.
  EXPECT_FALSE(LocalFileExists(temp.MissingFolder()));
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_EQ(host.OutstandingReferences(), 0);
}

// The private folder exists but the copy cannot be made in it (a name too long for the
// file system): the folder is still the owner's to remove.
TEST_F(StagingTest, CopyThatCannotBeCreatedLeavesOnlyTheFolderForDelete) {
  // 304 bytes in all, above the 255 that common file systems allow for one name. The folder can
  // therefore be made but not the file in it, which leaves StagedTrackPath empty and StagingFolder
  // set.
  std::string name = std::string(300, 'n') + ".hsc";
  host.AddArchiveMember(kArchive, name, "track");
  EXPECT_FALSE(ResolveTrackFile(MemberPath(name).c_str(), copies, local));
  EXPECT_TRUE(copies.StagedTrackPath.Empty());
  EXPECT_FALSE(copies.StagingFolder.Empty());
  EXPECT_TRUE(host.Messages().empty());
  copies.Delete();
  EXPECT_TRUE(temp.LeftEmpty());
}

TEST_F(StagingTest, FailedWriteIsReportedAndThePartialCopyDeleted) {
  // The label is what the console message carries as its source, so it is set to a known value
  // here and taken back afterwards for the tests that follow.
  SetComponentLabel("foo_opalsong");
  host.AddArchiveMember(kArchive, "tune.hsc", std::string(1000, 'x'));
  // With 10 bytes allowed and 1000 to write, the file is created but cannot be completed.
  LimitTemporaryFileSize(10);
  EXPECT_FALSE(ResolveTrackFile(MemberPath("tune.hsc").c_str(), copies, local));
  LimitTemporaryFileSize(-1);
  SetComponentLabel(nullptr);

  auto messages = host.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].level, 3);
  EXPECT_EQ(messages[0].text, "write file error.");
  EXPECT_EQ(messages[0].source, "foo_opalsong");
  // The path stays recorded although resolving failed, because Delete finds the partial copy
  // through it. A set path is therefore no proof of a whole copy; the result of ResolveTrackFile
  // is.
  ASSERT_FALSE(copies.StagedTrackPath.Empty());
  EXPECT_TRUE(LocalFileExists(copies.StagedTrackPath.Str()));
  EXPECT_EQ(host.OutstandingReferences(), 0);
  copies.Delete();
  EXPECT_TRUE(temp.LeftEmpty());
}

TEST_F(StagingTest, CopyHoldsOnlyTheBytesTheHostDelivered) {
  host.AddArchiveMember(kArchive, "short.hsc", "ten bytes!");
  // The host claims 4096 bytes and delivers 10. The copy must end after those 10 and not be padded
  // to the claimed size.
  host.ReportSizeOf(MemberPath("short.hsc"), 4096);
  ASSERT_TRUE(ResolveTrackFile(MemberPath("short.hsc").c_str(), copies, local));
  EXPECT_EQ(Contents(copies.StagedTrackPath), "ten bytes!");
}

TEST_F(StagingTest, SizeBeyondThirtyTwoBitsIsNotCutDown) {
  host.AddArchiveMember(kArchive, "huge.hsc", "ten bytes!");
  // Cut down to 32 bits this size would be 10, exactly the length of the member, and the copy
  // would seem to succeed. Only a check on the full 64-bit value makes it fail.
  host.ReportSizeOf(MemberPath("huge.hsc"), (uint64_t{1} << 32) + 10);
  EXPECT_FALSE(ResolveTrackFile(MemberPath("huge.hsc").c_str(), copies, local));
  EXPECT_TRUE(copies.StagingFolder.Empty());
  EXPECT_EQ(host.OutstandingReferences(), 0);
}

// Each owner gets a folder of its own, so equal file names do not collide, and deleting one
// owner's copies leaves the other's in place.
TEST_F(StagingTest, SameNameStagedTwiceAtOnceStaysApart) {
  host.AddArchiveMember(kArchive, "one/tune.hsc", "first");
  host.AddArchiveMember(kArchive, "two/tune.hsc", "second");
  StagedCopies other;
  ASSERT_TRUE(ResolveTrackFile(MemberPath("one/tune.hsc").c_str(), copies, local));
  TextBuffer other_local;
  ASSERT_TRUE(ResolveTrackFile(MemberPath("two/tune.hsc").c_str(), other, other_local));
  EXPECT_NE(local.Str(), other_local.Str());
  EXPECT_EQ(NameOf(other.StagedTrackPath), "tune.hsc");
  other.Delete();
  EXPECT_EQ(Contents(copies.StagedTrackPath), "first");
}

TEST_F(StagingTest, UnicodeNameIsKept) {
  // The literal is split after \xBC because a hex escape takes every hex digit that follows, and
  // the "be" of "ber" would be read as part of it.
  const std::string name =
      "\xC3\xBC"
      "ber M\xC3\xBCsik.d00";
  host.AddArchiveMember(kArchive, "m\xC3\xA4rz/" + name, "track");
  ASSERT_TRUE(ResolveTrackFile(MemberPath("m\xC3\xA4rz/" + name).c_str(), copies, local));
  EXPECT_EQ(NameOf(copies.StagedTrackPath), name);
  EXPECT_EQ(Contents(copies.StagedTrackPath), "track");
}

// Delete may be called on an owner that never staged anything; TearDown relies on this after tests
// that stage nothing or have already deleted.
TEST_F(StagingTest, DeleteOfNothingStagedDoesNothing) {
  copies.Delete();
  EXPECT_TRUE(copies.StagedTrackPath.Empty());
  EXPECT_TRUE(copies.StagingFolder.Empty());
}

}  // namespace

namespace {

// A real song and its companion, archived, arrive byte for byte beside each other.
TEST_F(StagingTest, CorpusKsmAndItsCompanionArriveWhole) {
  OPALSONG_CORPUS_FILE(song, "BEGIN.KSM");
  OPALSONG_CORPUS_FILE(bank, "insts.dat");
  ASSERT_TRUE(host.AddArchiveMemberFromFile(kArchive, "ken/BEGIN.KSM", song));
  ASSERT_TRUE(host.AddArchiveMemberFromFile(kArchive, "ken/insts.dat", bank));
  // The extension is in capitals here, while the companion is still looked for as "insts.dat".
  ASSERT_TRUE(ResolveTrackFile(MemberPath("ken\\BEGIN.KSM").c_str(), copies, local));
  std::string original, copy;
  ASSERT_TRUE(ReadLocalFile(song, &original));
  ASSERT_TRUE(ReadLocalFile(local.Str(), &copy));
  EXPECT_EQ(copy, original);
  ASSERT_TRUE(ReadLocalFile(bank, &original));
  ASSERT_TRUE(ReadLocalFile(copies.StagedCompanionPath.Str(), &copy));
  EXPECT_EQ(copy, original);
}

}  // namespace

// --- Companions staged when AdPlug's loader asks for them ---

namespace {

// Opens `path` through the provider as a loader would; answers the bytes, or "(none)".
std::string LoaderOpen(const StagingFileProvider& provider, const std::string& path) {
  // Null means that the provider could not open or stage the file. A stream that was opened goes
  // back through the provider's close once it has been read.
  binistream* stream = provider.open(path);
  if (!stream) return "(none)";
  std::string bytes;
  while (true) {
    // The end shows only after a read has gone past it, so eof is tested between reading and
    // appending. Testing before the read would add one byte that is not in the file.
    const char byte = static_cast<char>(stream->readInt(1));
    if (stream->eof()) break;
    bytes += byte;
  }
  provider.close(stream);
  return bytes;
}

// Adds the archive around a track to the staging fixture. Everything staged on a loader's request
// goes to the same owner as the track, so the inherited TearDown covers it too.
class ProviderTest : public StagingTest {
 protected:
  // Stages "dir/song.rol" and offers its bank, a file in another folder and one in a
  // subfolder; answers the copy's folder.
  std::string StageSong(const char* member = "dir/song.rol") {
    host.AddArchiveMember(kArchive, member, "song");
    host.AddArchiveMember(kArchive, "dir/standard.bnk", "bank");
    host.AddArchiveMember(kArchive, "standard.bnk", "the wrong folder's bank");
    host.AddArchiveMember(kArchive, "dir/sub/x.bnk", "deeper");
    EXPECT_TRUE(ResolveTrackFile(MemberPath(member).c_str(), copies, local));
    return copies.StagingFolder.Str();
  }
  // Counts attempts to open a member, failed ones included, which is how the tests tell a
  // remembered miss from a new search. The path must match exactly, separators included.
  size_t Attempts(const std::string& member) const {
    const std::vector<std::string> attempted = host.AttemptedPaths();
    return static_cast<size_t>(std::count(attempted.begin(), attempted.end(), MemberPath(member)));
  }
};

TEST_F(ProviderTest, SiblingAskedForIsStagedBesideTheTrackOnceAndDeletedWithIt) {
  const std::string folder = StageSong();
  const std::string host_path = MemberPath("dir/song.rol");
  // The last argument says that the track's fixed companion was already tried when the track was
  // staged. The provider gets the track's host path to find siblings in the archive, and the owner
  // to record them in.
  const StagingFileProvider provider(host_path.c_str(), copies, true);
  EXPECT_EQ(LoaderOpen(provider, local.Str()), "song");
  EXPECT_EQ(LoaderOpen(provider, folder + "/standard.bnk"), "bank");
  EXPECT_EQ(LoaderOpen(provider, folder + "/standard.bnk"), "bank");
  EXPECT_EQ(Attempts("dir/standard.bnk"), 1u) << "staged once, then only opened";
  ASSERT_EQ(copies.LoaderCompanionPaths.size(), 1u);
  EXPECT_EQ(copies.LoaderCompanionPaths[0].Str(), folder + "/standard.bnk");
  EXPECT_EQ(Attempts("dir/song.rol"), 1u) << "the track itself is not staged again";
  EXPECT_TRUE(copies.StagedCompanionPath.Empty());
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_EQ(host.OutstandingReferences(), 0);
  copies.Delete();
  EXPECT_TRUE(copies.LoaderCompanionPaths.empty());
  EXPECT_TRUE(temp.LeftEmpty());
}

TEST_F(ProviderTest, OnlyPlainNamesInTheStagingFolderAreStaged) {
  const std::string folder = StageSong();
  const std::string host_path = MemberPath("dir/song.rol");
  const StagingFileProvider provider(host_path.c_str(), copies, true);
  const size_t attempts_before = host.AttemptedPaths().size();
  // Several of these name members that do exist, so the refusal is not for lack of a file. The
  // path with "x" added begins with the same characters as the staging folder but lies in another
  // folder, which a bare prefix comparison would miss.
  for (const std::string& path : {folder + "/sub/x.bnk", folder + "/..", folder + "x/standard.bnk",
                                  temp.Path() + "/standard.bnk", std::string("standard.bnk")}) {
    EXPECT_EQ(LoaderOpen(provider, path), "(none)") << path;
  }
  EXPECT_EQ(host.AttemptedPaths().size(), attempts_before);
  EXPECT_TRUE(copies.LoaderCompanionPaths.empty());
}

TEST_F(ProviderTest, MissingSiblingIsLookedForOnceAndAnswersNone) {
  const std::string folder = StageSong();
  const std::string host_path = MemberPath("dir/song.rol");
  const StagingFileProvider provider(host_path.c_str(), copies, true);
  // A miss is remembered as well: the second request answers none without asking the host again.
  EXPECT_EQ(LoaderOpen(provider, folder + "/song.ins"), "(none)");
  EXPECT_EQ(LoaderOpen(provider, folder + "/song.ins"), "(none)");
  EXPECT_EQ(Attempts("dir/song.ins"), 1u);
  EXPECT_TRUE(copies.LoaderCompanionPaths.empty());
  EXPECT_TRUE(host.Messages().empty());
}

// The fixed companion of a ".ksm" track was tried with the track: when the loader asks for
// it, it is only opened, whether it was staged or not, so nothing is retried.
TEST_F(ProviderTest, FixedCompanionIsNotStagedAgain) {
  host.AddArchiveMember(kArchive, "dir/tune.ksm", "track");
  ASSERT_TRUE(ResolveTrackFile(MemberPath("dir/tune.ksm").c_str(), copies, local));
  ASSERT_TRUE(copies.StagedCompanionPath.Empty()) << "no bank in the archive";
  host.AddArchiveMember(kArchive, "dir/insts.dat", "bank, added too late");
  const std::string host_path = MemberPath("dir/tune.ksm");
  const StagingFileProvider provider(host_path.c_str(), copies, true);
  EXPECT_EQ(LoaderOpen(provider, copies.StagingFolder.Str() + "/insts.dat"), "(none)");
  // The single attempt was made by ResolveTrackFile, before the bank was added to the archive; the
  // provider has not asked again.
  EXPECT_EQ(Attempts("dir/insts.dat"), 1u);

  // An owner that staged the track alone (the subsong enumeration) has it staged when asked.
  StagedCopies alone;
  ASSERT_TRUE(StageFile(MemberPath("dir/").c_str(),
                        static_cast<uint32_t>(MemberPath("dir/").size()), "tune.ksm",
                        alone.StagedTrackPath, alone));
  // With false nothing is taken as tried, so the same request that was only opened above now leads
  // to staging.
  const StagingFileProvider enumeration(host_path.c_str(), alone, false);
  EXPECT_EQ(LoaderOpen(enumeration, alone.StagingFolder.Str() + "/insts.dat"),
            "bank, added too late");
  alone.Delete();
}

TEST_F(ProviderTest, FailedWriteOfAnAskedSiblingIsReportedAndAnswersNone) {
  const std::string folder = StageSong();
  const std::string host_path = MemberPath("dir/song.rol");
  const StagingFileProvider provider(host_path.c_str(), copies, true);
  // Set only after StageSong, since the four bytes of the track itself would not fit under this
  // limit either.
  LimitTemporaryFileSize(2);
  EXPECT_EQ(LoaderOpen(provider, folder + "/standard.bnk"), "(none)");
  LimitTemporaryFileSize(-1);
  const std::vector<ConsoleRecord> messages = host.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, kWriteFileErrorMessage);
  // The partial copy is the owner's to delete.
  ASSERT_EQ(copies.LoaderCompanionPaths.size(), 1u);
  EXPECT_TRUE(LocalFileExists(copies.LoaderCompanionPaths[0].Str()));
  // The limit is lifted by now, yet the answer remains none: a failed attempt is remembered, and
  // the partial file on disk is not handed to the loader as if it were complete.
  EXPECT_EQ(LoaderOpen(provider, folder + "/standard.bnk"), "(none)") << "not the partial copy";
  EXPECT_EQ(Attempts("dir/standard.bnk"), 1u);
}

// Beside a track staged under a generated name (as on Windows, where AdPlug cannot be given
// the member's own), what the loader asks for stands for the member's own companions.
TEST(MemberNameOf, MapsTheGeneratedNamesCompanionsToTheMembers) {
  struct Case {
    const char* member;  // the track's member name
    const char* staged;  // the name its copy was staged under
    const char* asked;   // what the loader asks for beside it
    const char* stands_for;
  };
  // Two rules apply. A name made of the copy's first three bytes and "patch.003" takes the
  // member's first three bytes instead, and "Ł" alone is two of them, so "trapatch.003" becomes
  // "Łcpatch.003". A name whose whole stem is the copy's takes the member's stem. Octal escapes
  // stop after three digits, so the "c" that follows is not swallowed.
  const Case cases[] = {
      {"tune.sci", "tune.sci", "tunpatch.003", "tunpatch.003"},  // its own name: unchanged
      {"\305\201ce.sci", "track.sci", "trapatch.003", "\305\201cpatch.003"},  // "Łce.sci"
      {"\305\201ce.sng", "track.sng", "track.ins", "\305\201ce.ins"},
      {"\305\201ce.mus", "track.mus", "track.snd", "\305\201ce.snd"},
      {"\305\201ce", "track", "track.ins", "\305\201ce.ins"},
      {"\305\201ce.rol", "track.rol", "standard.bnk", "standard.bnk"},
      {"\305\201ce.ksm", "track.ksm", "insts.dat", "insts.dat"},
      {"\305\201ce.sng", "track.sng", "tracks.ins", "tracks.ins"},  // not the stem
  };
  for (const Case& c : cases) {
    // The paths are set by hand and no file is made, as the mapping works on names alone.
    StagedCopies copies;
    copies.StagingFolder.Set("/tmp/opalsong-x");
    copies.StagedTrackPath.Set((std::string("/tmp/opalsong-x/") + c.staged).c_str());
    const std::string host_path = MemberPath(std::string("dir/") + c.member);
    EXPECT_EQ(MemberNameOf(c.asked, host_path.c_str(), copies), c.stands_for) << c.asked;
  }
  // Beside no staged track every name stands for itself.
  EXPECT_EQ(MemberNameOf("track.ins", MemberPath("a.sng").c_str(), StagedCopies()), "track.ins");
}

// A track that was not staged opens every path as AdPlug's own provider does.
TEST_F(ProviderTest, LocalTrackOpensPathsUnchanged) {
  const std::string bank = temp.Path() + "/standard.bnk";
  ASSERT_TRUE(WriteLocalFile(bank, "local bank"));
  ASSERT_TRUE(ResolveTrackFile((temp.Path() + "/song.rol").c_str(), copies, local));
  // No folder was staged, so no path can lie in one, and requests go straight to the local file
  // system instead of the host.
  const StagingFileProvider provider(local.Get(), copies, true);
  EXPECT_EQ(LoaderOpen(provider, bank), "local bank");
  EXPECT_EQ(LoaderOpen(provider, temp.Path() + "/missing.bnk"), "(none)");
  EXPECT_TRUE(host.AttemptedPaths().empty());
  // The test wrote this file itself and no owner recorded it, so Delete would leave it behind and
  // the check in TearDown would fail.
  std::remove(bank.c_str());
}

}  // namespace
