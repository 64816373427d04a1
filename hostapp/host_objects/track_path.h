// Paths of tracks as the host hands them to the component: a plain absolute local path, or
// an archive member as "ARCHIVE|MEMBER" (the archive's absolute path, the first '|', then the
// member's name with its folders separated by '/').
#pragma once

#include <string>

struct TrackPath {
  std::string full;     // the path handed to the component
  std::string archive;  // the archive's local path for a member, else empty
  std::string member;   // the member's name inside the archive, else empty

  bool IsMember() const { return !archive.empty(); }
  // The local file that holds the track: the archive for a member.
  const std::string& LocalFile() const { return IsMember() ? archive : full; }
  // The file or member name: the text after the last separator of the local path, or after
  // the last '/' of the member.
  std::string Name() const;
  // The text after the last dot of Name(), or empty when it has none.
  std::string Extension() const;
};

// The track path for what the user typed: a leading "file://" (in any case) and its
// authority, empty or "localhost", are taken off and the rest percent-decoded, a relative path
// is made absolute against the current folder, and the text from the first '|' on names a
// member of that archive. A file URL that names another machine is kept as it stands, for
// PathTextProblem to refuse.
TrackPath MakeTrackPath(const std::string& typed);

// `path` (absolute) as a file URL that MakeTrackPath reads back to it: every byte but the
// letters, the digits, the separators and a few marks percent-encoded.
std::string FileUrlOf(const std::string& path);

// The member `member` of `archive`.
TrackPath MemberTrackPath(const std::string& archive, const std::string& member);

// The M3U line by which a playlist names the subsong of the entry after it, followed by its
// number: M3U has no way of its own, and other players skip it as they skip every '#' line.
inline constexpr char kSubsongLine[] = "#OPALSONG:subsong=";

// What is wrong with the path's text itself, before any file is looked at: a NUL byte (from
// a playlist, or a file URL's %00), at which the system would end the name and find another
// file or folder, or a file URL of another machine. Empty when nothing is.
std::string PathTextProblem(const TrackPath& path);

// Whether the local file can be read as a track: empty when it can, otherwise what is
// wrong ("no such file", "is a folder", "cannot be read: ...", or, for a member, what the
// archive says).
std::string TrackProblem(const TrackPath& path);
