// Every example that the README, the manual page and the program's help give runs as
// written, in a folder holding the shared corpus, with exit status 0. `songs.zip` there holds
// two of its songs, as the examples say. Examples that play do so through SDL's disk driver
// into /dev/null, and each runs with a settings store of its own.
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "program_run.h"
#include "support/test_host.h"
#include "test_files.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of `text` that begin with `lead` followed by "opalsong", without `lead`.
std::vector<std::string> CommandLines(const std::string& text, const std::string& lead) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(lead + "opalsong", 0) == 0) lines.push_back(line.substr(lead.size()));
  return lines;
}

// The examples of one text, by where they stand.
struct ExampleSource {
  std::string name;
  std::vector<std::string> lines;
};

std::vector<ExampleSource> Examples(const ProgramSandbox& sandbox) {
  std::vector<ExampleSource> sources;
  // The README's shell blocks.
  const std::string readme = Slurp(std::string(OPALSONG_SOURCE_DIR) + "/README.md");
  std::string blocks;
  const std::regex block("```sh\n([^`]*)```");
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), block);
       it != std::sregex_iterator(); ++it)
    blocks += (*it)[1].str();
  sources.push_back({"README.md", CommandLines(blocks, "")});
  // The manual page's, between .nf and .fi, with its escaped dashes.
  std::string page = Slurp(std::string(OPALSONG_SOURCE_DIR) + "/hostapp/share/opalsong.1");
  page = page.substr(page.find(".SH EXAMPLES"));
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  sources.push_back({"opalsong.1", CommandLines(page, "")});
  // Each help's.
  for (const char* command : {"", "play", "info", "list", "scan", "prefs"}) {
    std::vector<std::string> args;
    if (*command) args.push_back(command);
    args.push_back("--help");
    sources.push_back({std::string("opalsong ") + command + " --help",
                       CommandLines(sandbox.Run(args).out, "  ")});
  }
  return sources;
}

TEST(Examples, EveryExampleRunsAsWrittenOnTheCorpus) {
  OPALSONG_CORPUS_FILE(any_song, "SMKEREM.HSC");
  const std::string corpus = std::filesystem::path(any_song).parent_path();
  ProgramSandbox sandbox;
  const std::string work = sandbox.Work();
  for (const auto& file : std::filesystem::directory_iterator(corpus))
    std::filesystem::copy_file(file.path(), work + "/" + file.path().filename().string());
  ASSERT_TRUE(WriteZip(work + "/songs.zip", {{"SMKEREM.HSC", Slurp(corpus + "/SMKEREM.HSC")},
                                             {"VIB_VOL3.D00", Slurp(corpus + "/VIB_VOL3.D00")}}));
  const std::string bin = std::filesystem::path(OPALSONG_EXE).parent_path();

  size_t count = 0;
  for (const ExampleSource& source : Examples(sandbox)) {
    EXPECT_FALSE(source.lines.empty()) << source.name << " gives no example";
    for (const std::string& line : source.lines) {
      ++count;
      const std::string config = sandbox.Tmp() + "/config-" + std::to_string(count);
      const std::string script = sandbox.Tmp() + "/example.sh";
      std::ofstream(script) << "cd '" << work << "' || exit 99\n"
                            << "export PATH='" << bin << "':\"$PATH\" XDG_CONFIG_HOME='" << config
                            << "' SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null"
                            << " SDL_DISKAUDIODELAY=0\n"
                            << line << " >/dev/null 2>'" << sandbox.Tmp() << "/err'\n";
      const int status = std::system(("sh '" + script + "'").c_str());
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << source.name << ": " << line << "\n" << Slurp(sandbox.Tmp() + "/err");
      std::filesystem::remove_all(config);
    }
  }
  EXPECT_GT(count, 20u);
}

}  // namespace
