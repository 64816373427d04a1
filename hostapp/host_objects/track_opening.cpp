/*
 * Asks the component about one track and turns each refusal into a message, an empty string
 * meaning success. An open takes two steps that share an OpenedTrack: OfferTrack stores the
 * decoder instance that accepted the name, then OpenOfferedTrack has that same instance fill the
 * record. Questions about subsongs go to the enumerator instead and need no decoder.
 */
#include "hostapp/host_objects/track_opening.h"

#include <algorithm>

#include "host/class_guids.h"
#include "hostapp/host_objects/ascii_case.h"
#include "hostapp/host_objects/companion_files.h"
#include "hostapp/host_objects/preferences_window.h"

namespace {

constexpr char kNoDecoderProblem[] = "the component offers no decoder";

// Copies the entries the enumerator hands out, which live only for its call.
class EntryCollector final : public LocationReceiver {
 public:
  void Take(const TrackLocation* location) override {
    if (location) numbers.push_back(location->SubsongNumber());
  }
  std::vector<int32_t> numbers;
};

// A null decoder counts as a refusal, so ClaimTest claims nothing when the component offers none.
bool TakesName(DecoderService* decoder, const TrackPath& path) {
  return decoder && decoder->AcceptsFileName(path.full.c_str(), path.Extension().c_str());
}

}  // namespace

ClaimTest::ClaimTest(const ComponentModule& component)
    : decoder_(component.Create<DecoderService>(class_guids::kDecoder)) {}

bool ClaimTest::Claims(const TrackPath& path) const { return TakesName(decoder_.get(), path); }

std::string NotClaimedProblem(const ComponentModule& component, const TrackPath& path) {
  std::string extension = path.Extension();
  if (extension.empty()) return "not taken: the name has no extension";
  const std::string lower = AsciiLower(extension);
  // The lookup uses the dotted lower-case form, so "D00" is sought as ".d00", while the message
  // quotes the extension as it was written.
  const std::vector<std::string> listed = ReadPageOffer(component).extensions;
  if (std::find(listed.begin(), listed.end(), "." + lower) == listed.end())
    return "extension ." + extension + " not claimed (it is not one the component can take)";
  return "extension ." + extension + " not claimed (opalsong prefs --claim " + lower +
         " turns it on)";
}

std::vector<int32_t> SubsongNumbers(const ComponentModule& component, const TrackPath& path) {
  auto enumerator = component.Create<SubsongEnumeratorService>(class_guids::kSubsongEnumerator);
  EntryCollector entries;
  // An Enumerate result of 0 means the file is not split, and whatever was collected by then is
  // dropped.
  if (!enumerator || enumerator->Enumerate(path.full.c_str(), &entries, nullptr) == 0) return {};
  return entries.numbers;
}

std::string SubsongProblem(const ComponentModule& component, const TrackPath& path,
                           int32_t number) {
  if (number <= 1) return std::string();
  std::vector<int32_t> numbers = SubsongNumbers(component, path);
  // A file without entries counts as one song, so number 2 is refused there with "has one song".
  // The cast below cannot wrap, since numbers up to 1 have already returned.
  size_t count = numbers.empty() ? 1 : numbers.size();
  if (static_cast<size_t>(number) <= count) return std::string();
  return "--subsong " + std::to_string(number) + ": " + path.Name() + " has " +
         (count == 1
              ? std::string("one song (--subsong 1)")
              : std::to_string(count) + " subsongs (--subsong 1 to " + std::to_string(count) + ")");
}

std::string OfferTrack(const ComponentModule& component, const TrackPath& path,
                       OpenedTrack* track) {
  std::string problem = TrackProblem(path);
  if (!problem.empty()) return problem;
  track->decoder = component.Create<DecoderService>(class_guids::kDecoder);
  if (!track->decoder) return kNoDecoderProblem;
  if (!TakesName(track->decoder.get(), path)) {
    // Releasing the refusing instance leaves the track without a decoder, so a later
    // OpenOfferedTrack stops at its null check.
    track->decoder = ServiceRef<DecoderService>();
    return NotClaimedProblem(component, path);
  }
  return std::string();
}

std::string OpenOfferedTrack(OpenFlags flags, OpenedTrack* track) {
  if (!track->decoder) return kNoDecoderProblem;
  if (track->decoder->OpenTrack(nullptr, &track->record, flags)) return std::string();
  // The record's location is the track's path, as the host handed it to the decoder.
  const TrackPath path = MakeTrackPath(track->record.Path());
  // The companion is looked for only after the open has failed, so its absence never blocks a song
  // that the decoder can open without it.
  const std::string companion = MissingCompanion(path);
  if (!companion.empty()) {
    return "needs its companion file " + companion + " in the same folder" +
           (path.IsMember() ? " of the archive" : "") + ", which is missing";
  }
  return "not recognised by AdPlug as a song it can play";
}

std::string OpenTrackFile(const ComponentModule& component, const TrackPath& path,
                          OpenFlags flags, OpenedTrack* track) {
  std::string problem = OfferTrack(component, path, track);
  return problem.empty() ? OpenOfferedTrack(flags, track) : problem;
}
