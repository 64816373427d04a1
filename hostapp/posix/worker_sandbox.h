// What a worker may still do once the component is loaded, and the kernel's means of holding
// it to that: Landlock for the files, a seccomp filter for the system calls, resource limits.
// A worker reads downloaded files with AdPlug; a fault that AdPlug turns into control over
// the process must find nothing of the user's to take.
#pragma once

#include <string>
#include <vector>

#include "hostapp/scan/worker_protocol.h"

// The policy for a worker that reads `paths` (component paths: local files or
// ARCHIVE|MEMBER), without its staging folder. Folders inside another are left out.
SandboxPolicy PolicyForPaths(const std::vector<std::string>& paths);

// What this kernel offers the workers.
struct SandboxSupport {
  int landlock_abi = 0;  // 0: no Landlock
  bool seccomp = false;  // seccomp filters
};
SandboxSupport ProbeSandboxSupport();
// "Landlock ABI 11 and seccomp", "seccomp only (no Landlock in this kernel)", ...
std::string SupportText(const SandboxSupport& support);
// What a worker can do that it should not, for the warning; empty when nothing is missing.
std::string MissingProtectionText(const SandboxSupport& support);

// The worker's side, after loading the component and before reading any song: points $TMPDIR
// at the staging folder, sets the limits, and locks the process in for good with what the
// kernel offers. False, with `problem` set, when a step the kernel offers fails: the worker
// must then read nothing.
bool EnterSandbox(const SandboxPolicy& policy, std::string* problem);

// A worker's staging folder, made in the host's temporary folder before the worker starts;
// it goes, with whatever a killed worker left in it, when this object does.
class StagingFolder {
 public:
  StagingFolder() = default;
  ~StagingFolder() { Remove(); }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool Create(std::string* problem);
  void Remove();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
