// The in-process test host: console, local and in-memory archive file systems, temporary
// folders and shared-file lookup.
#include "support/test_host.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "component/module_values.h"
#include "host/class_guids.h"

// The console: records every message under the host's lock.
class TestConsole final : public ConsoleService {
 public:
  explicit TestConsole(TestHost* host) : host_(host) {}
  // Counts the release and answers a fixed 1: the console lives inside the host, so no release
  // deletes it.
  int32_t ReleaseReference() override { return --host_->outstanding_, 1; }
  int32_t AddReference() override { return ++host_->outstanding_, 1; }
  ServiceBase* QueryService(const GUID* class_guid) override {
    if (!class_guid || *class_guid != class_guids::kConsole) return nullptr;
    AddReference();
    return this;
  }
  void Print(int32_t level, const char* text, const char* source) override {
    std::lock_guard<std::mutex> lock(host_->mutex_);
    // A null text or source becomes "(null)", because a std::string cannot be built from a null
    // pointer.
    host_->messages_.push_back({level, text ? text : "(null)", source ? source : "(null)"});
  }

 private:
  TestHost* host_;
};

// One opened file: its bytes are read whole at Open, then served from memory.
class TestFile final : public HostFile {
 public:
  explicit TestFile(TestHost* host, bool archive) : host_(host), archive_(archive) {
    // Counts the creator's reference, matching count_, which starts at 1. The two counters move
    // together from here on.
    ++host_->outstanding_;
  }
  int32_t ReleaseReference() override {
    --host_->outstanding_;
    int32_t count = --count_;
    // The last release destroys the file, so the count is returned from a local copy and no member
    // is touched afterwards.
    if (count == 0) delete this;
    return count;
  }
  int32_t AddReference() override {
    ++host_->outstanding_;
    return ++count_;
  }
  ServiceBase* QueryService(const GUID*) override { return nullptr; }

  // Logs the attempt, loads the whole content from the archive map or the disk, then applies the
  // faults registered for the path. A false answer leaves the file unopened, with Size and Read
  // giving 0.
  bool Open(const char* path, int32_t mode) override {
    if (!path) return false;
    // Runs while mutex_ is free, so the callback may itself call host methods that take the lock.
    if (host_->on_open) host_->on_open(path);
    std::string key = TestHost::MemberKey(path);
    {
      // This scope ends before FindArchiveMember is called, because that method locks the same
      // non-recursive mutex.
      std::lock_guard<std::mutex> lock(host_->mutex_);
      host_->attempted_paths_.push_back(path);
    }
    // Comes after the logging, so a wrong mode or a second Open shows up among the attempted paths
    // but not among the opened ones.
    if (mode != 1 || open_) return false;
    bool found = archive_ ? host_->FindArchiveMember(path, &bytes_) : ReadLocalFile(path, &bytes_);
    if (!found) return false;
    std::lock_guard<std::mutex> lock(host_->mutex_);
    host_->opened_paths_.push_back(path);
    // The faults are looked up once, here. FailReadOf or ReportSizeOf called later does not change
    // a file that is already open.
    fail_reads_ = host_->failing_reads_.count(key) != 0;
    auto size = host_->reported_sizes_.find(key);
    size_ = size != host_->reported_sizes_.end() ? size->second : bytes_.size();
    open_ = true;
    return true;
  }
  uint64_t Size() override { return open_ ? size_ : 0; }
  uint32_t Read(void* buffer, uint32_t count) override {
    if (!open_ || fail_reads_ || !buffer) return 0;
    // position_ grows by no more than what is left, so this cannot wrap. With 10 bytes held and 8
    // read, a request for 4 delivers 2 and the next one 0.
    size_t available = bytes_.size() - position_;
    size_t delivered = std::min<size_t>(available, count);
    std::copy_n(bytes_.data() + position_, delivered, static_cast<char*>(buffer));
    position_ += delivered;
    return static_cast<uint32_t>(delivered);
  }

 private:
  // Private, so that files live on the heap and end through ReleaseReference.
  ~TestFile() = default;

  TestHost* host_;
  bool archive_;
  std::atomic<int32_t> count_{1};
  bool open_ = false;
  bool fail_reads_ = false;
  std::string bytes_;
  uint64_t size_ = 0;
  size_t position_ = 0;
};

// Local files own every path without '|'; the archives every path with one.
class TestFileSystem final : public FileSystemService {
 public:
  TestFileSystem(TestHost* host, bool archive) : host_(host), archive_(archive) {}
  int32_t ReleaseReference() override { return --host_->outstanding_, 1; }
  int32_t AddReference() override { return ++host_->outstanding_, 1; }
  ServiceBase* QueryService(const GUID* class_guid) override {
    if (!class_guid || *class_guid != class_guids::kFileSystem) return nullptr;
    AddReference();
    return this;
  }
  int32_t CanonicalForm(const char* path, TextReceiver* out) override {
    if (!path || !out || archive_) return 0;
    std::lock_guard<std::mutex> lock(host_->mutex_);
    // Matched on the exact text of the path, without MemberKey. A path with no registered form
    // answers 0 and leaves the receiver alone.
    auto found = host_->canonical_forms_.find(path);
    if (found == host_->canonical_forms_.end()) return 0;
    out->Set(found->second.c_str());
    return 1;
  }
  int32_t Owns(const char* path) override {
    if (!path) return 0;
    bool member = std::strchr(path, '|') != nullptr;
    // With a bar in the path the archive system answers 1 and the local one 0; without a bar it is
    // the other way round. Exactly one of the two owns any non-null path.
    return member == archive_ ? 1 : 0;
  }
  HostFile* CreateHostFile(const char* path) override {
    if (!path) return nullptr;
    // The path is not kept: the new file is unopened and gets its path at Open. The caller holds
    // the one reference and must release it.
    return new TestFile(host_, archive_);
  }

 private:
  TestHost* host_;
  bool archive_;
};

// Holds the console and both file systems by value, so the pointers that Lookup hands out stay
// valid until the host is destroyed, whatever their reference counts.
class TestHost::Services {
 public:
  explicit Services(TestHost* host) : console(host), local(host, false), archives(host, true) {}
  TestConsole console;
  TestFileSystem local;
  TestFileSystem archives;
};

TestHost::TestHost() : services_(new Services(this)) {}

TestHost::~TestHost() {
  int32_t outstanding = outstanding_.load();
  // A positive number means a missing release, a negative one a release too many; both fail the
  // test.
  if (outstanding != 0) {
    ADD_FAILURE() << "the component still holds " << outstanding
                  << " reference(s) on host objects (console, file systems or files)";
  }
  delete services_;
}

// Answers null for an unknown class, a console index other than 0, or a file system index other
// than 0 and 1.
ServiceBase* TestHost::Lookup(const GUID& class_guid, int32_t index) {
  ServiceBase* found = nullptr;
  if (class_guid == class_guids::kConsole && index == 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (console_available_) found = &services_->console;
  } else if (class_guid == class_guids::kFileSystem) {
    if (index == 0) found = &services_->local;
    if (index == 1) found = &services_->archives;
  }
  // Each answer other than null carries one counted reference, which the caller must give back
  // before the host is destroyed.
  if (found) found->AddReference();
  return found;
}

std::vector<ConsoleRecord> TestHost::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The copy is made under the lock, so messages printed later do not change the caller's list.
  return messages_;
}

void TestHost::ClearMessages() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

void TestHost::SetConsoleAvailable(bool available) {
  std::lock_guard<std::mutex> lock(mutex_);
  console_available_ = available;
}

std::string TestHost::MemberPath(const std::string& archive, const std::string& member) {
  return archive + "|" + member;
}

// Archive members are keyed with '/' between their folders, whichever separator was used.
std::string TestHost::MemberKey(const std::string& path) {
  size_t bar = path.find('|');
  // A local path has no member part and comes back unchanged, backslashes included.
  if (bar == std::string::npos) return path;
  std::string key = path;
  // Starts after the bar, so the archive's own path keeps its separators: "a\b.zip|dir\x" becomes
  // "a\b.zip|dir/x".
  std::replace(key.begin() + static_cast<std::ptrdiff_t>(bar) + 1, key.end(), '\\', '/');
  return key;
}

void TestHost::AddArchiveMember(const std::string& archive, const std::string& member,
                                const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  members_[MemberKey(MemberPath(archive, member))] = bytes;
}

bool TestHost::AddArchiveMemberFromFile(const std::string& archive, const std::string& member,
                                        const std::string& local_path) {
  std::string bytes;
  if (!ReadLocalFile(local_path, &bytes)) return false;
  // Called without holding mutex_, which AddArchiveMember takes itself.
  AddArchiveMember(archive, member, bytes);
  return true;
}

bool TestHost::FindArchiveMember(const std::string& path, std::string* bytes) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = members_.find(MemberKey(path));
  if (found == members_.end()) return false;
  *bytes = found->second;
  return true;
}

void TestHost::FailReadOf(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  failing_reads_.insert(MemberKey(path));
}

void TestHost::ReportSizeOf(const std::string& path, uint64_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  reported_sizes_[MemberKey(path)] = size;
}

void TestHost::SetCanonicalForm(const std::string& path, const std::string& canonical) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stored under the path as given, because CanonicalForm looks it up that way.
  canonical_forms_[path] = canonical;
}

std::vector<std::string> TestHost::OpenedPaths() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return opened_paths_;
}

std::vector<std::string> TestHost::AttemptedPaths() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return attempted_paths_;
}

int32_t TestHost::OutstandingReferences() const { return outstanding_.load(); }

// The previous services are read in the initializer, before the body replaces them.
ScopedHostInstall::ScopedHostInstall(HostServices* host) : previous_(StoredHostServices()) {
  StoreHostServices(host);
}

// Nested installs must end in reverse order, or an older pointer is put back over a newer one. In
// InstalledTestHost this runs before the TestHost base is destroyed.
ScopedHostInstall::~ScopedHostInstall() { StoreHostServices(previous_); }

// --- Temporary folder ---

ScopedTempDir::ScopedTempDir() {
  const char* old = std::getenv("TMPDIR");
  // Tells an unset variable from an empty one, so the destructor can restore either state exactly.
  had_tmpdir_ = old != nullptr;
  if (old) old_tmpdir_ = old;
  std::string base = old && *old ? old : "/tmp";
  std::string pattern = base + "/opalsong-test-XXXXXX";
  // mkdtemp replaces the X characters in place and needs a writable, zero-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    ADD_FAILURE() << "cannot make a private temporary folder in " << base;
    // path_ stays empty and TMPDIR unchanged; the destructor then has no folder to remove.
    return;
  }
  path_ = name.data();
  setenv("TMPDIR", path_.c_str(), 1);
}

ScopedTempDir::~ScopedTempDir() {
  // Also undoes PointTmpdirAt, since the value saved by the constructor is what comes back.
  if (had_tmpdir_) {
    setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  if (!path_.empty()) {
    std::error_code error;
    // The error_code form does not throw a filesystem error out of the destructor.
    std::filesystem::remove_all(path_, error);
  }
}

std::vector<std::string> ScopedTempDir::Entries() const {
  std::vector<std::string> entries;
  if (path_.empty()) return entries;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    entries.push_back(std::filesystem::relative(it->path(), path_).string());
  }
  // Directory iteration has no fixed order; sorting makes the lists comparable.
  std::sort(entries.begin(), entries.end());
  return entries;
}

::testing::AssertionResult ScopedTempDir::LeftEmpty() const {
  // Entries is also empty when no folder was made, so that case has to fail here first.
  if (path_.empty()) return ::testing::AssertionFailure() << "no temporary folder was made";
  std::vector<std::string> entries = Entries();
  if (entries.empty()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << "left in " << path_ << ":";
  for (const std::string& entry : entries) failure << " " << entry;
  return failure;
}

void ScopedTempDir::PointTmpdirAt(const std::string& folder) {
  setenv("TMPDIR", folder.c_str(), 1);
}

// --- Shared files ---

std::string SharedFilesRoot() {
  const char* override_dir = std::getenv("OPALSONG_SHARED_DIR");
  // An empty variable counts as unset and falls back to the location built in by the macro.
  return override_dir && *override_dir ? override_dir : OPALSONG_SHARED_DIR;
}

std::string SharedFilePath(const std::string& folder, const std::string& name) {
  std::string path = SharedFilesRoot() + "/" + folder + "/" + name;
  struct stat info;
  // A folder or other special file with this name counts as missing.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::string();
  return path;
}

bool SharedFilesRequired() {
  const char* value = std::getenv("OPALSONG_REQUIRE_CORPUS");
  return value && std::string(value) == "1";
}

// --- File helpers ---

bool ReadLocalFile(const std::string& path, std::string* bytes) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  // Tests the input stream and not content: inserting an empty file sets the fail bit on content,
  // yet an empty file is a successful read of no bytes.
  if (in.bad()) return false;
  *bytes = content.str();
  return true;
}

bool WriteLocalFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool LocalFileExists(const std::string& path) {
  struct stat info;
  // True for folders as well as files; a path that cannot be examined also answers false.
  return stat(path.c_str(), &info) == 0;
}
