// Subsong enumeration through a silent load of the file.
#include "decoder/subsong_enumerator.h"

#include <adplug/adplug.h>
#include <adplug/silentopl.h>

#include <memory>
#include <string>

#include "component/host_access.h"
#include "decoder/extension_claims.h"
#include "decoder/staging.h"
#include "decoder/staging_provider.h"
#include "host/class_guids.h"

namespace {

// Deletes the staged copy (and its private folder) on every way out.
class StagedCopiesHold {
 public:
  explicit StagedCopiesHold(StagedCopies& copies) : copies_(copies) {}
  ~StagedCopiesHold() { copies_.Delete(); }
  StagedCopiesHold(const StagedCopiesHold&) = delete;
  StagedCopiesHold& operator=(const StagedCopiesHold&) = delete;

 private:
  StagedCopies& copies_;
};

}  // namespace

int32_t AdlibSubsongEnumerator::Enumerate(const char* path, LocationReceiver* receiver,
                                          HostFile* file) {
  if (!path || !receiver) return 0;
  // 1. The extension alone decides whether the file is ours; nothing is touched otherwise.
  if (!IsClaimedExtension(ExtensionOfPath(path).text)) return 0;

  try {
    // 2. Without a file from the host, the path must at least open through it; the file
    // opened here is never read.
    ServiceRef<HostFile> own_file;
    if (!file) {
      own_file.reset(OpenHostFile(path, 1));
      if (!own_file) return 0;
    }

    // 3. No sound is made, so no emulator slot is needed.
    CSilentopl silent;

    // 4. The local file: an archive member is staged alone; a companion is staged only if
    // the loader asks for it (5). A copy that could not be made whole (a failed write leaves
    // a partial one) is not loaded: a cut-off file would be split by what is left of it.
    StagedCopies copies;
    StagedCopiesHold copies_hold(copies);
    TextBuffer local_path;
    if (!ResolveTrackFile(path, copies, local_path, false)) return 0;
    std::string storage;
    const std::string* adplug_path = AdplugPathOf(local_path, copies, storage);
    if (!adplug_path) return 0;

    // 5. The load; AdPlug reads the whole file, and any companion, while it runs.
    std::unique_ptr<CPlayer> player(CAdPlug::factory(*adplug_path, &silent, CAdPlug::players,
                                                     StagingFileProvider(path, copies, false)));
    // 6. So the copy can go now, before the host sees any entry.
    copies.Delete();
    if (!player) return 0;

    // 7. More than one subsong (compared signed): one entry each, numbered from 1.
    int32_t result = 0;
    const int32_t subsongs = static_cast<int32_t>(player->getsubsongs());
    if (subsongs > 1) {
      result = 1;
      for (int32_t number = 1; number <= subsongs; ++number) {
        SubsongLocation location(path, number);
        receiver->Take(&location);
      }
    }
    // 8. The player goes before the emulator it was built on (9).
    player.reset();
    return result;
  } catch (...) {
    // Out of memory inside AdPlug or our texts: the file is simply not split.
    return 0;
  }
}
