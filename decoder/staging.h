// Making archive members available to AdPlug as local files. AdPlug opens tracks (and the
// companion files some loaders need) by path, but an archive member exists only inside the
// host's file layer, so it is copied into a private folder inside the temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/text.h"

struct LocationSplit {
  bool is_archive_member;  // the path holds a '|'
  uint32_t prefix_length;  // just past the last "//" pair, 0 when none
  uint32_t name_offset;    // just past the last separator ('\', '|', '/' outside "//")
};

// Classifies a host path; no side effects, no allocation.
LocationSplit SplitLocationPath(const char* path);

// The copies one owner (a decoder instance or one enumeration) has staged. Each staging
// gets a private folder of its own (mode 0700), so members of the same name staged at the
// same time never meet; the companion goes beside the track under its fixed name.
struct StagedCopies {
  TextBuffer StagedTrackPath;      // the track's copy, empty when none
  TextBuffer StagedCompanionPath;  // the fixed companion's copy, empty when none
  // Further companions, staged beside the track when AdPlug's loader asked for them
  // (StagingFileProvider), in the order asked.
  std::vector<TextBuffer> LoaderCompanionPaths;
  TextBuffer StagingFolder;  // the private folder, empty until the first copy is made
  // StagingFolder as AdPlug is given it (AdplugFileName): the copies' names are joined to it.
  std::string AdplugStagingFolder;

  // Deletes the track's copy, then the fixed companion's, then the further companions, then
  // the private folder; failures are ignored. Leaves it all empty.
  void Delete();
};

// The stem of the name a member is staged under when AdPlug cannot be given its own name
// exactly; the member's extension follows it.
inline constexpr char kGeneratedStem[] = "track";

// The companion staged together with a track of this host path, chosen by its extension
// (compared ignoring case): "insts.dat" for ".ksm", the first three bytes of the track's
// name followed by "patch.003" for ".sci"; the empty text for every other extension.
struct CompanionName {
  char text[16];
};
CompanionName FixedCompanionOf(const char* path);

// Copies the host file `folder` + `name` into the owner's private folder under
// `staged_name` (`name` itself when null) and writes the copy's path into `target`. Fails
// (answering false) when the source cannot be opened, read (a member of length 0 included)
// or the copy cannot be created (then `target` is emptied, nothing reported) or written
// ("write file error." is reported and `target` keeps the path, so the owner deletes the
// partial copy). A staged name must be one file's own (IsPlainFileName) that AdPlug can be
// given exactly and that holds no separator once converted, so that neither the copy nor the
// path AdPlug opens can leave the private folder; any other fails before the source opens.
bool StageFile(const char* folder, uint32_t folder_length, const char* name, TextBuffer& target,
               StagedCopies& copies, const char* staged_name = nullptr);

// Resolves a location path to the local file AdPlug opens: a plain path loses its scheme
// prefix; an archive member is staged, with its fixed companion (FixedCompanionOf) unless
// `with_companion` is false. A member keeps its own name where AdPlug can be given it
// exactly; otherwise it is staged as kGeneratedStem with its extension, and its companion
// under the name AdPlug derives from that. Answers false when the track cannot be staged;
// a member whose name Windows would take for another file is refused with
// kUnsafeMemberNameMessage, one whose extension the code page cannot hold with
// kCodePageMessage. Other companions are staged by a StagingFileProvider when the loader
// asks for them.
bool ResolveTrackFile(const char* path, StagedCopies& copies, TextBuffer& local_path,
                      bool with_companion = true);

// The local file from ResolveTrackFile in the form AdPlug's narrow fopen is given it, made
// in `storage` where it differs: a staged copy as its private folder's form followed by its
// own name, any other file as AdplugFileName gives it. Reports kCodePageMessage and answers
// null when the code page can hold neither the path nor its short form.
const std::string* AdplugPathOf(const TextBuffer& local_path, const StagedCopies& copies,
                                std::string& storage);

// The member of the track's archive folder that the file named `asked` (UTF-8) beside the
// staged track stands for: `asked` itself, except beside a track staged under a generated
// name, where the track's fixed companion stands for the member's (FixedCompanionOf) and the
// generated stem with any extension for the member's own stem with that extension (the
// ".ins" a ".sng" loader asks for, the ".snd" of a ".mus"). `host_path` is the track's
// location path.
std::string MemberNameOf(const std::string& asked, const char* host_path,
                         const StagedCopies& copies);
