// The rights the host gives a worker for the files it is to read: each song's folder (its
// companions lie beside it), each archive as a file, and no folder inside one already given.
#include "hostapp/posix/worker_sandbox.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkerSandboxPolicy, SongsGiveTheirFoldersOnceAndArchivesThemselves) {
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::vector<std::string> folders;  // expected
    std::vector<std::string> files;    // expected
  };
  const Case cases[] = {
      {"folders inside one given are left out, a sibling with a longer name is not",
       {"/m/a/sub/z.rad", "/m/a/x.hsc", "/m/a-b/w.hsc", "/m/a/y.d00", "/m/ab/v.hsc"},
       {"/m/a", "/m/a-b", "/m/ab"},
       {}},
      {"archive members give their archive, once",
       {"/m/s.zip|a/b.hsc", "/m/s.zip|c.d00", "/n/t.7z|x.rad"},
       {},
       {"/m/s.zip", "/n/t.7z"}},
      {"a song at the root gives the root, which holds all",
       {"/m/a/y.d00", "/x.hsc", "/n/t.7z|x.rad"},
       {"/"},
       {"/n/t.7z"}},
      {"no paths, no rights", {}, {}, {}},
  };
  for (const Case& c : cases) {
    const SandboxPolicy policy = PolicyForPaths(c.paths);
    EXPECT_EQ(policy.read_folders, c.folders) << c.what;
    EXPECT_EQ(policy.read_files, c.files) << c.what;
    EXPECT_TRUE(policy.staging.empty()) << c.what;
  }
}

}  // namespace
