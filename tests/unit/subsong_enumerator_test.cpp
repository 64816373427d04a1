// Subsong enumeration: one entry per subsong with the host's own path, nothing for files that
// are not split, and no staged copy alive when the host sees an entry.
#include "decoder/subsong_enumerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "component/host_access.h"
#include "component/module_values.h"
#include "decoder/adlib_input.h"
#include "support/d00_fixture.h"
#include "support/file_size_limit.h"
#include "support/input_ref.h"
#include "support/recording_host_objects.h"
#include "support/test_host.h"

namespace {

using Entries = std::vector<std::pair<std::string, int32_t>>;

// Runs AdlibSubsongEnumerator against a test host and records each entry it hands to the receiver.
// Songs are written to `songs` or added to the host as archive members, then Enumerate answers 1
// for a file it split and 0 for one it did not. Staged copies go to `temp`, so its contents show
// whether a copy is alive. TearDown repeats two checks after each test: `temp` is empty and no
// host reference is left open.
class SubsongEnumeratorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Undoes the limit that the staging test sets. TearDown also runs after a failed ASSERT, so
    // the limit is lifted on that way out too.
    LimitTemporaryFileSize(-1);
    EXPECT_TRUE(temp.LeftEmpty());
    EXPECT_EQ(host.OutstandingReferences(), 0);
  }

  static std::string ThreeSubsongs() {
    D00Song song;
    // The lengths differ so that a mix-up of subsongs shows in the reported length.
    song.subsong_rows = {2, 12, 28};
    return BuildD00(song);
  }

  SongFolder songs;  // outside `temp`, which then holds only staged copies
  InstalledTestHost host;
  ScopedTempDir temp;
  AdlibSubsongEnumerator enumerator;
  RecordingLocationReceiver receiver;
};

TEST_F(SubsongEnumeratorTest, ThreeSubsongsGiveThreeEntriesWithTheHostsPath) {
  const std::string path = songs.Write("three.d00", ThreeSubsongs());
  // The null third argument means the host has no file open yet, so the enumerator opens the path
  // itself.
  EXPECT_EQ(enumerator.Enumerate(path.c_str(), &receiver, nullptr), 1);
  EXPECT_EQ(receiver.entries, (Entries{{path, 1}, {path, 2}, {path, 3}}));
  EXPECT_EQ(host.OpenedPaths(), std::vector<std::string>{path}) << "opened through the host";
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SubsongEnumeratorTest, EntryTwoOpensSubsongOneAndReportsTrackNumberTwo) {
  const std::string path = songs.Write("three.d00", ThreeSubsongs());
  ASSERT_EQ(enumerator.Enumerate(path.c_str(), &receiver, nullptr), 1);
  // An ASSERT, because entries[1] is read below and must exist.
  ASSERT_EQ(receiver.entries.size(), 3u);

  InputRef input = NewInput();
  RecordingTrackInfo info(receiver.entries[1].first, receiver.entries[1].second);
  ASSERT_TRUE(input->OpenTrack(nullptr, &info, kOpenFillInfo | kOpenDecode));
  EXPECT_EQ(info.MetaValues("tracknumber"), std::vector<std::string>{"2"});
  // 12 is the row count of the second subsong; 2 or 28 rows would give the length of a neighbour.
  // 10 is the song's refresh rate.
  EXPECT_DOUBLE_EQ(info.length, D00SubsongMilliseconds(12, 10) / 1000.0);
}

TEST_F(SubsongEnumeratorTest, ArchiveMemberIsEnumeratedWithTheArchivePathAndItsCopyIsGone) {
  const std::string member = TestHost::MemberPath("/music/songs.zip", "dir/three.d00");
  host.AddArchiveMember("/music/songs.zip", "dir/three.d00", ThreeSubsongs());
  std::vector<bool> copy_gone_at_take;
  // Looks at the folder while each entry is being delivered. A check after Enumerate returns would
  // not notice a copy that was deleted only after the last entry.
  receiver.on_take = [&] { copy_gone_at_take.push_back(temp.LeftEmpty()); };

  EXPECT_EQ(enumerator.Enumerate(member.c_str(), &receiver, nullptr), 1);
  EXPECT_EQ(receiver.entries, (Entries{{member, 1}, {member, 2}, {member, 3}}));
  EXPECT_EQ(copy_gone_at_take, (std::vector<bool>{true, true, true}));
}

TEST_F(SubsongEnumeratorTest, SingleSubsongIsNotSplit) {
  // A default D00Song has one subsong.
  const std::string path = songs.Write("one.d00", BuildD00({}));
  EXPECT_EQ(enumerator.Enumerate(path.c_str(), &receiver, nullptr), 0);
  EXPECT_TRUE(receiver.entries.empty());
}

TEST_F(SubsongEnumeratorTest, UnclaimedExtensionsAreRefusedWithoutOpening) {
  for (const char* name : {"song.mid", "song.s3m", "song.m", "song", "song.xyz"}) {
    // The content is a valid song of three subsongs under each name, so only the name can be the
    // reason for the 0.
    const std::string path = songs.Write(name, ThreeSubsongs());
    EXPECT_EQ(enumerator.Enumerate(path.c_str(), &receiver, nullptr), 0) << name;
  }
  // Attempts are checked rather than successful opens, so an open that was tried and failed would
  // show as well.
  EXPECT_TRUE(host.AttemptedPaths().empty());
  EXPECT_TRUE(receiver.entries.empty());
}

TEST_F(SubsongEnumeratorTest, UnrecognisedOrMissingFilesGiveNothing) {
  const std::string noise = songs.Write("noise.rad", "this is no song of any kind");
  EXPECT_EQ(enumerator.Enumerate(noise.c_str(), &receiver, nullptr), 0);
  const std::string missing = songs.Path() + "/missing.d00";
  EXPECT_EQ(enumerator.Enumerate(missing.c_str(), &receiver, nullptr), 0);
  // Shows that the host was asked for the file, so the 0 comes from the failed open and not from a
  // refused name.
  EXPECT_EQ(host.AttemptedPaths().back(), missing);
  EXPECT_TRUE(receiver.entries.empty());
}

TEST_F(SubsongEnumeratorTest, FileFromTheHostIsNeitherReadNorReleased) {
  const std::string path = songs.Write("three.d00", ThreeSubsongs());
  HostFile* file = OpenHostFile(path.c_str(), 1);
  ASSERT_NE(file, nullptr);
  // Taken after the test's own open, so that only opens made by Enumerate can change the count.
  const size_t opened = host.OpenedPaths().size();

  EXPECT_EQ(enumerator.Enumerate(path.c_str(), &receiver, file), 1);
  EXPECT_EQ(host.OpenedPaths().size(), opened) << "no second open through the host";
  EXPECT_EQ(host.OutstandingReferences(), 1) << "the host's file is still the host's";
  // The reference belongs to the test and has to go before TearDown expects none outstanding.
  file->ReleaseReference();
}

TEST_F(SubsongEnumeratorTest, MemberThatCannotBeStagedGivesNothingAndLeavesNothing) {
  const std::string unreadable = TestHost::MemberPath("/a.zip", "unreadable.d00");
  host.AddArchiveMember("/a.zip", "unreadable.d00", ThreeSubsongs());
  // The member exists in the archive, so this exercises a failing read and not a missing file.
  host.FailReadOf(unreadable);
  EXPECT_EQ(enumerator.Enumerate(unreadable.c_str(), &receiver, nullptr), 0);

  // A copy cut short by a failed write is not loaded, even if AdPlug could read what is left.
  const std::string member = TestHost::MemberPath("/a.zip", "three.d00");
  host.AddArchiveMember("/a.zip", "three.d00", ThreeSubsongs());
  // One byte less than the member needs, so the copy fails only at its very end. This uses a
  // second member because reads of the first one are set to fail.
  LimitTemporaryFileSize(static_cast<long long>(ThreeSubsongs().size()) - 1);
  EXPECT_EQ(enumerator.Enumerate(member.c_str(), &receiver, nullptr), 0);
  // The count covers both halves of the test: the failed read printed nothing, the failed write
  // one message.
  EXPECT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0].text, kWriteFileErrorMessage);
  EXPECT_TRUE(receiver.entries.empty());
}

// The member is staged alone; a companion only when AdPlug's loader asks for it (the ".ksm"
// loader asks for "insts.dat" before it reads the song), and it is gone with the copy.
TEST_F(SubsongEnumeratorTest, ArchivedMemberGetsACompanionOnlyWhenItsLoaderAsks) {
  const std::string ksm = TestHost::MemberPath("/a.zip", "dir/tune.ksm");
  host.AddArchiveMember("/a.zip", "dir/tune.ksm", ThreeSubsongs());
  host.AddArchiveMember("/a.zip", "dir/insts.dat", "bank");
  size_t in_temp = 0;
  // Runs at each open through the host and keeps the largest number of entries seen in `temp`,
  // since the copies are gone once Enumerate returns.
  host.on_open = [&](const std::string&) { in_temp = std::max(in_temp, temp.Entries().size()); };
  // The result is not checked: the member holds d00 data under a ".ksm" name, and only the opens
  // it causes matter here.
  enumerator.Enumerate(ksm.c_str(), &receiver, nullptr);
  // Once to see that it opens, once to copy it, then the companion the loader asked for.
  EXPECT_EQ(host.AttemptedPaths(),
            (std::vector<std::string>{ksm, ksm, TestHost::MemberPath("/a.zip", "dir/insts.dat")}));
  EXPECT_EQ(in_temp, 2u) << "the private folder and the track's copy, when the bank was asked for";

  const std::string d00 = TestHost::MemberPath("/a.zip", "dir/three.d00");
  host.AddArchiveMember("/a.zip", "dir/three.d00", ThreeSubsongs());
  const size_t attempts = host.AttemptedPaths().size();
  EXPECT_EQ(enumerator.Enumerate(d00.c_str(), &receiver, nullptr), 1);
  // The two attempts are the first look and the copy. "insts.dat" lies in the same folder of the
  // archive, so its mere presence does not get it staged.
  EXPECT_EQ(host.AttemptedPaths().size(), attempts + 2) << "a song without a companion";
}

}  // namespace
