// Every example that the README, the manual page and the program's help give runs as
// written from the project's folder, with exit status 0: from a folder beside which the shared
// corpus lies as ../shared/corpus, as it lies beside the project. The README's and the manual
// page's lines run in the order they stand, their `zip` lines too (the archive examples use
// the zip they make). Examples that play do so through SDL's disk driver into /dev/null, and
// each runs with a settings store of its own.
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "program_run.h"
#include "support/test_host.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of `text` that begin with `lead` followed by one of `commands`, without `lead`.
std::vector<std::string> CommandLines(const std::string& text, const std::string& lead,
                                      const std::vector<std::string>& commands = {"opalsong "}) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    bool wanted = line == lead + "opalsong";
    for (const std::string& command : commands) wanted = wanted || line.rfind(lead + command, 0) == 0;
    if (wanted) lines.push_back(line.substr(lead.size()));
  }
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
  sources.push_back({"README.md", CommandLines(blocks, "", {"opalsong ", "zip "})});
  // The manual page's, between .nf and .fi, with its escaped dashes.
  std::string page = Slurp(std::string(OPALSONG_SOURCE_DIR) + "/hostapp/share/opalsong.1");
  page = page.substr(page.find(".SH EXAMPLES"));
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  sources.push_back({"opalsong.1", CommandLines(page, "", {"opalsong ", "zip "})});
  // Each help's.
  for (const char* command : {"", "play", "info", "list", "scan", "prefs", "demo"}) {
    std::vector<std::string> args;
    if (*command) args.push_back(command);
    args.push_back("--help");
    sources.push_back({std::string("opalsong ") + command + " --help",
                       CommandLines(sandbox.Run(args).out, "  ")});
  }
  return sources;
}

TEST(Examples, EveryExampleRunsAsWrittenFromTheProjectsFolder) {
  OPALSONG_CORPUS_FILE(any_song, "SMKEREM.HSC");
  const std::filesystem::path corpus = std::filesystem::path(any_song).parent_path();
  ProgramSandbox sandbox;
  const std::string work = sandbox.Work();  // stands for the project's folder
  const std::filesystem::path shared = std::filesystem::path(work).parent_path() / "shared";
  std::filesystem::create_directory(shared);
  std::filesystem::create_directory_symlink(std::filesystem::absolute(corpus), shared / "corpus");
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
