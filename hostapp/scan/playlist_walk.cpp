#include "hostapp/scan/playlist_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hostapp/host_objects/archive_files.h"
#include "hostapp/host_objects/session.h"
#include "hostapp/host_objects/track_opening.h"

namespace {

class Walker {
 public:
  explicit Walker(const ComponentModule& component) : component_(component) {}

  void Given(const std::string& typed) {
    TrackPath path = MakeTrackPath(typed);
    if (path.IsMember()) {
      std::string problem = TrackUseProblem(component_, path);
      if (!problem.empty()) return Fail(path.full, problem);
      result.files.push_back(path);
      return;
    }
    struct stat st;
    if (stat(path.full.c_str(), &st) != 0)
      return Fail(path.full, errno == ENOENT || errno == ENOTDIR ? "no such file or folder"
                                                                 : strerror(errno));
    if (S_ISDIR(st.st_mode)) {
      std::vector<std::string> files;
      if (!ListFolder(path.full, "", &files)) return Fail(path.full, "cannot read the folder");
      std::sort(files.begin(), files.end(), NameOrderLess);
      for (const std::string& file : files) Found(path.full + "/" + file);
      return;
    }
    std::string problem = TrackProblem(path);
    if (!problem.empty()) return Fail(path.full, problem);
    if (ClaimsTrack(component_, path)) {
      result.files.push_back(path);
    } else if (IsArchive(path.full)) {
      OpenArchiveAsFolder(path.full, true);
    } else {
      Fail(path.full, NotClaimedProblem(component_, path));
    }
  }

  WalkResult result;

 private:
  void Fail(const std::string& path, const std::string& problem) {
    PrintError(path + ": " + problem);
    result.any_failed = true;
  }

  // A file met inside a folder.
  void Found(const std::string& local) {
    TrackPath path = MakeTrackPath(local);
    if (ClaimsTrack(component_, path)) {
      result.files.push_back(path);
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
      if (ClaimsTrack(component_, path)) result.files.push_back(path);
    }
  }

  // Adds the regular files below `root`/`relative` (relative to `root`). Folders that cannot
  // be read are reported and passed over; links to folders are not followed.
  bool ListFolder(const std::string& root, const std::string& relative,
                  std::vector<std::string>* files) {
    std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string child = relative.empty() ? name : relative + "/" + name;
      std::string full = root + "/" + child;
      // The entry's own type spares two stats per file; links and unknown types still
      // need them.
      if (entry->d_type == DT_REG) {
        files->push_back(child);
        continue;
      }
      struct stat link_st, st;
      if (entry->d_type == DT_DIR) {
        link_st.st_mode = S_IFDIR;
      } else if (lstat(full.c_str(), &link_st) != 0) {
        continue;
      }
      if (S_ISDIR(link_st.st_mode)) {
        if (!ListFolder(root, child, files)) PrintWarning(full + ": cannot read the folder");
      } else if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        files->push_back(child);
      }
    }
    closedir(dir);
    return true;
  }

  const ComponentModule& component_;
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
