// Files, folders and the temporary folder over POSIX: the answers callers rely on when
// something is missing, full or already closed.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/utf8api.h"
#include "platform/file_handle.h"
#include "platform/files.h"
#include "support/file_size_limit.h"
#include "support/test_host.h"

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnvironment {
 public:
  // A null value clears the variable instead of setting it. The name is kept as a pointer, not
  // copied, so it must outlive the object; a string literal does.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    // The old value has to be read before the variable is changed, and copied into old_, because
    // setenv and unsetenv may invalidate the pointer getenv returned.
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    // had_ keeps apart a variable that was unset and one that was set to an empty text. Going by
    // old_ alone, an unset variable would come back as an empty one.
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly after other code had changed it.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Tests that leave the disposition out get a new or emptied file; the others pass CREATE_NEW or a
// value that must be refused.
HANDLE CreateForWriting(const std::string& path, DWORD disposition = CREATE_ALWAYS) {
  return uCreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenForReading(const std::string& path) {
  return uCreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Keeps only the permission, set-id and sticky bits. If stat fails, the answer has all bits set,
// which no result masked with 07777 can equal, so a comparison with 0600 or 0700 fails.
mode_t PermissionsOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return static_cast<mode_t>(-1);
  return status.st_mode & 07777;
}

// Lifts the file-size limit however the test ends.
class FileSizeLimitGuard {
 public:
  // A failing ASSERT returns from the test at once, past any line that would lift the limit. The
  // destructor still runs then, so later tests do not inherit it.
  ~FileSizeLimitGuard() { LimitTemporaryFileSize(-1); }
};

// An unset and an empty TMPDIR both give /tmp. Trailing slashes are dropped, but a path made of
// slashes alone keeps one, so the root stays the root. A relative path stays relative.
TEST(TempPath, FromTheEnvironment) {
  const struct {
    const char* tmpdir;  // null: unset
    const char* expected;
  } cases[] = {
      {nullptr, "/tmp"},
      {"", "/tmp"},
      {"/var/tmp", "/var/tmp"},
      {"/var/tmp/", "/var/tmp"},
      {"/x//", "/x"},
      {"/", "/"},
      {"///", "/"},
      {"relative/", "relative"},
  };
  for (const auto& c : cases) {
    // Lives for one round, so the caller's own TMPDIR is back before the next case and after the
    // last.
    ScopedEnvironment env("TMPDIR", c.tmpdir);
    // The buffer starts with text in it, so a call that appended to it instead of replacing it
    // would fail the comparison.
    TextBuffer out("previous text");
    // The returned length leaves out the terminator: "/x//" becomes "/x" and answers 2.
    EXPECT_EQ(std::strlen(c.expected), uGetTempPath(&out)) << (c.tmpdir ? c.tmpdir : "(unset)");
    EXPECT_EQ(c.expected, out.Str()) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
}

// Descriptor 0 is a valid one in POSIX, while callers take a null handle for no file, so a
// descriptor cannot simply be cast to a handle. Each value must also survive the way there and
// back.
TEST(HandleEncoding, NoDescriptorLooksLikeNullOrInvalid) {
  for (int descriptor : {0, 1, 2, 1000, INT32_MAX - 1}) {
    const HANDLE handle = platform_detail::HandleFromDescriptor(descriptor);
    EXPECT_NE(nullptr, handle) << descriptor;
    EXPECT_NE(INVALID_HANDLE_VALUE, handle) << descriptor;
    EXPECT_EQ(descriptor, platform_detail::DescriptorFromHandle(handle));
  }
  // Neither special handle stands for a descriptor. Both turn into -1, which POSIX calls refuse
  // with EBADF.
  EXPECT_EQ(-1, platform_detail::DescriptorFromHandle(nullptr));
  EXPECT_EQ(-1, platform_detail::DescriptorFromHandle(INVALID_HANDLE_VALUE));
}

class FileTest : public ::testing::Test {
 protected:
  std::string PathOf(const char* name) const { return temp.Path() + "/" + name; }
  ScopedTempDir temp;
};

TEST_F(FileTest, CreateAlwaysMakesAPrivateFileClosedOnExec) {
  const std::string path = PathOf("copy.ksm");
  const HANDLE file = CreateForWriting(path);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  EXPECT_NE(nullptr, file);
  // Only the owner may read and write. The mode is compared exactly, and a usual umask such as 022
  // takes nothing away from 0600.
  EXPECT_EQ(0600u, PermissionsOf(path));
  const int flags = fcntl(platform_detail::DescriptorFromHandle(file), F_GETFD);
  EXPECT_NE(0, flags & FD_CLOEXEC);
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileTest, CreateAlwaysReplacesTheOldContent) {
  const std::string path = PathOf("copy.ksm");
  // The old text is longer than the new one on purpose. Without truncation the file would read
  // "newuch longer old content" after the write.
  ASSERT_TRUE(WriteLocalFile(path, "a much longer old content"));
  const HANDLE file = CreateForWriting(path);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
  EXPECT_EQ(3u, written);
  ASSERT_TRUE(CloseHandle(file));
  std::string content;
  ASSERT_TRUE(ReadLocalFile(path, &content));
  EXPECT_EQ("new", content);
}

// Every refusal must give INVALID_HANDLE_VALUE and not null, since callers compare with that value
// alone.
TEST_F(FileTest, CreationFailuresAnswerTheInvalidHandle) {
  const std::string existing = PathOf("existing");
  ASSERT_TRUE(WriteLocalFile(existing, "x"));
  constexpr DWORD kOpenAlways = 4;  // not supported here
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateForWriting(temp.MissingFolder() + "/copy"));
  // The default disposition would empty this file; CREATE_NEW must fail because it exists, and the
  // content check at the end shows it was not touched.
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateForWriting(existing, CREATE_NEW));
  EXPECT_EQ(INVALID_HANDLE_VALUE, OpenForReading(PathOf("missing")));
  EXPECT_EQ(INVALID_HANDLE_VALUE, OpenForReading(temp.Path()));  // a folder is not a file
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateForWriting(temp.Path()));
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateForWriting(PathOf("other"), kOpenAlways));
  EXPECT_EQ(INVALID_HANDLE_VALUE, uCreateFile(nullptr, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_EQ(INVALID_HANDLE_VALUE, uCreateFile("", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
  // The unsupported disposition has to be refused before anything is opened, or an empty file
  // would be left here.
  EXPECT_FALSE(LocalFileExists(PathOf("other")));
  std::string content;
  ASSERT_TRUE(ReadLocalFile(existing, &content));
  EXPECT_EQ("x", content);  // CREATE_NEW left it alone
}

TEST_F(FileTest, CreateNewMakesAFileThatIsNotThere) {
  const HANDLE file = CreateForWriting(PathOf("fresh"), CREATE_NEW);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_TRUE(LocalFileExists(PathOf("fresh")));
}

// write(2) may take fewer bytes than it is given, so one call is not enough to promise the whole
// buffer. The odd 7 bytes keep the size off any block boundary.
TEST_F(FileTest, WriteFileWritesEveryByteOfALargeBuffer) {
  const std::string path = PathOf("large");
  std::string bytes(8 * 1024 * 1024 + 7, '\0');
  // i * 31 alone repeats every 256 bytes, so blocks that were swapped or written twice could look
  // right. Adding i >> 13 shifts the pattern by one every 8192 bytes and makes neighbouring blocks
  // differ.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + (i >> 13));
  const HANDLE file = CreateForWriting(path);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  EXPECT_EQ(bytes.size(), written);
  ASSERT_TRUE(CloseHandle(file));
  std::string content;
  ASSERT_TRUE(ReadLocalFile(path, &content));
  // Compared as a plain truth value, because EXPECT_EQ would print both texts of 8 MiB on a
  // failure.
  EXPECT_TRUE(content == bytes);
}

TEST_F(FileTest, AFullFileReportsWhatFitAndFails) {
  // The file-size limit makes write(2) stop short and then fail, as a full disk does.
  struct rlimit old_limit;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old_limit));
  const HANDLE file = CreateForWriting(PathOf("full"));
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  struct sigaction ignore = {};
  struct sigaction old_action;
  // Going past the limit raises SIGXFSZ, whose default action ends the process. With the signal
  // ignored, write(2) fails with EFBIG instead and WriteFile can report it.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(0, sigaction(SIGXFSZ, &ignore, &old_action));
  struct rlimit limit = old_limit;
  // Only the soft limit goes down. The hard limit stays as it was, so the process may raise the
  // soft one again without privileges.
  limit.rlim_cur = 1000;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
  const std::string bytes(5000, 'x');
  // A value no outcome can produce, so that a count left unset is noticed.
  DWORD written = 12345;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // Limit and signal action belong to the whole process, so both are put back before the results
  // are checked and before anything else writes a file.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_FALSE(ok);
  // Of the 5000 bytes, 1000 fit below the limit and the rest fail. The call answers false but
  // still tells how many bytes reached the file.
  EXPECT_EQ(1000u, written);
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileTest, WriteFileRefusesBadHandlesAndArguments) {
  const std::string path = PathOf("file");
  ASSERT_TRUE(WriteLocalFile(path, "content"));
  const HANDLE reading = OpenForReading(path);
  ASSERT_NE(INVALID_HANDLE_VALUE, reading);
  char overlapped[32] = {};
  const struct {
    const char* name;
    HANDLE file;
    const void* bytes;
    void* overlapped;
  } cases[] = {
      {"invalid handle", INVALID_HANDLE_VALUE, "abc", nullptr},
      {"null handle", nullptr, "abc", nullptr},
      {"read-only handle", reading, "abc", nullptr},
      {"null bytes", reading, nullptr, nullptr},
      {"overlapped", reading, "abc", overlapped},
  };
  for (const auto& c : cases) {
    // The count must be set to 0 on a refusal too, so that a caller who reads it without looking
    // at the answer does not see the stale 77.
    DWORD written = 77;
    EXPECT_FALSE(WriteFile(c.file, c.bytes, 3, &written, c.overlapped)) << c.name;
    EXPECT_EQ(0u, written) << c.name;
  }
  EXPECT_TRUE(CloseHandle(reading));
  std::string content;
  ASSERT_TRUE(ReadLocalFile(path, &content));
  EXPECT_EQ("content", content);
}

TEST_F(FileTest, ZeroBytesIsASuccessfulWrite) {
  const HANDLE file = CreateForWriting(PathOf("empty"));
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 5;
  // With a count of 0 the bytes are not needed, so null is accepted here although it is refused
  // for a count of 3.
  EXPECT_TRUE(WriteFile(file, nullptr, 0, &written, nullptr));
  EXPECT_EQ(0u, written);
  // The pointer for the count may be null as well.
  EXPECT_TRUE(WriteFile(file, "", 0, nullptr, nullptr));
  EXPECT_TRUE(CloseHandle(file));
}

// What the tests of failed copies stand on: the file-size limit (support/file_size_limit.h)
// holds a file inside the temporary folder to it, written through WriteFile as the component
// writes its copies, and leaves a file elsewhere alone.
TEST_F(FileTest, TemporaryFileLimitKeepsWhatFitsThenFails) {
  // Declared before the first ASSERT, so the limit is lifted on every way out, and before the
  // fixture's folder is destroyed.
  FileSizeLimitGuard guard;
  // The temporary folder is a folder inside the test's own, so that a file can lie beside it.
  const std::string folder = PathOf("temporary");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  temp.PointTmpdirAt(folder);
  const struct {
    long long limit;
    bool first_ok;  // each write is 10 bytes
    DWORD first_written;
    bool second_ok;
    DWORD second_written;
  } cases[] = {
      // limit, first write: ok, written; second write: ok, written
      {0, false, 0, false, 0},  {3, false, 3, false, 0},   {10, true, 10, false, 0},
      {15, true, 10, false, 5}, {100, true, 10, true, 10},
  };
  // With a limit of 15 the first write puts down its 10 bytes and succeeds; the second gets 5 in
  // and fails, leaving "0123456789abcde". With 3, the first write stops after "012" and the second
  // adds nothing.
  for (const auto& c : cases) {
    // The same name serves every case. CREATE_ALWAYS empties the file, so no case sees the bytes
    // of the one before.
    const std::string path = folder + "/limited";
    const HANDLE file = CreateForWriting(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LimitTemporaryFileSize(c.limit);
    DWORD written = 99;
    // The double negation turns the BOOL, an integer, into a bool, so that any nonzero answer
    // equals true.
    EXPECT_EQ(c.first_ok, !!WriteFile(file, "0123456789", 10, &written, nullptr)) << c.limit;
    EXPECT_EQ(c.first_written, written) << c.limit;
    written = 99;
    EXPECT_EQ(c.second_ok, !!WriteFile(file, "abcdefghij", 10, &written, nullptr)) << c.limit;
    EXPECT_EQ(c.second_written, written) << c.limit;
    LimitTemporaryFileSize(-1);
    ASSERT_TRUE(CloseHandle(file));
    std::string content;
    ASSERT_TRUE(ReadLocalFile(path, &content));
    // The expected content is a prefix of both texts joined. That holds because the second write
    // adds bytes only in the cases where the first one was complete.
    EXPECT_EQ(std::string("0123456789abcdefghij", c.first_written + c.second_written), content)
        << c.limit;
  }

  // Outside the temporary folder, and inside it once the limit is lifted, files grow freely.
  LimitTemporaryFileSize(0);
  const HANDLE outside = CreateForWriting(PathOf("outside"));
  ASSERT_NE(INVALID_HANDLE_VALUE, outside);
  EXPECT_TRUE(WriteFile(outside, "abc", 3, nullptr, nullptr));
  EXPECT_TRUE(CloseHandle(outside));
  LimitTemporaryFileSize(-1);
  const HANDLE file = CreateForWriting(folder + "/normal");
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  EXPECT_TRUE(WriteFile(file, "abc", 3, nullptr, nullptr));
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileTest, CloseHandleAnswersZeroForInvalidAndClosedHandles) {
  const HANDLE file = CreateForWriting(PathOf("file"));
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  EXPECT_TRUE(CloseHandle(file));
  // Nothing is opened between the two closes. A new file could receive the same descriptor number,
  // and the second close would then hit that file.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(CloseHandle(nullptr));
}

TEST_F(FileTest, DeleteFileRemovesFilesOnly) {
  const std::string path = PathOf("file");
  ASSERT_TRUE(WriteLocalFile(path, "x"));
  EXPECT_TRUE(uDeleteFile(path.c_str()));
  EXPECT_FALSE(LocalFileExists(path));
  EXPECT_FALSE(uDeleteFile(path.c_str()));
  EXPECT_FALSE(uDeleteFile(nullptr));
  const std::string folder = PathOf("folder");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  // A folder is refused here and left in place, which the successful removal below proves.
  EXPECT_FALSE(uDeleteFile(folder.c_str()));
  EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
}

TEST_F(FileTest, RemoveDirectoryTakesOnlyEmptyFolders) {
  const std::string folder = PathOf("folder");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  ASSERT_TRUE(WriteLocalFile(folder + "/inside", "x"));
  // A folder with content is refused as a whole: the file inside must still be there afterwards.
  EXPECT_FALSE(RemoveDirectoryA(folder.c_str()));
  EXPECT_TRUE(LocalFileExists(folder + "/inside"));
  ASSERT_TRUE(uDeleteFile((folder + "/inside").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
  EXPECT_FALSE(RemoveDirectoryA(folder.c_str()));
  EXPECT_FALSE(RemoveDirectoryA(nullptr));
  EXPECT_TRUE(temp.LeftEmpty());
}

TEST_F(FileTest, PrivateFolderIsMadeInsideTheParentWithThePrefix) {
  char first[4096];
  char second[4096];
  ASSERT_TRUE(CreatePrivateFolder(temp.Path().c_str(), "opalsong-", first, sizeof first));
  // The parent now ends in a slash. The result must still start with a single slash before the
  // prefix, as the shared check below demands.
  ASSERT_TRUE(CreatePrivateFolder((temp.Path() + "/").c_str(), "opalsong-", second, sizeof second));
  const std::string expected_start = temp.Path() + "/opalsong-";
  for (const std::string& folder : {std::string(first), std::string(second)}) {
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(0u, folder.rfind(expected_start, 0)) << folder;
    EXPECT_GT(folder.size(), expected_start.size()) << folder;
    EXPECT_EQ(0700u, PermissionsOf(folder)) << folder;
  }
  // The same parent and prefix, used twice, must give two different folders.
  EXPECT_STRNE(first, second);
  EXPECT_TRUE(RemoveDirectoryA(first));
  EXPECT_TRUE(RemoveDirectoryA(second));
}

TEST_F(FileTest, PrivateFolderFailuresLeaveNothingBehind) {
  const std::string parent = temp.Path();
  // parent + "/" + prefix + six random characters + terminator
  const DWORD exact = static_cast<DWORD>(parent.size() + 1 + 2 + 6 + 1);
  char path[4096];
  std::memset(path, '#', sizeof path);
  EXPECT_FALSE(CreatePrivateFolder(parent.c_str(), "p-", path, exact - 1));
  // The buffer was filled with '#' beforehand, so this shows that a refusal for lack of room
  // writes nothing to its start.
  EXPECT_EQ('#', path[0]);
  EXPECT_FALSE(CreatePrivateFolder(temp.MissingFolder().c_str(), "p-", path, sizeof path));
  // A slash in the prefix would place the folder below another one instead of directly in the
  // parent.
  EXPECT_FALSE(CreatePrivateFolder(parent.c_str(), "sub/p-", path, sizeof path));
  EXPECT_FALSE(CreatePrivateFolder(parent.c_str(), "p-", path, 0));
  EXPECT_FALSE(CreatePrivateFolder("", "p-", path, sizeof path));
  EXPECT_FALSE(CreatePrivateFolder(nullptr, "p-", path, sizeof path));
  EXPECT_FALSE(CreatePrivateFolder(parent.c_str(), nullptr, path, sizeof path));
  EXPECT_FALSE(CreatePrivateFolder(parent.c_str(), "p-", nullptr, sizeof path));
  // Checked after all the refusals together: a call that made the folder first and noticed the
  // problem later would have left it here.
  EXPECT_TRUE(temp.LeftEmpty());

  ASSERT_TRUE(CreatePrivateFolder(parent.c_str(), "p-", path, exact));
  // The path fills the room completely, with the terminator in the last byte.
  EXPECT_EQ(exact - 1, std::strlen(path));
  EXPECT_TRUE(RemoveDirectoryA(path));
}

}  // namespace
