// AdPlug's file provider for a song staged out of an archive. AdPlug's loaders open their
// companions (the ".rol" loader "standard.bnk", the ".sng" AdTrack loader the song's ".ins",
// the ".ksm" loader "insts.dat", the Sierra loader its "patch.003" bank) by a path in the
// folder of the path they were given. When that folder is an owner's private staging folder,
// the companion exists only in the archive, so the provider stages the sibling member that
// name stands for (MemberNameOf: the same name, unless the song was staged under a generated
// one) beside the song the moment the loader asks for it, and then opens it as AdPlug's own
// file-system provider does. Every other path is opened unchanged.
#pragma once

#include <adplug/fprovide.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/staging.h"

class StagingFileProvider final : public CProvider_Filesystem {
 public:
  // `host_path` is the location path the track was resolved from and `copies` its owner's
  // copies; both outlive the provider. `companion_staged` tells that the track's fixed
  // companion (FixedCompanionOf) was already staged with it, or tried, which is not done
  // again. For a track that was not staged every path opens as it is. May throw
  // std::bad_alloc.
  StagingFileProvider(const char* host_path, StagedCopies& copies, bool companion_staged);

  // A sibling of the staged track is staged the first time it is asked for; one that cannot
  // be staged (missing, unreadable, or a failed write) answers null, then and later. The
  // track itself and the companion staged with it are only opened.
  binistream* open(std::string filename) const override;

 private:
  const char* host_path_;
  uint32_t folder_length_;  // of the archive folder part of `host_path_`
  StagedCopies& copies_;
  // The names of the copies staged with the track as AdPlug asks for them (converted as it
  // was given them), so that opening them allocates nothing; the companion's is empty unless
  // it was staged with the track.
  std::string track_name_;
  std::string companion_name_;
  struct Asked {
    std::string name;
    bool whole;  // staged in full; otherwise the loader is told it is missing
  };
  mutable std::vector<Asked> asked_;  // siblings staged (or tried) here, in the order asked
};
