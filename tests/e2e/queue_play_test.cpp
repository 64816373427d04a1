// Several songs played as a user plays them: named one after another, found in folders and
// archives, or listed by playlists; through the sound device without a gap, into a file per
// song, or round and round on a pipe.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "program_run.h"
#include "reference_decoder.h"
#include "support/d00_fixture.h"
#include "support/test_host.h"
#include "test_files.h"

namespace {

constexpr size_t kBlockFrames = 8192;
constexpr size_t kFrameBytes = 4;

// The bytes the decoder gives for `path`'s entry `number`, cut where play cuts them: at the
// song's length, or after `seconds`.
std::string DecodedBytes(const std::string& path, int32_t number, double seconds = -1) {
  const ReferenceTrack track = DecodeWithComponent(path, number);
  EXPECT_TRUE(track.opened) << path;
  size_t frames =
      std::min<size_t>(track.blocks * kBlockFrames, std::llround(track.length * track.sample_rate));
  if (seconds >= 0) frames = std::min<size_t>(frames, std::llround(seconds * track.sample_rate));
  return std::string(reinterpret_cast<const char*>(track.samples.data()), frames * kFrameBytes);
}

std::string WithoutLeadingSilence(const std::string& bytes) {
  const size_t sound = bytes.find_first_not_of('\0');
  return sound == std::string::npos ? std::string() : bytes.substr(sound);
}

std::string Joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += arg + " ";
  return line;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string AudioBytes(const std::string& path) {
  const Audio audio = ReadAudioFile(path);
  EXPECT_TRUE(audio.read) << path;
  return std::string(reinterpret_cast<const char*>(audio.samples.data()),
                     audio.samples.size() * sizeof(int16_t));
}

class QueuePlay : public ::testing::Test {
 protected:
  void SetUp() override {
    OPALSONG_CORPUS_FILE(smkerem, "SMKEREM.HSC");
    OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
    // A short song that ends by itself inside a block: 8 ticks at 7 Hz.
    D00Song alpha;
    alpha.subsong_rows = {6};
    alpha.refresh = 7;
    alpha.title = "Alpha";
    WriteLocalFile(At("A.D00"), BuildD00(alpha));
    std::filesystem::copy_file(smkerem, At("B.HSC"));
    std::filesystem::copy_file(vib, At("VIB_VOL3.D00"));
    D00Song three;
    three.subsong_rows = {4, 12, 20};
    three.title = "Three";
    WriteLocalFile(At("three.d00"), BuildD00(three));
    ASSERT_TRUE(WriteZip(At("songs.zip"), {{"A.D00", LocalFileBytes(At("A.D00"))},
                                           {"B.HSC", LocalFileBytes(At("B.HSC"))}}));
  }
  std::string At(const std::string& name) const { return sandbox.Work() + "/" + name; }

  ProgramSandbox sandbox;
};

// Through the device, one song follows the other with not a frame between them: what reached
// SDL's disk "device" is the two songs' decoded samples back to back, whether the songs were
// named, listed by an M3U8 or a PLS playlist, or taken from an archive.
TEST_F(QueuePlay, SongsFollowEachOtherThroughTheDeviceWithoutAGap) {
  std::filesystem::create_directories(At("lists"));
  WriteLocalFile(At("adlib.m3u8"), "#EXTM3U\n#EXTINF:1,Alpha\nA.D00\n#EXTINF:99,B\nB.HSC\n");
  WriteLocalFile(At("lists/two.pls"),
                 "[playlist]\nFile1=../A.D00\nTitle1=Alpha\nFile2=../songs.zip|B.HSC\n"
                 "NumberOfEntries=2\nVersion=2\n");
  WriteLocalFile(At("members.m3u"), "songs.zip|A.D00\r\nfile://" + At("B.HSC") + "\r\n");
  const std::string expected =
      WithoutLeadingSilence(DecodedBytes(At("A.D00"), 0) + DecodedBytes(At("B.HSC"), 0, 2));
  ASSERT_GT(expected.size(), 2 * 48000 * kFrameBytes);

  const std::vector<std::vector<std::string>> forms = {
      {"A.D00", "B.HSC", "--seconds", "2"},
      {"play", "adlib.m3u8", "--seconds", "2"},
      {"play", "--seconds", "2", "lists/two.pls"},
      {"members.m3u", "--seconds", "2"},
  };
  for (const auto& args : forms) {
    const std::string device = At("device.raw");
    std::filesystem::remove(device);
    // 2048 frames every 50 ms: a little slower than real time, so that a busy machine keeps
    // the queue from running dry between the songs.
    ScopedEnvironment disk{
        {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", device}, {"SDL_DISKAUDIODELAY", "50"}};
    const RunResult run = sandbox.Run(args);
    ASSERT_EQ(run.status, 0) << Joined(args) << run.err;
    EXPECT_NE(run.err.find("Played 2 songs, 0:03.1 at 48000 Hz"), std::string::npos) << run.err;
    const std::string played = WithoutLeadingSilence(LocalFileBytes(device));
    ASSERT_GE(played.size(), expected.size()) << Joined(args);
    EXPECT_TRUE(played.compare(0, expected.size(), expected) == 0)
        << Joined(args) << ": the device got other bytes than the two songs'";
    EXPECT_EQ(played.find_first_not_of('\0', expected.size()), std::string::npos)
        << Joined(args) << ": more than silence after";
  }
}

// A folder is played in the order 'list' gives, every subsong of a file that holds several,
// and -o DIR/ writes one file per song, named by its number and title.
TEST_F(QueuePlay, AFolderIsWrittenToAFilePerSongInTheOrderListGives) {
  std::filesystem::create_directories(At("songs/inner"));
  std::filesystem::create_directories(At("out"));
  std::filesystem::rename(At("three.d00"), At("songs/inner/three.d00"));
  std::filesystem::copy_file(At("VIB_VOL3.D00"), At("songs/VIB_VOL3.D00"));
  const RunResult run = sandbox.Run({"play", "songs", "-o", "out/", "--seconds", "1.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn(At("out")), (std::vector<std::string>{"1 - Volly3.wav", "2 - Three.wav",
                                                          "3 - Three.wav", "4 - Three.wav"}));
  EXPECT_EQ(AudioBytes(At("out/1 - Volly3.wav")), DecodedBytes(At("VIB_VOL3.D00"), 0, 1.5));
  for (int number = 1; number <= 3; ++number) {
    const std::string file = At("out/" + std::to_string(number + 1) + " - Three.wav");
    EXPECT_EQ(AudioBytes(file), DecodedBytes(At("songs/inner/three.d00"), number, 1.5)) << file;
  }
  EXPECT_NE(run.err.find("Wrote out/4 - Three.wav"), std::string::npos) << run.err;

  // A pattern names them as it asks; shuffled, each song is written once.
  const RunResult shuffled = sandbox.Run({"play", "A.D00", "B.HSC", "VIB_VOL3.D00", "--shuffle",
                                          "--seconds", "0.5", "-o", "out/%n %f.flac"});
  ASSERT_EQ(shuffled.status, 0) << shuffled.err;
  std::set<std::string> songs;
  for (const std::string& name : FilesIn(At("out"))) {
    if (name.find(".flac") == std::string::npos) continue;
    songs.insert(name.substr(2));
    EXPECT_TRUE(name[0] >= '1' && name[0] <= '3') << name;
    const std::string song = name.substr(2, name.size() - 7);
    EXPECT_EQ(AudioBytes(At("out/" + name)),
              DecodedBytes(At(song == "B" ? "B.HSC" : song + ".D00"), 0, 0.5))
        << name;
  }
  EXPECT_EQ(songs, (std::set<std::string>{"A.flac", "B.flac", "VIB_VOL3.flac"}));
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

// --repeat plays a song again and again, --loop the list: on a pipe, each start follows the
// end before it with no gap.
TEST_F(QueuePlay, RepeatAndLoopGoRoundWithoutAGapOnAPipe) {
  const std::string alpha = DecodedBytes(At("A.D00"), 0);
  const std::string vib = DecodedBytes(At("VIB_VOL3.D00"), 0, 0.25);
  struct Case {
    const char* args;
    std::string expected;  // the samples after the WAV header
  };
  const Case cases[] = {
      {"A.D00 --repeat", alpha + alpha + alpha},
      {"A.D00 VIB_VOL3.D00 --seconds 0.25 --loop",
       alpha.substr(0, vib.size()) + vib + alpha.substr(0, vib.size()) + vib},
  };
  const std::string bin = std::filesystem::path(OPALSONG_EXE).string();
  for (const Case& c : cases) {
    const std::string out = At("stream.wav");
    // head takes what it needs and goes; opalsong then ends on the closed pipe.
    const std::string line = "cd '" + sandbox.Work() + "' && '" + bin + "' -q play " + c.args +
                             " -o - 2>/dev/null | head -c " +
                             std::to_string(44 + c.expected.size()) + " > '" + out + "'";
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << line;
    const std::string stream = LocalFileBytes(out);
    ASSERT_EQ(stream.size(), 44 + c.expected.size()) << c.args;
    EXPECT_TRUE(stream.compare(44, std::string::npos, c.expected) == 0)
        << c.args << ": the rounds are not the songs back to back";
  }
}

// A song that cannot be played is told and passed over, and the status says so: 3 when
// others played, 1 when none did. What cannot be done at all is refused before any sound.
TEST_F(QueuePlay, SongsThatCannotBePlayedArePassedOverAndTheStatusSaysSo) {
  std::filesystem::create_directories(At("out"));
  std::filesystem::create_directories(At("empty"));
  WriteLocalFile(At("junk.rad"), std::string(64, '\x7f'));
  WriteLocalFile(At("gone.m3u8"), "#EXTM3U\nA.D00\nmissing.hsc\n#OPALSONG:subsong=7\nthree.d00\n");
  WriteLocalFile(At("self.m3u"), "self.m3u\nA.D00\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<const char*> says;
    std::vector<std::string> written;  // in out/
  };
  const Case cases[] = {
      {{"play", "A.D00", "missing.hsc", "junk.rad", "-o", "out/"},
       3,
       {"missing.hsc: no such file", "junk.rad: not recognised", "2 songs could not be played"},
       {"1 - Alpha.wav"}},
      {{"play", "missing.hsc", "junk.rad", "-o", "out/"},
       1,
       {"no such file", "not recognised"},
       {}},
      {{"play", "gone.m3u8", "-o", "out/%n.wav"},
       3,
       {"missing.hsc: no such file or folder (in gone.m3u8, line 3)",
        "three.d00: no subsong 7 (the file has 3 subsongs)"},
       {"1.wav"}},
      {{"play", "self.m3u", "-o", "out/%n.wav"},
       3,
       {"self.m3u: the playlist lists itself"},
       {"1.wav"}},
      {{"play", "empty"}, 1, {"empty: is a folder without songs"}, {}},
      {{"play", "A.D00", "B.HSC", "-o", "one.wav"}, 2, {"is one file, for 2 songs", "-o DIR/"}, {}},
      {{"play", "A.D00", "B.HSC", "-o", "out/%t.wav"}, 2, {"need %n"}, {}},
      {{"play", "A.D00", "--loop", "-o", "out/"}, 2, {"--loop plays for ever"}, {}},
      {{"play", "A.D00", "B.HSC", "--subsong", "2"}, 2, {"--subsong picks a song of one file"}, {}},
      {{"play", "A.D00", "-o", "nowhere/"}, 1, {"nowhere: no such folder"}, {}},
  };
  for (const Case& c : cases) {
    const RunResult run = sandbox.Run(c.args);
    EXPECT_EQ(run.status, c.status) << Joined(c.args) << run.err;
    for (const char* says : c.says)
      EXPECT_NE(run.err.find(says), std::string::npos) << Joined(c.args) << run.err;
    EXPECT_EQ(FilesIn(At("out")), c.written) << Joined(c.args);
    std::filesystem::remove_all(At("out"));
    std::filesystem::create_directories(At("out"));
  }
  EXPECT_FALSE(std::filesystem::exists(At("one.wav")));
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

// list and scan read playlists the same way; a playlist the scan wrote, scanned again, gives
// itself back, its subsong entries included.
TEST_F(QueuePlay, ListAndScanReadPlaylistsAndTheScansOwnComesBackWhole) {
  ASSERT_EQ(sandbox.Run({"scan", "three.d00", "VIB_VOL3.D00", "-o", "first.m3u8"}).status, 0);
  const std::string first = LocalFileBytes(At("first.m3u8"));
  EXPECT_NE(first.find("#OPALSONG:subsong=2\n" + At("three.d00") + "\n"), std::string::npos)
      << first;
  const RunResult again = sandbox.Run({"scan", "first.m3u8", "-o", "second.m3u8"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(LocalFileBytes(At("second.m3u8")), first);

  // The older form, "[K/N]" in the title alone, names the subsong too; a line with neither
  // stands for the file's first song, which list numbers 1.
  WriteLocalFile(At("old.m3u"),
                 "#EXTM3U\n#EXTINF:2,Three [3/3]\nthree.d00\nthree.d00\n"
                 "songs.zip|B.HSC\n");
  const RunResult list = sandbox.Run({"list", "old.m3u"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "3\t" + At("three.d00") + "\n1\t" + At("three.d00") + "\n1\t" +
                          At("songs.zip") + "|B.HSC\n");
}

}  // namespace
