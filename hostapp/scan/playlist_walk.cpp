#include "hostapp/scan/playlist_walk.h"

#include <algorithm>
#include <set>

#include "hostapp/host_objects/archives.h"
#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/session.h"
#include "hostapp/host_objects/track_opening.h"

namespace {

class Walker {
 public:
  explicit Walker(const ComponentModule& component) : component_(component), claims_(component) {}

  void Given(const std::string& typed) {
    TrackPath path = MakeTrackPath(typed);
    if (path.IsMember()) {
      std::string problem = TrackProblem(path);
      if (problem.empty() && !claims_.Claims(path)) problem = NotClaimedProblem(component_, path);
      if (!problem.empty()) return Fail(path.full, problem);
      Add(path);
      return;
    }
    std::string why;
    const LocalKind kind = LocalKindOf(path.full, &why);
    if (kind == LocalKind::kMissing) return Fail(path.full, "no such file or folder");
    if (kind == LocalKind::kFolder) {
      std::vector<std::string> files, unreadable;
      if (!ListFolderFiles(path.full, &files, &unreadable))
        return Fail(path.full, "cannot read the folder");
      for (const std::string& folder : unreadable) PrintWarning(folder + ": cannot read the folder");
      std::sort(files.begin(), files.end(), NameOrderLess);
      for (std::string& file : files) {
        for (char& c : file)
          if (c == '/') c = kLocalPathSeparator;
        Found(path.full + kLocalPathSeparator + file);
      }
      return;
    }
    if (kind == LocalKind::kOther && !why.empty()) return Fail(path.full, why);
    std::string problem = TrackProblem(path);
    if (!problem.empty()) return Fail(path.full, problem);
    if (claims_.Claims(path)) {
      Add(path);
    } else if (IsArchive(path.full)) {
      OpenArchiveAsFolder(path.full, true);
    } else {
      Fail(path.full, NotClaimedProblem(component_, path));
    }
  }

  WalkResult result;

 private:
  // A file the walk takes, once however many of the paths reach it ("list . ." lists each
  // entry once), where the first of them reached it.
  void Add(const TrackPath& path) {
    if (taken_.insert(path.full).second) result.files.push_back(path);
  }

  void Fail(const std::string& path, const std::string& problem) {
    PrintError(path + ": " + problem);
    result.any_failed = true;
  }

  // A file met inside a folder.
  void Found(const std::string& local) {
    TrackPath path = MakeTrackPath(local);
    if (claims_.Claims(path)) {
      Add(path);
    } else if (IsArchive(local)) {
      OpenArchiveAsFolder(local, false);
    }
  }

  void OpenArchiveAsFolder(const std::string& archive, bool given) {
    std::vector<std::string> members;
    std::string problem;
    if (!ListArchiveMembers(archive, &members, &problem)) {
      if (given) return Fail(archive, problem);
      PrintWarning(archive + ": " + problem);
    }
    std::sort(members.begin(), members.end(), NameOrderLess);
    for (const std::string& member : members) {
      TrackPath path = MemberTrackPath(archive, member);
      if (claims_.Claims(path)) Add(path);
    }
  }

  const ComponentModule& component_;
  ClaimTest claims_;
  std::set<std::string> taken_;  // the full paths of result.files
};

}  // namespace

bool NameOrderLess(const std::string& a, const std::string& b) {
  // '/' sorts before every other byte, which makes the comparison component-wise.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    if (a[i] == '/') return true;
    if (b[i] == '/') return false;
    return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

std::vector<std::string> WalkResult::Paths() const {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const TrackPath& file : files) paths.push_back(file.full);
  return paths;
}

WalkResult WalkPaths(const ComponentModule& component, const std::vector<std::string>& typed) {
  Walker walker(component);
  for (const std::string& path : typed) walker.Given(path);
  return std::move(walker.result);
}
