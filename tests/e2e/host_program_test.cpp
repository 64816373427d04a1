// The opalsong program run as a user runs it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include "hostapp/demo/demo_song.h"
#include "program_run.h"
#include "reference_decoder.h"
#include "support/d00_fixture.h"
#include "support/test_host.h"
#include "test_files.h"

namespace {

using nlohmann::json;

constexpr size_t kBlockFrames = 8192;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The frames that play writes for a track: whole blocks up to the end, cut at the length.
size_t ExpectedFrames(const ReferenceTrack& track, double from = 0, double seconds = -1) {
  size_t frames = track.blocks * kBlockFrames;
  frames = std::min<size_t>(frames, std::llround(std::max(0.0, track.length - from) * track.sample_rate));
  if (seconds >= 0) frames = std::min<size_t>(frames, std::llround(seconds * track.sample_rate));
  return frames;
}

std::vector<int16_t> FirstFrames(const std::vector<int16_t>& samples, size_t frames) {
  return std::vector<int16_t>(samples.begin(),
                              samples.begin() + static_cast<long>(std::min(samples.size(), frames * 2)));
}

// A three-subsong EdLib file of our own making, of clearly different lengths.
std::string ThreeSubsongD00() {
  D00Song song;
  song.subsong_rows = {4, 12, 20};
  song.title = "Three";
  return BuildD00(song);
}

class HostProgram : public ::testing::Test {
 protected:
  std::string WorkFile(const std::string& name) const { return sandbox.Work() + "/" + name; }
  ProgramSandbox sandbox;
};

TEST_F(HostProgram, NoCommandDecodesTheDemoAndPrintsItsTrackInformation) {
  DemoSongData demo = DemoSong();
  std::string song = WorkFile(demo.name);
  std::ofstream(song, std::ios::binary)
      .write(reinterpret_cast<const char*>(demo.bytes), static_cast<std::streamsize>(demo.size));
  ReferenceTrack reference = DecodeWithComponent(song, 0);
  ASSERT_TRUE(reference.opened);
  std::filesystem::remove(song);

  RunResult run = sandbox.Run({});
  ASSERT_EQ(run.status, 0) << run.err;
  Audio wav = ReadAudioFile(WorkFile("opalsong-demo.wav"));
  ASSERT_TRUE(wav.read);
  EXPECT_EQ(wav.major_format, SF_FORMAT_WAV);
  EXPECT_EQ(wav.sample_rate, reference.sample_rate);
  EXPECT_EQ(wav.Frames(), ExpectedFrames(reference));
  EXPECT_TRUE(wav.samples == FirstFrames(reference.samples, wav.Frames())) << "samples differ";
  char length[32];
  std::snprintf(length, sizeof length, "length: %.3f s", reference.length);
  EXPECT_NE(run.out.find(length), std::string::npos) << run.out;
  for (const auto& [name, value] : reference.info)
    EXPECT_NE(run.out.find("  " + name + ": " + value + "\n"), std::string::npos) << run.out;
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

TEST_F(HostProgram, PlayWritesTheDecodersBlocksToWavFlacAndStandardOutput) {
  OPALSONG_CORPUS_FILE(song, "SMKEREM.HSC");
  ReferenceTrack reference = DecodeWithComponent(song, 0);
  ASSERT_TRUE(reference.opened);
  size_t frames = ExpectedFrames(reference);
  ASSERT_GT(frames, 0u);

  RunResult wav_run = sandbox.Run({"play", song});
  ASSERT_EQ(wav_run.status, 0) << wav_run.err;
  Audio wav = ReadAudioFile(WorkFile("SMKEREM.wav"));  // the default name
  ASSERT_TRUE(wav.read);
  EXPECT_EQ(wav.sample_rate, reference.sample_rate);
  EXPECT_EQ(wav.Frames(), frames);
  EXPECT_TRUE(wav.samples == FirstFrames(reference.samples, frames)) << "samples differ";

  RunResult flac_run = sandbox.Run({"play", song, "-o", "out.flac"});
  ASSERT_EQ(flac_run.status, 0) << flac_run.err;
  Audio flac = ReadAudioFile(WorkFile("out.flac"));
  ASSERT_TRUE(flac.read);
  EXPECT_EQ(flac.major_format, SF_FORMAT_FLAC);
  EXPECT_TRUE(flac.samples == wav.samples);

  // Standard output as a pipe (sizes unknown in the header) and as a file (sizes filled in).
  for (bool pipe : {true, false}) {
    RunResult piped = sandbox.Run({"-q", "play", song, "-o", "-", "--seconds", "2.5"}, pipe);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.err.empty()) << piped.err;
    Audio streamed = ParseStreamedWav(piped.out);
    ASSERT_TRUE(streamed.read) << "pipe " << pipe;
    EXPECT_EQ(streamed.Frames(), ExpectedFrames(reference, 0, 2.5));
    EXPECT_TRUE(streamed.samples == FirstFrames(wav.samples, streamed.Frames()));
    uint32_t data_size = pipe ? 0x7FFFFFFFu : static_cast<uint32_t>(streamed.Frames() * 4);
    std::string size_bytes;
    for (int i = 0; i < 4; ++i) size_bytes += static_cast<char>(data_size >> (8 * i));
    EXPECT_EQ(piped.out.substr(40, 4), size_bytes) << "data size in the header, pipe " << pipe;
  }
}

TEST_F(HostProgram, PlayFromSeeksBeforeTheFirstBlockAndSecondsCutTheLast) {
  OPALSONG_CORPUS_FILE(song, "VIB_VOL3.D00");
  ReferenceTrack reference = DecodeWithComponent(song, 0, 10);
  ASSERT_TRUE(reference.opened);
  RunResult run = sandbox.Run({"play", song, "--from", "0:10", "--seconds", "3", "-o", "cut.wav"});
  ASSERT_EQ(run.status, 0) << run.err;
  Audio wav = ReadAudioFile(WorkFile("cut.wav"));
  ASSERT_TRUE(wav.read);
  EXPECT_EQ(wav.Frames(), 3u * 48000);
  EXPECT_TRUE(wav.samples == FirstFrames(reference.samples, wav.Frames()));
}

TEST_F(HostProgram, PlayOfAZipMemberGivesTheSamplesOfThePlainFileAndLeavesNoTemporaryFiles) {
  OPALSONG_CORPUS_FILE(song, "BEGIN.KSM");
  OPALSONG_CORPUS_FILE(companion, "insts.dat");
  ASSERT_TRUE(WriteZip(WorkFile("ken.zip"), {{"music/BEGIN.KSM", Slurp(song)},
                                             {"music/insts.dat", Slurp(companion)}}));
  RunResult member = sandbox.Run({"play", WorkFile("ken.zip") + "|music/BEGIN.KSM", "-o", "member.wav"});
  ASSERT_EQ(member.status, 0) << member.err;
  RunResult plain = sandbox.Run({"play", song, "-o", "plain.wav"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  Audio from_member = ReadAudioFile(WorkFile("member.wav"));
  Audio from_plain = ReadAudioFile(WorkFile("plain.wav"));
  ASSERT_TRUE(from_member.read && from_plain.read);
  EXPECT_GT(from_plain.Frames(), 0u);
  EXPECT_TRUE(from_member.samples == from_plain.samples);
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

TEST_F(HostProgram, PlayOfASubsongNamesItsOutputAndPlaysThatSubsong) {
  std::ofstream(WorkFile("three.d00"), std::ios::binary) << ThreeSubsongD00();
  ReferenceTrack reference = DecodeWithComponent(WorkFile("three.d00"), 2);
  ASSERT_TRUE(reference.opened);
  RunResult run = sandbox.Run({"play", "three.d00", "--subsong", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  Audio wav = ReadAudioFile(WorkFile("three-2.wav"));
  ASSERT_TRUE(wav.read);
  EXPECT_EQ(wav.Frames(), ExpectedFrames(reference));
  EXPECT_TRUE(wav.samples == FirstFrames(reference.samples, wav.Frames()));
}

TEST_F(HostProgram, InfoJsonHoldsTheRecordInTheOrderItWasWritten) {
  OPALSONG_CORPUS_FILE(song, "VIB_VOL3.D00");
  ReferenceTrack reference = DecodeWithComponent(song, 0, 0, 0);
  ASSERT_TRUE(reference.opened);
  RunResult run = sandbox.Run({"info", song, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  json record = json::parse(run.out);
  EXPECT_EQ(record["path"], song);
  EXPECT_EQ(record["subsong"], 0);
  EXPECT_DOUBLE_EQ(record["length"].get<double>(), reference.length);
  EXPECT_EQ(record["meta"].get<FieldPairs>(), reference.meta);
  EXPECT_EQ(record["info"].get<FieldPairs>(), reference.info);
  EXPECT_EQ(record["meta"][0], json({"title", "Volly3"}));
  EXPECT_EQ(record["info"][0], json({"samplerate", "48000"}));

  // A typed file URL names the same file.
  RunResult by_url = sandbox.Run({"info", "file://" + song, "--json"});
  ASSERT_EQ(by_url.status, 0) << by_url.err;
  EXPECT_EQ(by_url.out, run.out);
}

TEST_F(HostProgram, ListGivesTheEntriesOfAFolderInNameOrder) {
  OPALSONG_CORPUS_FILE(hsc, "SMKEREM.HSC");
  OPALSONG_CORPUS_FILE(mid, "GRABBAG.MID");
  std::string folder = WorkFile("songs");
  std::filesystem::create_directories(folder + "/inner");
  std::ofstream(folder + "/inner/three.d00", std::ios::binary) << ThreeSubsongD00();
  std::ofstream(folder + "/a.mid", std::ios::binary) << Slurp(mid);  // not claimed by default
  std::ofstream(folder + "/notes.txt") << "not a song\n";
  ASSERT_TRUE(WriteZip(folder + "/b.zip", {{"z/last.hsc", Slurp(hsc)}, {"first.hsc", Slurp(hsc)},
                                           {"readme.txt", "hello"}}));
  const std::vector<std::pair<int, std::string>> expected = {
      {0, folder + "/b.zip|first.hsc"},
      {0, folder + "/b.zip|z/last.hsc"},
      {1, folder + "/inner/three.d00"},
      {2, folder + "/inner/three.d00"},
      {3, folder + "/inner/three.d00"},
  };

  RunResult text = sandbox.Run({"list", "songs"});
  ASSERT_EQ(text.status, 0) << text.err;
  std::string lines;
  for (const auto& [number, path] : expected) lines += std::to_string(number) + "\t" + path + "\n";
  EXPECT_EQ(text.out, lines);

  RunResult as_json = sandbox.Run({"list", "--json", folder});
  ASSERT_EQ(as_json.status, 0) << as_json.err;
  json entries = json::parse(as_json.out);
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i]["path"], expected[i].second);
    EXPECT_EQ(entries[i]["subsong"], expected[i].first);
  }
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

TEST_F(HostProgram, PrefsChangesPersistToTheNextRun) {
  OPALSONG_CORPUS_FILE(mid, "GRABBAG.MID");
  OPALSONG_CORPUS_FILE(hsc, "SMKEREM.HSC");
  RunResult change = sandbox.Run({"prefs", "--rate", "44100", "--core", "orvane", "--claim", "mid",
                                  "--unclaim", "hsc", "--render", "page.svg"});
  ASSERT_EQ(change.status, 0) << change.err;
  EXPECT_NE(Slurp(WorkFile("page.svg")).find("<svg"), std::string::npos);

  RunResult shown = sandbox.Run({"prefs", "--json"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  json page = json::parse(shown.out);
  EXPECT_EQ(page["page"], "Adlib decoder");
  std::map<std::string, bool> claimed;
  for (const json& control : page["controls"]) {
    if (control["class"] == "combobox") {
      EXPECT_EQ(control["text"], "44100");
    } else if (control.contains("checked")) {
      EXPECT_EQ(control["checked"], control["text"] == "Orvane's core") << control["text"];
    } else if (control["class"] == "listbox") {
      for (size_t i = 0; i < control["items"].size(); ++i)
        claimed[control["items"][i]] = control["selected"][i];
    }
  }
  EXPECT_TRUE(claimed[".mid"]);
  EXPECT_FALSE(claimed[".hsc"]);
  EXPECT_TRUE(claimed[".d00"]);

  RunResult midi = sandbox.Run({"info", mid, "--json"});
  ASSERT_EQ(midi.status, 0) << midi.err;
  EXPECT_EQ(json::parse(midi.out)["info"][0], json({"samplerate", "44100"}));
  RunResult refused = sandbox.Run({"info", hsc});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("not claimed"), std::string::npos) << refused.err;
}

TEST_F(HostProgram, ADamagedStoreIsReportedKeptAndReplaced) {
  std::filesystem::create_directories(std::filesystem::path(sandbox.SettingsPath()).parent_path());
  const std::string damaged("\x09\x00\x00\x00" "frequ", 9);  // cut off in its first key
  std::ofstream(sandbox.SettingsPath(), std::ios::binary) << damaged;

  RunResult run = sandbox.Run({"prefs", "--rate", "22050"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
  EXPECT_EQ(Slurp(sandbox.SettingsPath() + ".damaged"), damaged);
  EXPECT_EQ(Slurp(sandbox.SettingsPath()).size(), 101u);

  RunResult again = sandbox.Run({"prefs", "--json"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err.find("damaged"), std::string::npos) << again.err;
  EXPECT_NE(again.out.find("\"text\": \"22050\""), std::string::npos) << again.out;
}

TEST_F(HostProgram, ScanOverHostileFilesCompletesAndReportsTheRefusedOnesUnreadable) {
  OPALSONG_CORPUS_FILE(corpus_song, "SMKEREM.HSC");
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  OPALSONG_HOSTILE_FILE(hostile_readme, "README.md");
  ReferenceTrack vib_info = DecodeWithComponent(vib, 0, 0, 0);
  std::string corpus = std::filesystem::path(corpus_song).parent_path();
  std::string hostile = std::filesystem::path(hostile_readme).parent_path();
  RunResult run = sandbox.Run({"scan", hostile, corpus, "-o", "all.m3u8", "--timeout", "10"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string playlist = Slurp(WorkFile("all.m3u8"));
  EXPECT_EQ(playlist.rfind("#EXTM3U\n", 0), 0u);
  for (const auto& file : std::filesystem::directory_iterator(hostile)) {
    std::string name = file.path().filename();
    if (name.rfind("i-110_", 0) != 0) continue;  // damaged past loading: AdPlug refuses them
    EXPECT_NE(run.err.find(file.path().string() + ": unreadable"), std::string::npos) << name;
    EXPECT_EQ(playlist.find(file.path().string() + "\n"), std::string::npos) << name;
  }
  for (const char* name : {"SMKEREM.HSC", "VIB_VOL3.D00", "BEGIN.KSM", "ice_thnk.sci", "HIP_D.ROL"}) {
    std::string path = corpus + "/" + name;
    EXPECT_NE(playlist.find("\n" + path + "\n"), std::string::npos) << name;
    EXPECT_EQ(run.err.find(path + ": unreadable"), std::string::npos) << name;
  }
  EXPECT_NE(playlist.find("#EXTINF:" + std::to_string(std::lround(vib_info.length)) +
                          ",Vibrants - Volly3\n" + vib + "\n"),
            std::string::npos);
  EXPECT_EQ(playlist.find("GRABBAG.MID"), std::string::npos);
  EXPECT_NE(run.err.find("Scanned "), std::string::npos) << run.err;
}

TEST_F(HostProgram, ProblemsGiveTheirExitStatusAndSayWhatIsWrong) {
  std::ofstream(WorkFile("three.d00"), std::ios::binary) << ThreeSubsongD00();
  std::ofstream(WorkFile("junk.rad"), std::ios::binary) << std::string(64, '\x7f');
  std::ofstream(WorkFile("tune.mid"), std::ios::binary) << "MThd";
  std::filesystem::create_directories(WorkFile("folder.hsc"));
  ASSERT_TRUE(WriteZip(WorkFile("one.zip"), {{"a.hsc", "x"}}));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"play", "missing.hsc"}, 1, "no such file"},
      {{"info", "folder.hsc"}, 1, "is a folder"},
      {{"play", "tune.mid"}, 1, "extension .mid not claimed"},
      {{"info", "junk.rad"}, 1, "not recognised"},
      {{"info", "one.zip|b.hsc"}, 1, "no member b.hsc"},
      {{"list", "missing-folder"}, 1, "no such file"},
      {{"play", "three.d00", "--subsong", "4"}, 2, "has 3 subsongs"},
      {{"play", "three.d00", "--subsong", "two"}, 2, "--subsong"},
      {{"play", "three.d00", "-o", "x.mp3"}, 2, ".wav or .flac"},
      {{"play"}, 2, "missing PATH"},
      {{"info", "three.d00", "--bogus"}, 2, "unknown option --bogus"},
      {{"dance"}, 2, "unknown command"},
      {{"prefs", "--core", "ymf262"}, 2, "mame or orvane"},
      {{"prefs", "--claim", "mp3"}, 2, "not on the page"},
  };
  for (const Case& c : cases) {
    RunResult run = sandbox.Run(c.args);
    std::string args;
    for (const auto& a : c.args) args += a + " ";
    EXPECT_EQ(run.status, c.status) << args << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << args << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.SettingsPath())) << "a failed command saved settings";
}

TEST_F(HostProgram, HelpAndVersionAnswerWithoutAnyWork) {
  for (const char* command : {"play", "info", "list", "scan", "prefs"}) {
    RunResult run = sandbox.Run({command, "--help"});
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_EQ(run.out.rfind(std::string("Usage: opalsong [GLOBAL OPTIONS] ") + command, 0), 0u) << run.out;
  }
  RunResult version = sandbox.Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("component: Opalsong decoder 1.0.3"), std::string::npos) << version.out;
}

}  // namespace
