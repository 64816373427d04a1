// Bad input at the host: paths that name nothing usable, damaged archives and a damaged
// settings store. Each path gives a clear message naming it and exit status 1, the store
// falls back to the defaults, and nothing is left in $TMPDIR.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "limited_run.h"
#include "program_run.h"
#include "support/test_host.h"
#include "test_files.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class BadInput : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return sandbox.Work() + "/" + name; }
  ProgramSandbox sandbox;
};

TEST_F(BadInput, EachPathGivesAClearMessageAndStatusOneAndLeavesNothingBehind) {
  OPALSONG_CORPUS_FILE(song_path, "SMKEREM.HSC");
  const std::string song = LocalFileBytes(song_path);
  const std::string long_extension(300, 'x');
  WriteBytes(At("empty.hsc"), "");
  std::filesystem::create_directories(At("folder.d00"));
  ASSERT_TRUE(WriteZip(At("songs.zip"), {{"empty.hsc", ""},
                                         {"tune.hsc", song},
                                         {"long." + long_extension, song},
                                         {"bad\xff\xfe.hsc", song}}));
  const std::string zip = LocalFileBytes(At("songs.zip"));
  // Cut inside the song's own bytes.
  ASSERT_TRUE(WriteZip(At("one.zip"), {{"tune.hsc", song}}));
  const std::string one = LocalFileBytes(At("one.zip"));
  WriteBytes(At("cut.zip"), one.substr(0, one.size() / 2));
  std::string corrupt = zip;
  for (size_t i = 30; i < corrupt.size(); i += 7) corrupt[i] = static_cast<char>(~corrupt[i]);
  WriteBytes(At("corrupt.zip"), corrupt);
  // A few hundred KB of zip that unpacks to 300 MiB of zeros.
  ASSERT_TRUE(WriteZip(At("zeros.zip"), {{"zeros.hsc", std::string(size_t{300} << 20, '\0')}}));

  struct Case {
    const char* what;
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {"a missing path", "missing.hsc", "no such file"},
      {"a folder", "folder.d00", "is a folder"},
      {"an empty file", "empty.hsc", "not recognised"},
      {"a zero-length archive member", "songs.zip|empty.hsc", "not recognised"},
      {"an extension of 300 characters", "long." + long_extension, "File name too long"},
      {"a member with an extension of 300 characters", "songs.zip|long." + long_extension,
       "not claimed"},
      {"bytes that are not UTF-8 in a missing path", "gone\xff\xfe.hsc", "no such file"},
      {"bytes that are not UTF-8 in a missing member", "songs.zip|gone\xc3(.hsc", "no member"},
      {"a truncated archive", "cut.zip|tune.hsc", "cannot be read"},
      {"a corrupt archive", "corrupt.zip|tune.hsc", "cannot be read"},
      {"a member that unpacks to 300 MiB", "zeros.zip|zeros.hsc", "unpacks to more than 256 MiB"},
  };
  for (const Case& c : cases) {
    for (const char* command : {"info", "play"}) {
      std::vector<std::string> args = {command, c.path};
      if (std::string(command) == "play") args.insert(args.end(), {"-o", "out.wav"});
      const RunResult run = sandbox.Run(args);
      EXPECT_EQ(run.status, 1) << c.what << " (" << command << "): " << run.err;
      EXPECT_NE(run.err.find(c.path + ": "), std::string::npos)
          << c.what << " (" << command << ") does not name the path: " << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos)
          << c.what << " (" << command << "): " << run.err;
      EXPECT_FALSE(std::filesystem::exists(At("out.wav"))) << c.what << " left its output";
      std::filesystem::remove(At("out.wav"));
      EXPECT_TRUE(sandbox.TmpEntries().empty()) << c.what << " (" << command << ") left files";
    }
  }
}

// A named pipe would hold an open until something writes to it (and AdPlug reads a song more
// than once), a device has no end: each is refused at once, as a song, an archive or a
// playlist entry, and not opened.
TEST_F(BadInput, APipeOrADeviceIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(At("pipe.hsc").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(At("pipe.zip").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", At("zero.hsc").c_str()), 0);
  WriteBytes(At("list.m3u"), "pipe.hsc\n");
  std::filesystem::create_directories(At("home"));
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"info", "pipe.hsc"}, "pipe.hsc: is not a file"},
      {{"info", "zero.hsc"}, "zero.hsc: is not a file"},
      {{"info", "pipe.zip|tune.hsc"}, "pipe.zip|tune.hsc: is not a file"},
      {{"play", "pipe.hsc", "-o", "out.wav"}, "pipe.hsc: not a file or folder"},
      {{"play", "zero.hsc", "-o", "out.wav"}, "zero.hsc: not a file or folder"},
      {{"list", "list.m3u"}, "pipe.hsc: not a file or folder (in list.m3u, line 1)"},
      {{"scan", "pipe.zip", "-o", "out.m3u8"}, "pipe.zip: not a file or folder"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {OPALSONG_EXE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const LimitedRun run = RunWithLimit(
        args, sandbox.Work(), {"TMPDIR=" + sandbox.Tmp(), "HOME=" + At("home")}, 30);
    const std::string what = c.args[0] + " " + c.args[1];
    ASSERT_FALSE(run.timed_out) << what << " hung:\n" << run.hung_stack;
    EXPECT_NE(run.status, 0) << what << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << what << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(At("out.wav"))) << what;
    EXPECT_FALSE(std::filesystem::exists(At("out.m3u8"))) << what;
  }
}

// A NUL byte in a playlist's entry or a file URL's %00 would end the name there for the
// system: "<folder>/\0x" was walked as the folder, and with a pipe in it, again inside itself
// until the stack ran out. Such a path is refused, and nothing is listed for it.
TEST_F(BadInput, APathHoldingANulByteIsRefused) {
  OPALSONG_CORPUS_FILE(song, "SMKEREM.HSC");
  std::filesystem::copy_file(song, At("song.hsc"));
  ASSERT_EQ(mkfifo(At("pipe.hsc").c_str(), 0600), 0);
  WriteBytes(At("list.m3u"), std::string("\0x\n", 3));
  std::filesystem::create_directories(At("home"));
  for (const std::string& path : {At("list.m3u"), "file://" + At("%00x")}) {
    const LimitedRun run = RunWithLimit({OPALSONG_EXE, "list", path}, sandbox.Work(),
                                        {"TMPDIR=" + sandbox.Tmp(), "HOME=" + At("home")}, 60);
    ASSERT_FALSE(run.timed_out) << path << " hung:\n" << run.hung_stack;
    EXPECT_EQ(run.signal, 0) << path << ": " << run.err.substr(0, 2000);
    EXPECT_NE(run.status, 0) << path;
    EXPECT_NE(run.err.find(sandbox.Work() + "/ x: holds a NUL byte"), std::string::npos)
        << path << ": " << run.err.substr(0, 2000);
    EXPECT_EQ(run.out, "") << path;
  }
}

// A file that AdPlug takes but plays nothing of (random bytes saved as .hsc: the loader takes
// any file of its size, and their order list ends before it starts) writes no audio file of
// nothing: play fails and says why, and leaves no output. Nor does a run that asks for no audio.
TEST_F(BadInput, APlayOfNoAudioFailsAndLeavesNoFile) {
  OPALSONG_CORPUS_FILE(song, "SMKEREM.HSC");
  std::mt19937 bytes(21);  // the same "random" file on every run
  std::string random(6000, '\0');
  for (char& c : random) c = static_cast<char>(bytes() & 0xff);
  WriteBytes(At("random.hsc"), random);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"play", "random.hsc", "-o", "out.wav"}, 1, "random.hsc: AdPlug played nothing"},
      {{"play", "random.hsc", "-o", "out.flac"}, 1, "random.hsc: AdPlug played nothing"},
      {{"play", song, "--seconds", "0", "-o", "out.wav"}, 2, "--seconds needs a time above 0"},
      {{"play", song, "--seconds", "0:00.0", "-o", "out.wav"}, 2, "a time above 0"},
      {{"play", song, "--seconds", "0.000001", "-o", "out.wav"}, 1, "less than one sample"},
  };
  for (const Case& c : cases) {
    const RunResult run = sandbox.Run(c.args);
    const std::string what = c.args[1] + " " + c.args[2] + " " + c.args[3];
    EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << what << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(At("out.wav"))) << what;
    EXPECT_FALSE(std::filesystem::exists(At("out.flac"))) << what;
    EXPECT_TRUE(sandbox.TmpEntries().empty()) << what << " left files";
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.Work()),
                          std::filesystem::directory_iterator()),
            1)
      << "a refused play left a file beside the song";
}

// File names on this system are bytes, and the host hands local paths over unchanged, so a
// song whose name is not UTF-8 still plays; its member inside an archive too.
TEST_F(BadInput, SongsWhoseNamesAreNotUtf8StillPlayAndLeaveNothingBehind) {
  OPALSONG_CORPUS_FILE(song_path, "SMKEREM.HSC");
  const std::string song = LocalFileBytes(song_path);
  WriteBytes(At("bad\xff\xfe.hsc"), song);
  ASSERT_TRUE(WriteZip(At("songs.zip"), {{"bad\xff\xfe.hsc", song}}));
  for (const std::string path : {"bad\xff\xfe.hsc", "songs.zip|bad\xff\xfe.hsc"}) {
    const RunResult run = sandbox.Run({"play", path, "-o", "out.wav", "--seconds", "1"});
    EXPECT_EQ(run.status, 0) << path << ": " << run.err;
    EXPECT_TRUE(std::filesystem::exists(At("out.wav"))) << path;
    std::filesystem::remove(At("out.wav"));
    EXPECT_TRUE(sandbox.TmpEntries().empty()) << path << " left files";
  }
}

// As root the permission bits do not stop a read, so the program runs as nobody then.
TEST(BadInputPermissions, AFileWithoutReadPermissionGivesAClearMessageAndStatusOne) {
  OPALSONG_CORPUS_FILE(song_path, "SMKEREM.HSC");
  const bool as_root = geteuid() == 0;
  const char* setpriv = "/usr/bin/setpriv";
  if (as_root && access(setpriv, X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";

  // A folder that the user nobody can use too.
  char pattern[] = "/tmp/opalsong-permission-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string tmp = root + "/tmp";
  chmod(root.c_str(), 0777);
  mkdir(tmp.c_str(), 0777);
  chmod(tmp.c_str(), 0777);
  const std::string locked = root + "/locked.hsc";
  WriteBytes(locked, LocalFileBytes(song_path));
  chmod(locked.c_str(), 0);

  std::vector<std::string> args;
  if (as_root) {
    args = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    // The build may lie in a folder that only root can enter (a private clone).
    std::vector<std::string> probe = args;
    probe.insert(probe.end(), {OPALSONG_EXE, "--config", root + "/settings.bin", "--version"});
    if (RunWithLimit(probe, root, {"TMPDIR=" + tmp, "HOME=" + root}, 60).status != 0) {
      std::error_code ignored;
      std::filesystem::remove_all(root, ignored);
      GTEST_SKIP() << "the user nobody cannot run " << OPALSONG_EXE;
    }
  }
  args.insert(args.end(), {OPALSONG_EXE, "--config", root + "/settings.bin", "info", locked});
  const LimitedRun run = RunWithLimit(args, root, {"TMPDIR=" + tmp, "HOME=" + root}, 60);
  const std::string& err = run.err;
  EXPECT_EQ(run.status, 1) << err;
  EXPECT_NE(err.find(locked + ": "), std::string::npos) << err;
  EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "left files in " << tmp;
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

// A store that is not a settings stream: the defaults hold, the user is told, the damaged
// bytes are kept aside, and the next save writes a whole store.
TEST_F(BadInput, ADamagedSettingsStoreFallsBackToTheDefaults) {
  OPALSONG_CORPUS_FILE(song_path, "SMKEREM.HSC");
  std::filesystem::create_directories(std::filesystem::path(sandbox.SettingsPath()).parent_path());
  // A key length far beyond the stream, then the rest of an entry.
  const std::string garbage(
      "\xff\xff\xff\x7f"
      "frequency"
      "\x04\x00\x00\x00"
      "\x11\x2b",
      19);
  WriteBytes(sandbox.SettingsPath(), garbage);

  const RunResult info = sandbox.Run({"info", song_path, "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.err.find("damaged"), std::string::npos) << info.err;
  EXPECT_NE(info.out.find("\"48000\""), std::string::npos) << "not the default rate: " << info.out;

  const RunResult prefs = sandbox.Run({"prefs", "--rate", "22050"});
  ASSERT_EQ(prefs.status, 0) << prefs.err;
  EXPECT_EQ(LocalFileBytes(sandbox.SettingsPath() + ".damaged"), garbage);
  EXPECT_EQ(LocalFileBytes(sandbox.SettingsPath()).size(), 101u);
  EXPECT_TRUE(sandbox.TmpEntries().empty());
}

}  // namespace
