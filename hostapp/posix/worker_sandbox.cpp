#include "hostapp/posix/worker_sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/track_path.h"
#include "hostapp/scan/playlist_walk.h"

// Rights of later Landlock ABIs than the system's header may know; the numbers are the
// kernel's and do not change.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)
#endif
#ifndef LANDLOCK_ACCESS_NET_CONNECT_TCP
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif
#ifndef LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET
#define LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET (1ULL << 0)
#endif
#ifndef LANDLOCK_SCOPE_SIGNAL
#define LANDLOCK_SCOPE_SIGNAL (1ULL << 1)
#endif

namespace {

// Room for the worker's allocations above what it has mapped once the component is loaded.
// A song and its player take a few megabytes; a damaged file that claims gigabytes is
// refused the memory instead of taking the machine's.
constexpr uint64_t kAddressSpaceHeadroom = 1ULL << 30;

// The system calls that end a worker at once: no new sockets (io_uring would create them
// past the filter), no other program, no other process's memory, no mounts. A loader has
// no use for any of them; a worker that makes one has been taken over.
constexpr const char* kForbiddenCalls[] = {
    "socket",           "socketpair",        "io_uring_setup", "execve",  "execveat",
    "process_vm_readv", "process_vm_writev", "mount",          "umount2", "pivot_root",
    "fsopen",           "fsconfig",          "fsmount",        "fspick",  "move_mount",
    "open_tree",        "mount_setattr"};
// Not in sanitizer builds, whose leak check at the worker's end stops its threads with
// ptrace.
constexpr const char kPtraceCall[] = "ptrace";

bool SanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

std::string ErrorText(const std::string& what) { return what + ": " + std::strerror(errno); }

// The ruleset attribute as the newest ABI we know has it; older kernels take it whole as
// long as the fields they do not know are zero.
struct RulesetAttr {
  uint64_t handled_access_fs;
  uint64_t handled_access_net;
  uint64_t scoped;
};

constexpr uint64_t kFileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                 LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_TRUNCATE |
                                 LANDLOCK_ACCESS_FS_IOCTL_DEV;

// Every file-system right the kernel's ABI has: what is not granted below is refused.
RulesetAttr HandledBy(int abi) {
  RulesetAttr attr{};
  attr.handled_access_fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // ABI 1: bits 0 to 12
  if (abi >= 2) attr.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) attr.handled_access_fs |= LANDLOCK_ACCESS_FS_TRUNCATE;
  if (abi >= 4)
    attr.handled_access_net = LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP;
  if (abi >= 5) attr.handled_access_fs |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
  if (abi >= 6) attr.scoped = LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET | LANDLOCK_SCOPE_SIGNAL;
  return attr;
}

int LandlockAbi() {
  long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

// A filter given as a null pointer is refused for the pointer (EFAULT) by a kernel that has
// seccomp filters, and for the mode (EINVAL) by one that has not.
bool SeccompOffered() {
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, nullptr) != 0 && errno == EFAULT;
}

class Ruleset {
 public:
  explicit Ruleset(int abi) : handled_(HandledBy(abi)) {}
  ~Ruleset() {
    if (fd_ >= 0) close(fd_);
  }

  bool Create(std::string* problem) {
    fd_ = static_cast<int>(syscall(SYS_landlock_create_ruleset, &handled_, sizeof handled_, 0));
    if (fd_ < 0) *problem = ErrorText("Landlock ruleset");
    return fd_ >= 0;
  }

  // `rights` beneath `path` (on the file alone when it is one). A path that is gone is
  // passed over: what it held cannot be read anyway.
  bool Allow(const std::string& path, uint64_t rights, std::string* problem) {
    int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == EACCES;
    struct stat st;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights & handled_.handled_access_fs;
    if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) rule.allowed_access &= kFileRights;
    rule.parent_fd = fd;
    const long added = syscall(SYS_landlock_add_rule, fd_, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    if (added != 0) *problem = ErrorText("Landlock rule for " + path);
    close(fd);
    return added == 0;
  }

  bool Enforce(std::string* problem) {
    if (syscall(SYS_landlock_restrict_self, fd_, 0) == 0) return true;
    *problem = ErrorText("Landlock");
    return false;
  }

 private:
  RulesetAttr handled_;
  int fd_ = -1;
};

constexpr uint64_t kReadRights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr uint64_t kStagingRights = kReadRights | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                    LANDLOCK_ACCESS_FS_TRUNCATE | LANDLOCK_ACCESS_FS_MAKE_REG |
                                    LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                                    LANDLOCK_ACCESS_FS_REMOVE_DIR;

// The folders of the files this process has mapped (the program, the component, their
// libraries): whatever they load later, such as the C library's character set modules,
// lies beside them. Never the root, which would be everything.
std::set<std::string> MappedFolders() {
  std::set<std::string> folders;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.find('/');
    if (slash == std::string::npos || line.find(" (deleted)") != std::string::npos) continue;
    const std::string file = line.substr(slash);
    const size_t last = file.rfind('/');
    if (last > 0) folders.insert(file.substr(0, last));
  }
  return folders;
}

bool ConfineFiles(int abi, const SandboxPolicy& policy, std::string* problem) {
  Ruleset rules(abi);
  if (!rules.Create(problem)) return false;
  std::set<std::string> read_folders(policy.read_folders.begin(), policy.read_folders.end());
  const std::set<std::string> mapped = MappedFolders();
  read_folders.insert(mapped.begin(), mapped.end());
  // The sanitizers read the process's own maps and threads.
  if (SanitizerBuild()) read_folders.insert("/proc/self");
  for (const std::string& folder : read_folders)
    if (!rules.Allow(folder, kReadRights, problem)) return false;
  for (const std::string& file : policy.read_files)
    if (!rules.Allow(file, LANDLOCK_ACCESS_FS_READ_FILE, problem)) return false;
  if (!rules.Allow(policy.staging, kStagingRights, problem)) return false;
  return rules.Enforce(problem);
}

bool FilterCalls(std::string* problem) {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (!filter) {
    *problem = "seccomp: no filter";
    return false;
  }
  // Ending the whole process needs API level 3; before it, the thread, which is all of it.
  const uint32_t end = seccomp_api_get() >= 3 ? SCMP_ACT_KILL_PROCESS : SCMP_ACT_KILL;
  std::vector<const char*> calls(std::begin(kForbiddenCalls), std::end(kForbiddenCalls));
  if (!SanitizerBuild()) calls.push_back(kPtraceCall);
  int status = 0;
  for (const char* call : calls) {
    // A call this system does not have cannot be made.
    const int number = seccomp_syscall_resolve_name(call);
    if (number == __NR_SCMP_ERROR) continue;
    status = seccomp_rule_add(filter, end, number, 0);
    if (status != 0) {
      *problem = std::string("seccomp rule for ") + call + ": " + std::strerror(-status);
      break;
    }
  }
  if (status == 0) {
    status = seccomp_load(filter);
    if (status != 0) *problem = std::string("seccomp: ") + std::strerror(-status);
  }
  seccomp_release(filter);
  return status == 0;
}

// The address space in use now, from /proc/self/statm (pages).
uint64_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

bool LimitResources(std::string* problem) {
  const uint64_t mapped = MappedBytes();
  rlimit address_space{};
  const uint64_t limit = mapped > RLIM_INFINITY - kAddressSpaceHeadroom
                             ? RLIM_INFINITY
                             : mapped + kAddressSpaceHeadroom;
  address_space.rlim_cur = address_space.rlim_max = limit;
  if (mapped == 0 || setrlimit(RLIMIT_AS, &address_space) != 0) {
    *problem = ErrorText("RLIMIT_AS");
    return false;
  }
  // No core file even where the system's core pattern hands cores to a program (which takes
  // no notice of RLIMIT_CORE), and no other process of the user's may attach to it.
  if (prctl(PR_SET_DUMPABLE, 0) != 0) {
    *problem = ErrorText("PR_SET_DUMPABLE");
    return false;
  }
  return true;
}

}  // namespace

SandboxPolicy PolicyForPaths(const std::vector<std::string>& paths) {
  std::set<std::string> files;
  std::vector<std::string> folders;
  for (const std::string& text : paths) {
    const TrackPath path = MakeTrackPath(text);
    if (path.IsMember()) {
      files.insert(path.archive);
      continue;
    }
    // Paths are absolute: the folder of "/x" is "/".
    folders.push_back(path.full.substr(0, std::max<size_t>(1, path.full.rfind('/'))));
    struct stat st;
    if (lstat(path.full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) files.insert(path.full);
  }
  // In this order a folder comes right before those inside it.
  std::sort(folders.begin(), folders.end(), NameOrderLess);
  SandboxPolicy policy;
  for (const std::string& folder : folders) {
    if (!policy.read_folders.empty()) {
      const std::string& last = policy.read_folders.back();
      if (folder == last) continue;
      if (folder.compare(0, last.size(), last) == 0 && (last == "/" || folder[last.size()] == '/'))
        continue;
    }
    policy.read_folders.push_back(folder);
  }
  policy.read_files.assign(files.begin(), files.end());
  return policy;
}

SandboxSupport ProbeSandboxSupport() {
  SandboxSupport support;
  support.landlock_abi = LandlockAbi();
  support.seccomp = SeccompOffered();
  return support;
}

std::string SupportText(const SandboxSupport& support) {
  if (support.landlock_abi > 0 && support.seccomp)
    return "Landlock ABI " + std::to_string(support.landlock_abi) + " and seccomp";
  if (support.landlock_abi > 0)
    return "Landlock ABI " + std::to_string(support.landlock_abi) +
           " only (no seccomp in this kernel)";
  if (support.seccomp) return "seccomp only (no Landlock in this kernel)";
  return "none (neither Landlock nor seccomp in this kernel)";
}

std::string MissingProtectionText(const SandboxSupport& support) {
  if (support.landlock_abi == 0 && !support.seccomp)
    return "this kernel offers neither Landlock nor seccomp: the workers reading the songs "
           "run with all your rights";
  if (support.landlock_abi == 0)
    return "this kernel offers no Landlock: the workers reading the songs can read and write "
           "all your files";
  if (!support.seccomp)
    return "this kernel offers no seccomp: the workers reading the songs can open sockets";
  return "";
}

bool EnterSandbox(const SandboxPolicy& policy, std::string* problem) {
  if (policy.staging.empty() || setenv("TMPDIR", policy.staging.c_str(), 1) != 0) {
    *problem = "no staging folder";
    return false;
  }
  // What the C library would otherwise read on first use: the time zone (archive members'
  // dates) and the messages of the locale.
  tzset();
  (void)std::strerror(ENOENT);
  if (!LimitResources(problem)) return false;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    *problem = ErrorText("PR_SET_NO_NEW_PRIVS");
    return false;
  }
  const SandboxSupport support = ProbeSandboxSupport();
  if (support.landlock_abi > 0 && !ConfineFiles(support.landlock_abi, policy, problem))
    return false;
  return !support.seccomp || FilterCalls(problem);
}

bool StagingFolder::Create(std::string* problem) {
  return MakeTemporaryFolder("opalsong-worker-", &path_, problem);
}

void StagingFolder::Remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}
