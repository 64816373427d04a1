#include "hostapp/host_objects/companion_files.h"

#include "hostapp/host_objects/archives.h"
#include "hostapp/host_objects/ascii_case.h"
#include "hostapp/host_objects/local_files.h"

namespace {

constexpr size_t kAdTrackSongSize = 36000;  // the only size AdPlug's AdTrack loader takes

// The song's own bytes; empty when they cannot be read (the open has said why already).
std::string SongBytes(const TrackPath& path) {
  std::string bytes, problem;
  bool missing = false;
  if (path.IsMember()) {
    ReadArchiveMember(path.archive, path.member, &bytes, &problem);
  } else {
    ReadLocalFile(path.full, &bytes, &missing, &problem);
  }
  return bytes;
}

// The companion that the loader for the song's extension would open, by name; empty for none.
std::string CompanionName(const TrackPath& path) {
  const std::string extension = AsciiLower(path.Extension());
  const std::string name = path.Name();
  if (extension == "ksm") return "insts.dat";
  if (extension == "rol") return "standard.bnk";
  if (extension == "sng") {
    // Only AdTrack's songs have one; SNGPlay's, of the same extension, need none.
    if (SongBytes(path).size() != kAdTrackSongSize) return std::string();
    return name.substr(0, name.rfind('.')) + ".ins";
  }
  if (extension == "sci") {
    const std::string bytes = SongBytes(path);
    if (bytes.size() < 2 || bytes[0] != '\x84' || bytes[1] != '\0') return std::string();
    return name.substr(0, 3) + "patch.003";
  }
  return std::string();
}

}  // namespace

std::string MissingCompanion(const TrackPath& path) {
  const std::string companion = CompanionName(path);
  if (companion.empty()) return companion;
  if (path.IsMember()) {
    const size_t slash = path.member.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.member.substr(0, slash + 1);
    return TrackProblem(MemberTrackPath(path.archive, folder + companion)).empty() ? std::string()
                                                                                   : companion;
  }
  const std::string& song = path.full;
  size_t end = song.size();
  while (end > 0 && !IsLocalPathSeparator(song[end - 1])) --end;
  return LocalFileProblem(song.substr(0, end) + companion).empty() ? std::string() : companion;
}
