// The opalsong program run as a user runs it.
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>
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

// The tests under other locales find them where ctest makes them.
constexpr char kNoLocale[] = "the locale is not made: ctest makes it in the folder of $LOCPATH";

class HostProgram : public ::testing::Test {
 protected:
  std::string WorkFile(const std::string& name) const { return sandbox.Work() + "/" + name; }
  ProgramSandbox sandbox;
};

TEST_F(HostProgram, PlayWritesTheDecodersBlocksToWavFlacAndStandardOutput) {
  OPALSONG_CORPUS_FILE(song, "SMKEREM.HSC");
  ReferenceTrack reference = DecodeWithComponent(song, 0);
  ASSERT_TRUE(reference.opened);
  size_t frames = ExpectedFrames(reference);
  ASSERT_GT(frames, 0u);

  RunResult wav_run = sandbox.Run({"play", song, "-o", "SMKEREM.wav"});
  ASSERT_EQ(wav_run.status, 0) << wav_run.err;
  Audio wav = ReadAudioFile(WorkFile("SMKEREM.wav"));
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

// Without -o, play plays through the sound device. SDL's disk driver stands in for one and
// keeps every byte that reached it: the decoder's blocks unchanged, with no gap, then the
// silence that fills the device's last buffer.
TEST_F(HostProgram, PlayWithoutAnOutputHandsTheDecodersBlocksToTheSoundDevice) {
  OPALSONG_CORPUS_FILE(song, "SMKEREM.HSC");
  ReferenceTrack reference = DecodeWithComponent(song, 0, 0, 48000);
  ASSERT_TRUE(reference.opened);
  const std::string device_file = WorkFile("device.raw");
  {
    // The disk "device" takes a buffer of 2048 frames every 100 ms, slower than real time, so
    // that a machine under load still keeps its queue from running dry.
    ScopedEnvironment disk{{"SDL_AUDIODRIVER", "disk"},
                           {"SDL_DISKAUDIOFILE", device_file},
                           {"SDL_DISKAUDIODELAY", "100"}};
    RunResult run = sandbox.Run({"play", song, "--seconds", "0.75"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Played 0:00.8 at 48000 Hz"), std::string::npos) << run.err;
  }
  // The device plays silence from its opening to the first block; the song's own first
  // frames are silent too, so both are compared from their first sound on.
  const std::string played = Slurp(device_file);
  const std::string decoded(reinterpret_cast<const char*>(reference.samples.data()), 36000 * 4);
  const size_t sound = decoded.find_first_not_of('\0');
  const size_t played_sound = played.find_first_not_of('\0');
  ASSERT_NE(sound, std::string::npos);
  ASSERT_NE(played_sound, std::string::npos);
  EXPECT_LE(played_sound - sound, 48000u * 4 / 10) << "more than 0.1 s of silence before";
  EXPECT_TRUE(played.compare(played_sound, decoded.size() - sound, decoded, sound) == 0)
      << "the device got other bytes than the decoder's";
  const size_t end = played_sound + decoded.size() - sound;
  ASSERT_LE(end, played.size());
  EXPECT_EQ(played.find_first_not_of('\0', end), std::string::npos) << "more than silence after";
  // The device may play a buffer of silence or two between the last block and its closing.
  EXPECT_LT(played.size() - end, 4u * 2048 * 4) << "more silence after than a few buffers";

  // No device: the run says so, names -o, and writes nothing.
  ScopedEnvironment none({{"SDL_AUDIODRIVER", "no-such-driver"}});
  RunResult refused = sandbox.Run({"play", song});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("no sound device"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("-o FILE.wav"), std::string::npos) << refused.err;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.Work()),
                          std::filesystem::directory_iterator()),
            1);
}

// The demo song, decoded by the test as the host decodes a song: from a file of its own name.
ReferenceTrack DecodedDemo(const std::string& folder) {
  DemoSongData demo = DemoSong();
  std::string song = folder + "/" + demo.name;
  std::ofstream(song, std::ios::binary)
      .write(reinterpret_cast<const char*>(demo.bytes), static_cast<std::streamsize>(demo.size));
  ReferenceTrack reference = DecodeWithComponent(song, 0);
  std::filesystem::remove(song);
  return reference;
}

TEST_F(HostProgram, DemoWritesTheDemoSongWhereItIsAskedToAndNowhereElse) {
  ReferenceTrack reference = DecodedDemo(sandbox.Tmp());
  ASSERT_TRUE(reference.opened);
  RunResult run = sandbox.Run({"demo", "-o", "demo.wav"});
  ASSERT_EQ(run.status, 0) << run.err;
  Audio wav = ReadAudioFile(WorkFile("demo.wav"));
  ASSERT_TRUE(wav.read);
  EXPECT_EQ(wav.major_format, SF_FORMAT_WAV);
  EXPECT_EQ(wav.sample_rate, reference.sample_rate);
  EXPECT_EQ(wav.Frames(), ExpectedFrames(reference));
  EXPECT_TRUE(wav.samples == FirstFrames(reference.samples, wav.Frames())) << "samples differ";
  EXPECT_NE(run.err.find("Wrote demo.wav"), std::string::npos) << run.err;
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

// "opalsong" alone plays the demo song through the sound device and writes no file; where
// there is no device it shows the usage and says so.
TEST_F(HostProgram, NoCommandPlaysTheDemoOnTheDeviceOrShowsTheUsage) {
  ReferenceTrack reference = DecodedDemo(sandbox.Tmp());
  ASSERT_TRUE(reference.opened);
  const std::string device_file = sandbox.Tmp() + "/device.raw";
  {
    // A buffer of 2048 frames every 12 ms: three and a half times real time, so the half
    // second the program queues ahead lasts 140 ms, which a block's decoding keeps ahead of
    // even on a machine busy with other work (at 5 ms it did not, once, and the device played
    // silence in between).
    ScopedEnvironment disk{{"SDL_AUDIODRIVER", "disk"},
                           {"SDL_DISKAUDIOFILE", device_file},
                           {"SDL_DISKAUDIODELAY", "12"}};
    RunResult run = sandbox.Run({});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Played 0:"), std::string::npos) << run.err;
  }
  const std::string played = Slurp(device_file);
  std::filesystem::remove(device_file);
  // The first five seconds: what the device got is the demo song's, from its first sound.
  const std::string decoded(reinterpret_cast<const char*>(reference.samples.data()),
                            5 * 48000 * 4);
  const size_t sound = decoded.find_first_not_of('\0');
  const size_t played_sound = played.find_first_not_of('\0');
  ASSERT_NE(sound, std::string::npos);
  ASSERT_NE(played_sound, std::string::npos);
  EXPECT_TRUE(played.compare(played_sound, decoded.size() - sound, decoded, sound) == 0)
      << "the device got other bytes than the demo song's";

  ScopedEnvironment none({{"SDL_AUDIODRIVER", "no-such-driver"}});
  RunResult refused = sandbox.Run({});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, sandbox.Run({"--help"}).out);
  EXPECT_NE(refused.err.find("no sound device to play the demo song on; 'opalsong demo -o"),
            std::string::npos)
      << refused.err;
  RunResult quiet = sandbox.Run({"-q"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(sandbox.Work())) << "a file was written unasked";
  EXPECT_TRUE(sandbox.TmpEntries().empty());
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

// The sub-chunks of a WAV file's LIST INFO chunk, read byte by byte: (id, text).
std::map<std::string, std::string> WavInfoChunk(const std::string& bytes) {
  std::map<std::string, std::string> fields;
  auto le32 = [&bytes](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
  };
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = le32(at + 4);
    if (id == "LIST" && bytes.compare(at + 8, 4, "INFO") == 0) {
      for (size_t sub = at + 12; sub + 8 <= at + 8 + size;) {
        const uint32_t length = le32(sub + 4);
        std::string text = bytes.substr(sub + 8, length);
        text.resize(strnlen(text.c_str(), text.size()));
        fields[bytes.substr(sub, 4)] = text;
        sub += 8 + length + (length & 1);
      }
    }
    at += 8 + size + (size & 1);
  }
  return fields;
}

TEST_F(HostProgram, PlayTagsFlacAndWavWithTheTrackInformation) {
  OPALSONG_CORPUS_FILE(song, "DTM-TRK1.DTM");
  ReferenceTrack info = DecodeWithComponent(song, 0, 0, 0);
  std::string description;
  for (const auto& [name, value] : info.meta)
    if (name == "description") description = value;
  ASSERT_FALSE(description.empty());
  std::ofstream(WorkFile("three.d00"), std::ios::binary) << ThreeSubsongD00();
  ASSERT_EQ(sandbox.Run({"play", song, "--seconds", "1", "-o", "dtm.flac"}).status, 0);
  ASSERT_EQ(sandbox.Run({"play", song, "--seconds", "1", "-o", "dtm.wav"}).status, 0);
  ASSERT_EQ(sandbox.Run({"play", "three.d00", "--subsong", "2", "-o", "three.flac"}).status, 0);

  if (CommandOutput("command -v metaflac").empty()) GTEST_SKIP() << "metaflac (package flac) is missing";
  // Vorbis comment names are case-insensitive; metaflac shows them as written.
  const std::string tags = CommandOutput("metaflac --export-tags-to=- " + WorkFile("dtm.flac"));
  auto has_tag = [](const std::string& all, std::string name, const std::string& value) {
    const std::string lines = "\n" + all;
    if (lines.find("\n" + name + "=" + value + "\n") != std::string::npos) return true;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lines.find("\n" + name + "=" + value + "\n") != std::string::npos;
  };
  EXPECT_TRUE(has_tag(tags, "TITLE", "INFOPACK TRACK")) << tags;
  EXPECT_TRUE(has_tag(tags, "ARTIST", "HECTOR/DEFY")) << tags;
  EXPECT_TRUE(has_tag(tags, "COMMENT", description)) << tags;
  EXPECT_TRUE(has_tag(CommandOutput("metaflac --export-tags-to=- " + WorkFile("three.flac")),
                      "TRACKNUMBER", "2"));
  if (!CommandOutput("command -v soxi").empty()) {
    const std::string soxi = CommandOutput("soxi -a " + WorkFile("dtm.flac"));
    EXPECT_NE(soxi.find("title=INFOPACK TRACK\n"), std::string::npos) << soxi;
  }

  // sox reads no LIST INFO chunk of a WAV file: the test reads it.
  std::map<std::string, std::string> wav = WavInfoChunk(Slurp(WorkFile("dtm.wav")));
  EXPECT_EQ(wav["INAM"], "INFOPACK TRACK");
  EXPECT_EQ(wav["IART"], "HECTOR/DEFY");
  EXPECT_EQ(wav["ICMT"], description);
}

TEST_F(HostProgram, PlayFadeLowersOnlyTheLastSecondsToSilence) {
  OPALSONG_CORPUS_FILE(song, "VIB_VOL3.D00");
  ReferenceTrack reference = DecodeWithComponent(song, 0, 0, 2 * 48000);
  ASSERT_TRUE(reference.opened);
  RunResult run = sandbox.Run({"play", song, "--seconds", "2", "--fade", "0.5", "-o", "fade.wav"});
  ASSERT_EQ(run.status, 0) << run.err;
  Audio wav = ReadAudioFile(WorkFile("fade.wav"));
  ASSERT_TRUE(wav.read);
  ASSERT_EQ(wav.Frames(), 96000u);
  const size_t fade_start = 72000;
  EXPECT_TRUE(FirstFrames(wav.samples, fade_start) == FirstFrames(reference.samples, fade_start));
  double faded = 0, plain = 0;
  for (size_t i = fade_start * 2; i < wav.samples.size(); ++i) {
    EXPECT_LE(std::abs(wav.samples[i]), std::abs(reference.samples[i])) << "sample " << i;
    faded += std::abs(wav.samples[i]);
    plain += std::abs(reference.samples[i]);
  }
  ASSERT_GT(plain, 0);
  EXPECT_NEAR(faded / plain, 0.5, 0.1);  // a linear fade keeps about half the level
  EXPECT_LE(std::abs(wav.samples.back()), 1);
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

TEST_F(HostProgram, PlayOfASubsongPlaysThatSubsong) {
  std::ofstream(WorkFile("three.d00"), std::ios::binary) << ThreeSubsongD00();
  ReferenceTrack reference = DecodeWithComponent(WorkFile("three.d00"), 2);
  ASSERT_TRUE(reference.opened);
  RunResult run = sandbox.Run({"play", "three.d00", "--subsong", "2", "-o", "three-2.wav"});
  ASSERT_EQ(run.status, 0) << run.err;
  Audio wav = ReadAudioFile(WorkFile("three-2.wav"));
  ASSERT_TRUE(wav.read);
  EXPECT_EQ(wav.Frames(), ExpectedFrames(reference));
  EXPECT_TRUE(wav.samples == FirstFrames(reference.samples, wav.Frames()));
}

// --rate and --core hold for the run they are given to: the decoder makes what it makes with
// those settings, and the store is neither written nor changed.
TEST_F(HostProgram, RateAndCoreChoicesHoldForOneRunOnly) {
  OPALSONG_CORPUS_FILE(song, "SMKEREM.HSC");
  ReferenceTrack reference =
      DecodeWithComponent(ComponentChoice{OPALSONG_COMPONENT_PATH, 44100, 1}, song, 0, 0, 2 * kBlockFrames);
  ASSERT_TRUE(reference.opened);
  ReferenceTrack mame =
      DecodeWithComponent(ComponentChoice{OPALSONG_COMPONENT_PATH, 44100, 0}, song, 0, 0, 2 * kBlockFrames);
  ASSERT_FALSE(reference.samples == mame.samples) << "the two cores should differ";

  RunResult run = sandbox.Run(
      {"play", song, "--rate", "44100", "--core", "orvane", "--seconds", "0.2", "-o", "run.wav"});
  ASSERT_EQ(run.status, 0) << run.err;
  Audio wav = ReadAudioFile(WorkFile("run.wav"));
  ASSERT_TRUE(wav.read);
  EXPECT_EQ(wav.sample_rate, 44100);
  EXPECT_EQ(wav.Frames(), 8820u);
  EXPECT_TRUE(wav.samples == FirstFrames(reference.samples, wav.Frames())) << "samples differ";
  EXPECT_FALSE(std::filesystem::exists(sandbox.SettingsPath()));

  // Over a stored choice, and back to it in the next run.
  ASSERT_EQ(sandbox.Run({"prefs", "--rate", "22050"}).status, 0);
  const std::string stored = Slurp(sandbox.SettingsPath());
  for (const char* command : {"info", "scan"}) {
    RunResult chosen = sandbox.Run({command, song, "--rate", "96000"});
    EXPECT_EQ(chosen.status, 0) << command << chosen.err;
  }
  RunResult info = sandbox.Run({"info", song, "--rate", "96000", "--json"});
  EXPECT_EQ(json::parse(info.out)["info"]["samplerate"], "96000");
  RunResult after = sandbox.Run({"info", song, "--json"});
  EXPECT_EQ(json::parse(after.out)["info"]["samplerate"], "22050");
  EXPECT_EQ(Slurp(sandbox.SettingsPath()), stored);
}

TEST_F(HostProgram, InfoJsonHoldsTheRecordInTheOrderItWasWritten) {
  OPALSONG_CORPUS_FILE(song, "VIB_VOL3.D00");
  ReferenceTrack reference = DecodeWithComponent(song, 0, 0, 0);
  ASSERT_TRUE(reference.opened);
  RunResult run = sandbox.Run({"info", song, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  nlohmann::ordered_json record = nlohmann::ordered_json::parse(run.out);
  EXPECT_EQ(record["path"], song);
  EXPECT_EQ(record["subsong"], 1);
  EXPECT_DOUBLE_EQ(record["length"].get<double>(), reference.length);
  // Objects of the fields, in the order the component wrote them, with its own values.
  auto pairs = [](const nlohmann::ordered_json& object) {
    FieldPairs fields;
    for (const auto& field : object.items()) fields.emplace_back(field.key(), field.value());
    return fields;
  };
  EXPECT_EQ(pairs(record["meta"]), reference.meta);
  EXPECT_EQ(pairs(record["info"]), reference.info);
  EXPECT_EQ(record["meta"]["title"], "Volly3");
  EXPECT_EQ(record["info"]["adlib_timer"], "70.Hz");

  // A typed file URL names the same file.
  RunResult by_url = sandbox.Run({"info", "file://" + song, "--json"});
  ASSERT_EQ(by_url.status, 0) << by_url.err;
  EXPECT_EQ(by_url.out, run.out);
}

// Titles, archives' names and playlists' entries come from the files: a terminal sequence in
// one reaches a file or a pipe as it is, but no message on stderr.
TEST_F(HostProgram, TextsFromTheFilesReachNoMessageWithTheirControlCharacters) {
  OPALSONG_CORPUS_FILE(song, "VIB_VOL3.D00");
  std::string bytes = LocalFileBytes(song);
  const size_t title = bytes.find("Volly3");
  ASSERT_NE(title, std::string::npos);
  bytes.replace(title, 6, "\x1b[41mX");
  const std::string work = sandbox.Work();
  std::ofstream(work + "/sequence.d00", std::ios::binary) << bytes;
  const RunResult info = sandbox.Run({"info", work + "/sequence.d00"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("title: \x1b[41mX\n"), std::string::npos) << info.out;

  std::ofstream(work + "/list.m3u") << "\x1b]0;owned\x07.hsc\n";
  const RunResult run = sandbox.Run({"list", work + "/list.m3u", work + "/gone\x1b[2J.hsc"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("gone [2J.hsc: no such file or folder"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" ]0;owned .hsc: no such file or folder"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << run.err;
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
  // Subsongs are numbered from 1, the only song of a file too.
  const std::vector<std::pair<int, std::string>> expected = {
      {1, folder + "/b.zip|first.hsc"}, {1, folder + "/b.zip|z/last.hsc"},
      {1, folder + "/inner/three.d00"}, {2, folder + "/inner/three.d00"},
      {3, folder + "/inner/three.d00"},
  };

  RunResult text = sandbox.Run({"list", "songs"});
  ASSERT_EQ(text.status, 0) << text.err;
  std::string lines;
  for (const auto& [number, path] : expected) lines += std::to_string(number) + "\t" + path + "\n";
  EXPECT_EQ(text.out, lines);
  // An entry that several paths reach is listed once.
  RunResult again =
      sandbox.Run({"list", "songs", "./songs/", "songs/inner/three.d00", folder + "/b.zip", "songs"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, lines);

  RunResult as_json = sandbox.Run({"list", "--json", folder});
  ASSERT_EQ(as_json.status, 0) << as_json.err;
  json entries = json::parse(as_json.out);
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i]["path"], expected[i].second);
    EXPECT_EQ(entries[i]["subsong"], expected[i].first);
    EXPECT_EQ(entries[i]["subsongs"], i < 2 ? 1 : 3);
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
  EXPECT_EQ(json::parse(midi.out)["info"]["samplerate"], "44100");
  RunResult refused = sandbox.Run({"info", hsc});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("not claimed"), std::string::npos) << refused.err;
}

// Extensions, option words and playlist keys match by their ASCII letters whatever the user's
// locale: in a Turkish one the C library's tolower('I') stays 'I' (its lower case, dotless i,
// has no one-byte form), so ".MID" folded that way is not ".mid".
TEST_F(HostProgram, NamesAndKeysMatchUnderATurkishLocale) {
  OPALSONG_CORPUS_FILE(mid, "GRABBAG.MID");
  OPALSONG_CORPUS_FILE(xsm, "CHILD1.XSM");
  ScopedEnvironment turkish({{"LC_ALL", "tr_TR.UTF-8"}});
  {
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "tr_TR.UTF-8"), nullptr) << kNoLocale;
    // Through volatile: GCC may otherwise answer tolower as the "C" locale has it.
    volatile int upper = 'I', lower = std::tolower(upper);
    std::setlocale(LC_CTYPE, previous.c_str());
    ASSERT_EQ(static_cast<int>(lower), 'I') << "the locale made has other case rules";
  }
  std::ofstream(WorkFile("TUNE.MID"), std::ios::binary) << Slurp(mid);

  RunResult refused = sandbox.Run({"info", "TUNE.MID"});  // .mid is not claimed by default
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("opalsong prefs --claim mid turns it on"), std::string::npos)
      << refused.err;
  RunResult claim = sandbox.Run({"prefs", "--claim", "MID"});
  ASSERT_EQ(claim.status, 0) << claim.err;
  RunResult info = sandbox.Run({"info", "TUNE.MID"});
  EXPECT_EQ(info.status, 0) << info.err;

  std::ofstream(WorkFile("LIST.PLS")) << "[playlist]\nFILE1=" << xsm << "\nNUMBEROFENTRIES=1\n";
  RunResult listed = sandbox.Run({"list", "LIST.PLS"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "1\t" + xsm + "\n");
}

// Numbers are written as they are read, with a point, whatever the user's locale: a German
// one wrote the length as "12,200 s (0:12.2)".
TEST_F(HostProgram, NumbersKeepTheirPointUnderAGermanLocale) {
  OPALSONG_CORPUS_FILE(xsm, "CHILD1.XSM");
  ScopedEnvironment german({{"LC_ALL", "de_DE.UTF-8"}});
  {
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << kNoLocale;
    const std::string point = std::localeconv()->decimal_point;
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_EQ(point, ",") << "the locale made writes numbers otherwise than German does";
  }
  RunResult info = sandbox.Run({"info", xsm});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("length: 12.200 s (0:12.2)"), std::string::npos) << info.out;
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

  // Where the damaged file cannot be kept aside, nothing replaces it.
  std::ofstream(sandbox.SettingsPath(), std::ios::binary | std::ios::trunc) << damaged;
  std::filesystem::remove(sandbox.SettingsPath() + ".damaged");
  std::filesystem::create_directory(sandbox.SettingsPath() + ".damaged");
  std::ofstream(sandbox.SettingsPath() + ".damaged/x") << "x";
  RunResult refused = sandbox.Run({"prefs", "--rate", "22050"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("cannot keep the damaged settings file"), std::string::npos)
      << refused.err;
  EXPECT_EQ(Slurp(sandbox.SettingsPath()), damaged);
}

TEST_F(HostProgram, ScanOverHostileFilesCompletesAndReportsTheRefusedOnesUnreadable) {
  OPALSONG_CORPUS_FILE(corpus_song, "SMKEREM.HSC");
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  OPALSONG_HOSTILE_FILE(hostile_readme, "README.md");
  ReferenceTrack vib_info = DecodeWithComponent(vib, 0, 0, 0);
  std::string corpus = std::filesystem::path(corpus_song).parent_path();
  std::string hostile = std::filesystem::path(hostile_readme).parent_path();
  RunResult run = sandbox.Run({"scan", hostile, corpus, "-o", "all.m3u8", "--timeout", "10"});
  ASSERT_EQ(run.status, 3) << run.err;  // written, without the refused files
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

TEST_F(HostProgram, ScanReplacesAPlaylistOnlyWhenItCompletesAndWritesRelativePaths) {
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  std::filesystem::create_directories(WorkFile("songs/set"));
  std::filesystem::create_directories(WorkFile("lists"));
  std::filesystem::copy_file(vib, WorkFile("songs/set/vib.d00"));
  std::ofstream(WorkFile("songs/three.d00"), std::ios::binary) << ThreeSubsongD00();
  ASSERT_TRUE(WriteZip(WorkFile("songs/set.zip"), {{"in/vib.d00", Slurp(vib)}}));
  const std::string old_list = "#EXTM3U\n#EXTINF:1,kept\n/kept.hsc\n";
  std::ofstream(WorkFile("lists/all.m3u8")) << old_list;

  // A typo in one path: the playlist stays, byte for byte, and no new file is left beside it.
  RunResult typo = sandbox.Run({"scan", "songs", "sogns", "-o", "lists/all.m3u8"});
  EXPECT_EQ(typo.status, 1);
  EXPECT_NE(typo.err.find("lists/all.m3u8 was left as it was"), std::string::npos) << typo.err;
  EXPECT_EQ(Slurp(WorkFile("lists/all.m3u8")), old_list);
  // A folder that cannot take the playlist is reported before the scan.
  RunResult nowhere = sandbox.Run({"scan", "songs", "-o", "missing/all.m3u8"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.err.find("cannot write missing/all.m3u8"), std::string::npos) << nowhere.err;
  EXPECT_EQ(nowhere.err.find("Scanned"), std::string::npos) << nowhere.err;

  RunResult relative = sandbox.Run({"scan", "songs", "-o", "lists/all.m3u8", "--relative"});
  ASSERT_EQ(relative.status, 0) << relative.err;
  std::vector<std::string> paths;
  std::istringstream lines(Slurp(WorkFile("lists/all.m3u8")));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') paths.push_back(line);
  EXPECT_EQ(paths, (std::vector<std::string>{"../songs/set/vib.d00", "../songs/set.zip|in/vib.d00",
                                             "../songs/three.d00", "../songs/three.d00",
                                             "../songs/three.d00"}));
  for (const std::string& path : paths)  // each one resolves from the playlist's folder
    EXPECT_TRUE(std::filesystem::is_regular_file(WorkFile("lists/" + path.substr(0, path.find('|')))))
        << path;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(WorkFile("lists")),
                          std::filesystem::directory_iterator()),
            1);
  // "-o -" is standard output, as for play.
  RunResult dash = sandbox.Run({"scan", "songs/three.d00", "-o", "-"});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out.rfind("#EXTM3U\n", 0), 0u) << dash.out;
  EXPECT_FALSE(std::filesystem::exists(WorkFile("-")));
}

TEST_F(HostProgram, ProblemsGiveTheirExitStatusAndSayWhatIsWrong) {
  std::ofstream(WorkFile("three.d00"), std::ios::binary) << ThreeSubsongD00();
  std::ofstream(WorkFile("junk.rad"), std::ios::binary) << std::string(64, '\x7f');
  std::ofstream(WorkFile("tune.mid"), std::ios::binary) << "MThd";
  std::filesystem::create_directories(WorkFile("folder.hsc"));
  ASSERT_TRUE(WriteZip(WorkFile("one.zip"), {{"a.hsc", "x"}}));
  // What a refused run must leave as it was.
  std::ofstream(WorkFile("kept.wav")) << "kept";
  std::ofstream(WorkFile("kept.m3u8")) << "#EXTM3U\n";
  auto entries = [this] {
    return std::distance(std::filesystem::directory_iterator(sandbox.Work()),
                         std::filesystem::directory_iterator());
  };
  const auto entries_before = entries();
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
      {{"info", "file://otherhost/m/a.hsc"}, 1, "not a local file (its URL names another machine)"},
      {{"list", "missing-folder"}, 1, "no such file"},
      {{"play", "three.d00", "--subsong", "4"}, 2, "has 3 subsongs"},
      {{"play", "three.d00", "--subsong", "two"}, 2, "--subsong"},
      {{"play", "three.d00", "--subsong", "0"}, 2, "from 1 up, not '0' (the first song is 1)"},
      {{"info", "three.d00", "--subsong", "9"}, 2, "has 3 subsongs (--subsong 1 to 3)"},
      {{"info", "junk.rad", "--subsong", "2"}, 2, "has one song (--subsong 1)"},
      {{"play", "three.d00", "-o", "x.mp3"}, 2, ".wav or .flac"},
      {{"play"}, 2, "missing PATH"},
      {{"info", "three.d00", "--bogus"}, 2, "unknown option --bogus"},
      {{"dance"}, 2, "unknown command 'dance'"},
      {{"plya"}, 2, "unknown command 'plya' (did you mean play?)"},
      // A word written as a path is one, whatever the command form.
      {{"missing.hsc"}, 1, "missing.hsc: no such file"},
      {{"songs/missing"}, 1, "songs/missing: no such file"},
      {{"missing.hsc", "-o", "kept.wav"}, 1, "no such file"},
      {{"scan", "missing.hsc", "-o", "kept.m3u8"}, 1, "no such file"},
      // A song named by mistake is not written over; .pls is not what scan writes.
      {{"scan", "three.d00", "-o", "three.d00"}, 2, "the playlist must end in .m3u8 or .m3u"},
      {{"scan", "three.d00", "-o", "kept.pls"}, 2, "the playlist must end in .m3u8 or .m3u"},
      {{"help", "inf"}, 2, "no command 'inf' (did you mean info?)"},
      {{"prefs", "--core", "ymf262"}, 2, "mame or orvane"},
      {{"play", "three.d00", "--core", "mane", "-o", "kept.wav"},
       2,
       "--core is mame or orvane, not 'mane'"},
      {{"scan", "three.d00", "--rate", "44000", "-o", "kept.m3u8"},
       2,
       "the page offers 96000, 88200, 48000, 44100, 22050, 11025"},
      {{"play", "three.d00", "--rate", "44000", "-o", "kept.wav"}, 2, "the page offers 96000"},
      {{"info", "three.d00", "--rate", "fast"}, 2, "--rate needs a sample rate"},
      {{"play", "three.d00", "--fade", "60", "-o", "kept.wav"}, 2, "--fade 60 is longer than the"},
      {{"play", "three.d00", "--fade", "soon"}, 2, "--fade needs seconds"},
      {{"play", "three.d00", "--seconds", "0", "-o", "kept.wav"}, 2, "a time above 0"},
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
  EXPECT_EQ(Slurp(WorkFile("kept.wav")), "kept");
  EXPECT_EQ(Slurp(WorkFile("kept.m3u8")), "#EXTM3U\n");
  EXPECT_EQ(Slurp(WorkFile("three.d00")), ThreeSubsongD00());
  EXPECT_EQ(entries(), entries_before) << "a refused run left a file behind";
}

// A song whose loader reads a companion file that is not there is not "unknown to AdPlug":
// the answer names the file it needs, beside a local song and beside an archive member.
TEST_F(HostProgram, ASongWithoutItsCompanionNamesTheFileItNeeds) {
  OPALSONG_CORPUS_FILE(ksm, "BEGIN.KSM");
  OPALSONG_CORPUS_FILE(sci, "ice_thnk.sci");
  OPALSONG_CORPUS_FILE(rol, "HIP_D.ROL");
  OPALSONG_CORPUS_FILE(sng, "PLAYMUS1.SNG");
  std::filesystem::create_directories(WorkFile("alone"));
  const std::string adtrack(36000, '\0');  // AdTrack's size: its loader then asks for track.ins
  const std::pair<std::string, std::string> songs[] = {
      {"BEGIN.KSM", Slurp(ksm)}, {"ice_thnk.sci", Slurp(sci)},
      {"HIP_D.ROL", Slurp(rol)}, {"track.sng", adtrack}};
  for (const auto& [name, bytes] : songs)
    std::ofstream(WorkFile("alone/" + name), std::ios::binary) << bytes;
  std::filesystem::copy_file(sng, WorkFile("alone/PLAYMUS1.SNG"));  // SNGPlay's needs none
  ASSERT_TRUE(WriteZip(WorkFile("songs.zip"), {{"in/BEGIN.KSM", Slurp(ksm)}, {"insts.dat", "x"}}));
  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {"alone/BEGIN.KSM", "needs its companion file insts.dat in the same folder, which is missing"},
      {"alone/ice_thnk.sci", "needs its companion file icepatch.003 in the same folder,"},
      {"alone/HIP_D.ROL", "needs its companion file standard.bnk in the same folder,"},
      {"alone/track.sng", "needs its companion file track.ins in the same folder,"},
      {"songs.zip|in/BEGIN.KSM",
       "needs its companion file insts.dat in the same folder of the archive, which is missing"},
  };
  for (const Case& c : cases) {
    RunResult run = sandbox.Run({"info", c.path});
    EXPECT_EQ(run.status, 1) << c.path;
    EXPECT_NE(run.err.find(c.path + ": " + c.says), std::string::npos) << run.err;
  }
  RunResult sngplay = sandbox.Run({"info", "alone/PLAYMUS1.SNG"});
  EXPECT_EQ(sngplay.status, 0) << sngplay.err;
  RunResult scan = sandbox.Run({"scan", "alone"});
  EXPECT_NE(scan.err.find("BEGIN.KSM: unreadable: needs its companion file insts.dat"),
            std::string::npos)
      << scan.err;
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

TEST_F(HostProgram, HelpAndVersionAnswerWithoutAnyWork) {
  for (const char* command : {"play", "info", "list", "scan", "prefs", "help"}) {
    RunResult run = sandbox.Run({command, "--help"});
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_EQ(run.out.rfind(std::string("Usage: opalsong [GLOBAL OPTIONS] ") + command, 0), 0u) << run.out;
    RunResult help = sandbox.Run({"help", command});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out, run.out) << command;
  }
  RunResult help = sandbox.Run({"help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, sandbox.Run({"--help"}).out);
  EXPECT_NE(help.out.find("  help [COMMAND] "), std::string::npos) << help.out;
  RunResult version = sandbox.Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("component: Opalsong decoder 1.0.3"), std::string::npos) << version.out;
}

}  // namespace
