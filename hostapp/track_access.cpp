/*
 * Asks the component about a track through short-lived decoder and enumerator services, and turns
 * refusals into messages for the user. The checks run from cheap to costly: the path itself, then
 * the extension, and only then the opening of the song. Functions that return a string use an
 * empty one for success.
 */
#include "hostapp/track_access.h"

#include <cctype>

#include "host/class_guids.h"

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

}  // namespace

bool ClaimsTrack(const ComponentModule& component, const TrackPath& path) {
  auto decoder = component.Create<DecoderService>(class_guids::kDecoder);
  return decoder && decoder->AcceptsFileName(path.full.c_str(), path.Extension().c_str());
}

std::string NotClaimedProblem(const TrackPath& path) {
  std::string extension = path.Extension();
  if (extension.empty()) return "not taken: the name has no extension";
  // The message shows the extension as the file has it but suggests the lower-case form: "D00"
  // gives "--claim d00".
  std::string lower = extension;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 can be.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "extension ." + extension + " not claimed (opalsong prefs --claim " + lower +
         " turns it on)";
}

std::string TrackUseProblem(const ComponentModule& component, const TrackPath& path) {
  std::string problem = TrackProblem(path);
  if (!problem.empty()) return problem;
  auto decoder = component.Create<DecoderService>(class_guids::kDecoder);
  if (!decoder) return kNoDecoderProblem;
  if (!decoder->AcceptsFileName(path.full.c_str(), path.Extension().c_str()))
    return NotClaimedProblem(path);
  return std::string();
}

std::vector<int32_t> SubsongNumbers(const ComponentModule& component, const TrackPath& path) {
  auto enumerator = component.Create<SubsongEnumeratorService>(class_guids::kSubsongEnumerator);
  EntryCollector entries;
  // A missing enumerator and a count of 0 both mean "not split", which callers see as an empty
  // list.
  if (!enumerator || enumerator->Enumerate(path.full.c_str(), &entries, nullptr) == 0) return {};
  return entries.numbers;
}

std::string OpenTrackFile(const ComponentModule& component, const TrackPath& path,
                          OpenFlags flags, OpenedTrack* track) {
  std::string problem = TrackUseProblem(component, path);
  if (!problem.empty()) return problem;
  // This decoder is a new one, kept in `track` for the caller; the one used for the check above is
  // already gone.
  track->decoder = component.Create<DecoderService>(class_guids::kDecoder);
  if (!track->decoder) return kNoDecoderProblem;
  // The record was built with its own path and number, while `path` serves only the checks, so the
  // caller must make both from the same track.
  if (!track->decoder->OpenTrack(nullptr, &track->record, flags))
    return "not recognised by AdPlug as a song it can play";
  return std::string();
}

std::string SubsongProblem(const ComponentModule& component, const TrackPath& path,
                           int32_t number) {
  // Returning here also keeps a negative number from turning into a huge one in the size_t cast
  // below.
  if (number <= 0) return std::string();
  std::vector<int32_t> numbers = SubsongNumbers(component, path);
  // A file that is not split counts as one song, so 1 is accepted and 2 is refused with "has one
  // song".
  size_t count = numbers.empty() ? 1 : numbers.size();
  if (static_cast<size_t>(number) <= count) return std::string();
  return "--subsong " + std::to_string(number) + ": " + path.Name() + " has " +
         (count == 1 ? std::string("one song") : std::to_string(count) + " subsongs") +
         " (--subsong 0 to " + std::to_string(count) + ")";
}
