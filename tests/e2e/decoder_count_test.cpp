// The program asks of the component what the player would, and no more: one decoder instance
// for a song it plays or describes (its filename test asked of that same instance), one for
// a whole walk's filename tests, and AdPlug loads only where an answer needs one. Counted by
// a component that stands between the program and the real one (counting_component.cpp),
// across a scan's worker processes too.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "program_run.h"
#include "support/d00_fixture.h"
#include "support/test_host.h"

namespace {

std::map<std::string, int> Counts(const std::string& file) {
  std::map<std::string, int> counts;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) ++counts[line];
  return counts;
}

TEST(DecoderCount, EachCommandCreatesTheDecodersThePlayerWouldAndLoadsOnlyWhatItNeeds) {
  OPALSONG_CORPUS_FILE(vib, "VIB_VOL3.D00");
  OPALSONG_CORPUS_FILE(smkerem, "SMKEREM.HSC");
  ProgramSandbox sandbox;
  const std::string work = sandbox.Work();
  std::filesystem::create_directory(work + "/songs");
  std::filesystem::copy_file(vib, work + "/songs/VIB_VOL3.D00");
  std::filesystem::copy_file(smkerem, work + "/songs/SMKEREM.HSC");
  D00Song three;
  three.subsong_rows = {4, 12, 20};
  std::ofstream(work + "/songs/three.d00", std::ios::binary) << BuildD00(three);
  std::filesystem::create_directory(work + "/out");
  std::ofstream(work + "/list.m3u8") << "#EXTM3U\nsongs/VIB_VOL3.D00\n#OPALSONG:subsong=2\n"
                                        "songs/three.d00\n";

  struct Case {
    const char* what;
    std::vector<std::string> args;
    int decoders, opens, enumerations;
  } const cases[] = {
      {"a play to a file", {"play", "songs/VIB_VOL3.D00", "-o", "x.wav"}, 1, 1, 0},
      // Named songs: each is offered to the decoder instance that opens it, and to no other.
      {"a play of two songs",
       {"play", "songs/VIB_VOL3.D00", "songs/SMKEREM.HSC", "-o", "out/"},
       2,
       2,
       0},
      // A playlist's entries are named songs too; a subsong past 1 is looked for among the
      // enumerator's entries.
      {"a play of a playlist", {"play", "list.m3u8", "-o", "out/", "--seconds", "1"}, 2, 2, 1},
      // A folder's files are walked as a list walks them, and played one by one.
      {"a play of a folder", {"play", "songs", "-o", "out/", "--seconds", "1"}, 6, 5, 3},
      {"a play with one run's settings and the first subsong",
       {"play", "songs/SMKEREM.HSC", "-o", "x.wav", "--rate", "44100", "--subsong", "1",
        "--seconds", "2"},
       1,
       1,
       0},
      {"information", {"info", "songs/VIB_VOL3.D00"}, 1, 1, 0},
      // Only a number past 1 needs the file's entries, which the enumerator gives.
      {"information of the third subsong", {"info", "songs/three.d00", "--subsong", "3"}, 1, 1, 1},
      {"a list", {"list", "songs"}, 1, 0, 3},
      // One decoder for the walk, then one per entry: 1 + 1 + 3 subsongs.
      {"a scan", {"scan", "songs", "-o", "list.m3u8", "--jobs", "2"}, 6, 5, 3},
  };
  const std::string count_file = sandbox.Tmp() + "/counts";
  setenv("OPALSONG_COUNT_FILE", count_file.c_str(), 1);
  for (const Case& c : cases) {
    std::filesystem::remove(count_file);
    std::vector<std::string> args = {"-q", "--component", OPALSONG_COUNTING_COMPONENT};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = sandbox.Run(args);
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    std::map<std::string, int> counts = Counts(count_file);
    EXPECT_EQ(counts["decoder"], c.decoders) << c.what;
    EXPECT_EQ(counts["open"], c.opens) << c.what;
    EXPECT_EQ(counts["enumerate"], c.enumerations) << c.what;
  }
  unsetenv("OPALSONG_COUNT_FILE");
}

}  // namespace
