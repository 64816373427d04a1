// Opening files through the host's file systems.
#include "component/host_access.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_host.h"

namespace {

// Reads the file in one call and shrinks the result to the number of bytes delivered, so a short
// read shows up as a shorter string. An empty file skips the read altogether.
std::string ReadAll(HostFile* file) {
  std::string bytes(static_cast<size_t>(file->Size()), '\0');
  if (!bytes.empty()) bytes.resize(file->Read(&bytes[0], static_cast<uint32_t>(bytes.size())));
  return bytes;
}

TEST_F(HostedTest, OpensLocalFilesAndArchiveMembers) {
  std::string local = temp.Path() + "/song.hsc";
  ASSERT_TRUE(WriteLocalFile(local, "local bytes"));
  // The explicit length of 7 keeps the leading zero byte; built from a plain literal, the string
  // would be empty.
  host.AddArchiveMember("/music/a.zip", "dir/tune.d00", std::string("\0member", 7));

  HostFile* file = OpenHostFile(local.c_str(), 1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file), "local bytes");
  file->ReleaseReference();

  // The member was registered with '/', but the path asks for it with '\\', so this open also
  // depends on the two separators being treated alike.
  file = OpenHostFile("/music/a.zip|dir\\tune.d00", 1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file), std::string("\0member", 7));
  file->ReleaseReference();
  EXPECT_EQ(host.OutstandingReferences(), 0);
}

// The alias has no '|', so only its canonical form reveals that it names an archive member. The
// recorded path shows that the canonical form is what gets opened.
TEST_F(HostedTest, CanonicalFormDecidesOwnerAndOpenedPath) {
  host.AddArchiveMember("/music/a.zip", "tune.d00", "member");
  host.SetCanonicalForm("alias-of-member", "/music/a.zip|tune.d00");
  HostFile* file = OpenHostFile("alias-of-member", 1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file), "member");
  file->ReleaseReference();
  EXPECT_EQ(host.OpenedPaths(), std::vector<std::string>{"/music/a.zip|tune.d00"});
}

TEST_F(HostedTest, FileThatDoesNotOpenIsReleased) {
  EXPECT_EQ(OpenHostFile((temp.Path() + "/missing.hsc").c_str(), 1), nullptr);
  EXPECT_EQ(OpenHostFile("/music/a.zip|missing.hsc", 1), nullptr);
  // Two recorded attempts show that both opens got as far as a file system, so the null results
  // are real open failures and the reference check covers their cleanup.
  EXPECT_EQ(host.AttemptedPaths().size(), 2u);
  EXPECT_EQ(host.OutstandingReferences(), 0);
}

// Uses plain TEST rather than the hosted fixture, so no host services are installed. The path
// normally exists on Linux, which makes the missing host the reason for the null.
TEST(OpenHostFile, NothingOpensWithoutHostServices) {
  EXPECT_EQ(OpenHostFile("/etc/hostname", 1), nullptr);
}

}  // namespace
