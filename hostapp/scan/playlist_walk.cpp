#include "hostapp/scan/playlist_walk.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "hostapp/host_objects/archives.h"
#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/session.h"
#include "hostapp/host_objects/track_opening.h"
#include "hostapp/scan/playlist_files.h"

namespace {

// Playlists that list playlists are followed this deep at most (links can make a circle
// that names never show).
constexpr size_t kPlaylistDepth = 16;

class Walker {
 public:
  Walker(const ComponentModule& component, const WalkOptions& options)
      : component_(component), options_(options) {}

  // A path given by name: typed, or an entry of a playlist (`where` then says which, for
  // messages, and `number` is the entry it names).
  void Given(const TrackPath& path, int32_t number, const std::string& where) {
    const std::string text_problem = PathTextProblem(path);
    if (!text_problem.empty()) return Fail(path.full, text_problem, where);
    if (path.IsMember()) {
      if (PlaylistFormatOf(path.Name()) != PlaylistFormat::kNone)
        return Fail(path.full, "a playlist inside an archive is not read", where);
      if (options_.named_untested) return Take(path, number, true);
      std::string problem = TrackProblem(path);
      if (problem.empty() && !Claims(path)) problem = NotClaimedProblem(component_, path);
      if (!problem.empty()) return Fail(path.full, problem, where);
      return Take(path, number, true);
    }
    std::string why;
    const LocalKind kind = LocalKindOf(path.full, &why);
    if (kind == LocalKind::kMissing) return Fail(path.full, "no such file or folder", where);
    if (kind == LocalKind::kFolder) return WalkFolder(path.full, where);
    // A pipe would hold the walk in its open until something writes to it, and AdPlug reads
    // a song more than once: only files and folders are read.
    if (kind == LocalKind::kOther)
      return Fail(path.full, why.empty() ? "not a file or folder" : why, where);
    const PlaylistFormat format = PlaylistFormatOf(path.Name());
    if (format != PlaylistFormat::kNone) return ReadPlaylist(path.full, format, where);
    const bool archive = IsArchive(path.full);
    if (options_.named_untested && !archive) return Take(path, number, true);
    std::string problem = TrackProblem(path);
    if (!problem.empty()) return Fail(path.full, problem, where);
    if (Claims(path)) {
      Take(path, number, true);
    } else if (archive) {
      OpenArchiveAsFolder(path.full, true, where);
    } else {
      Fail(path.full, NotClaimedProblem(component_, path), where);
    }
  }

  WalkResult result;

 private:
  // One decoder instance asks the filename test of the whole walk, made when first needed:
  // a walk of named songs alone needs none.
  bool Claims(const TrackPath& path) {
    if (!claims_) claims_.emplace(component_);
    return claims_->Claims(path);
  }

  // A file the walk takes, once however many of the paths reach it ("list . ." lists each
  // entry once), where the first of them reached it.
  void Take(const TrackPath& path, int32_t number, bool named) {
    if (taken_.insert({path.full, number}).second) result.files.push_back({path, number, named});
  }

  void Fail(const std::string& path, const std::string& problem, const std::string& where) {
    PrintError(path + ": " + problem + (where.empty() ? "" : " (" + where + ")"));
    result.any_failed = result.any_failed || where.empty();
    ++result.failures;
  }

  void WalkFolder(const std::string& folder, const std::string& where) {
    std::vector<std::string> files, unreadable;
    if (!ListFolderFiles(folder, &files, &unreadable))
      return Fail(folder, "cannot read the folder", where);
    for (const std::string& inner : unreadable) PrintWarning(inner + ": cannot read the folder");
    std::sort(files.begin(), files.end(), NameOrderLess);
    for (std::string& file : files) {
      for (char& c : file)
        if (c == '/') c = kLocalPathSeparator;
      Found(folder + kLocalPathSeparator + file);
    }
  }

  // A file met inside a folder.
  void Found(const std::string& local) {
    TrackPath path = MakeTrackPath(local);
    if (Claims(path)) {
      Take(path, kEveryEntry, false);
    } else if (IsArchive(local)) {
      OpenArchiveAsFolder(local, false, std::string());
    }
  }

  void OpenArchiveAsFolder(const std::string& archive, bool given, const std::string& where) {
    std::vector<std::string> members;
    std::string problem;
    if (!ListArchiveMembers(archive, &members, &problem)) {
      if (given) return Fail(archive, problem, where);
      PrintWarning(archive + ": " + problem);
    }
    std::sort(members.begin(), members.end(), NameOrderLess);
    for (const std::string& member : members) {
      TrackPath path = MemberTrackPath(archive, member);
      if (Claims(path)) Take(path, kEveryEntry, false);
    }
  }

  void ReadPlaylist(const std::string& playlist, PlaylistFormat format, const std::string& where) {
    if (std::find(reading_.begin(), reading_.end(), playlist) != reading_.end())
      return Fail(playlist, "the playlist lists itself", where);
    if (reading_.size() >= kPlaylistDepth)
      return Fail(playlist, "playlists listed in playlists too deep", where);
    std::string bytes, problem;
    bool missing = false;
    if (!ReadLocalFile(playlist, &bytes, &missing, &problem))
      return Fail(playlist, missing ? "no such file" : problem, where);
    reading_.push_back(playlist);
    const std::string folder = LocalFolderOf(playlist);
    const std::string name = MakeTrackPath(playlist).Name();
    for (const PlaylistLine& line : ParsePlaylist(bytes, format)) {
      const std::string here = "in " + name + ", line " + std::to_string(line.line);
      TrackPath entry;
      problem = ResolvePlaylistLocation(folder, line.location, &entry);
      if (!problem.empty()) {
        Fail(line.location, problem, here);
        continue;
      }
      Given(entry, line.number == kNoSubsongNamed ? 0 : line.number, here);
    }
    reading_.pop_back();
  }

  const ComponentModule& component_;
  const WalkOptions options_;
  std::optional<ClaimTest> claims_;
  std::vector<std::string> reading_;                 // the playlists being read, outermost first
  std::set<std::pair<std::string, int32_t>> taken_;  // the full paths and numbers of result.files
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
  std::set<std::string> seen;
  for (const WalkedTrack& file : files)
    if (seen.insert(file.path.full).second) paths.push_back(file.path.full);
  return paths;
}

WalkResult WalkPaths(const ComponentModule& component, const std::vector<std::string>& typed,
                     const WalkOptions& options) {
  Walker walker(component, options);
  for (const std::string& path : typed) walker.Given(MakeTrackPath(path), kEveryEntry, "");
  return std::move(walker.result);
}

std::vector<WalkedEntry> WalkedEntries(const WalkResult& walk,
                                       const std::vector<FileReport>& reports, size_t* unreadable) {
  std::map<std::string, const FileReport*> by_path;
  const std::vector<std::string> paths = walk.Paths();
  for (size_t i = 0; i < paths.size() && i < reports.size(); ++i) by_path[paths[i]] = &reports[i];
  std::set<std::string> told;  // what was reported already
  auto tell = [&](const std::string& text) {
    if (!told.insert(text).second) return;
    PrintError(text);
    ++*unreadable;
  };

  std::vector<WalkedEntry> entries;
  for (size_t index = 0; index < walk.files.size(); ++index) {
    const WalkedTrack& file = walk.files[index];
    const std::string& path = file.path.full;
    auto found = by_path.find(path);
    if (found == by_path.end()) continue;  // not read: the readers were stopped
    const FileReport& report = *found->second;
    if (!report.problem.empty()) {
      tell(path + ": unreadable: " + report.problem);
      continue;
    }
    const size_t count = report.entries.size();
    if (file.number == kEveryEntry) {
      for (const EntryReport& entry : report.entries)
        entries.push_back({index, path, entry.number, count, &entry});
      continue;
    }
    // Entries 0 and 1 are always there: a file that is not split is entry 0, which entry 1
    // plays too; a split file's entry 1 is what entry 0 plays.
    const EntryReport* match = nullptr;
    for (const EntryReport& entry : report.entries)
      if (entry.number == file.number) match = &entry;
    if (!match && file.number <= 1 && count > 0) match = &report.entries.front();
    if (!match) {
      tell(path + ": no subsong " + std::to_string(file.number) + " (the file has " +
           (count <= 1 ? std::string("one song") : std::to_string(count) + " subsongs") + ")");
      continue;
    }
    entries.push_back({index, path, file.number, count, match});
  }
  return entries;
}
