/*
 * Decides from the -o value what kind of output is wanted, and turns name patterns into file
 * names. A folder becomes a pattern too, so both take the same path: PatternProblem checks the
 * pattern against the number of songs, then PatternFileName fills it in for each song. Text from a
 * song is cleaned before it enters a name, while the pattern's own characters, separators
 * included, stay as typed.
 */
#include "hostapp/output/output_names.h"

#include <cstring>

#include "hostapp/host_objects/local_files.h"
#include "hostapp/output/audio_output.h"

namespace {

constexpr char kFolderPattern[] = "%n - %t.wav";
constexpr size_t kLongestField = 200;
constexpr char kFields[] = "ntaf%";

// `text` made fit to stand in a file name.
std::string FileNamePart(const std::string& text) {
  std::string part;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // strchr also finds the terminator, but a zero byte is already refused by the first test.
    const bool refused = u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
    part += refused ? '_' : c;
  }
  // Cut at a character's start, so that no UTF-8 sequence is left half.
  if (part.size() > kLongestField) {
    size_t end = kLongestField;
    while (end > 0 && (static_cast<unsigned char>(part[end]) & 0xC0) == 0x80) --end;
    part.resize(end);
  }
  // Trimming comes after the cut, because the cut can leave a blank or dot at the end. Text of
  // nothing but blanks and dots gives an empty part.
  const size_t first = part.find_first_not_of(" .");
  if (first == std::string::npos) return std::string();
  return part.substr(first, part.find_last_not_of(" .") - first + 1);
}

// Drops the last ending only: "a.b.mod" becomes "a.b". A name whose only dot comes first stays
// whole, so it does not turn empty.
std::string WithoutEnding(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

OutputKind OutputKindOf(const std::string& output, std::string* pattern) {
  if (output.empty()) return OutputKind::kDevice;
  if (output == "-") return OutputKind::kStdout;
  // Tested before the '%' search, so a folder with a field in its name, such as "%a/", still gets
  // the file part added.
  if (IsLocalPathSeparator(output.back())) {
    *pattern = output + kFolderPattern;
    return OutputKind::kPerSong;
  }
  if (output.find('%') != std::string::npos) {
    *pattern = output;
    return OutputKind::kPerSong;
  }
  return OutputKind::kOneFile;
}

std::string PatternProblem(const std::string& pattern, size_t songs) {
  bool numbered = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    const char field = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // The end of the pattern has to be tested first, since strchr would find '\0' in kFields as
    // its terminator.
    if (field == '\0' || !std::strchr(kFields, field))
      return "-o " + pattern + ": " + (field ? "%" + std::string(1, field) : "a % at the end") +
             " is no field (%n number, %t title, %a artist, %f file name, %% a %)";
    numbered = numbered || field == 'n';
    // Skips the field's letter, so that in "%%n" the second '%' does not start a field and the
    // pattern does not count as numbered.
    ++i;
  }
  AudioFormat format;
  if (!AudioFormatOf(pattern, &format))
    return "-o " + pattern + ": the names must end in .wav or .flac";
  if (songs > 1 && !numbered)
    return "-o " + pattern + ": with " + std::to_string(songs) +
           " songs the names need %n, so that each song has a file of its own";
  return std::string();
}

std::string PatternFileName(const std::string& pattern, const SongNaming& song) {
  const std::string digits = std::to_string(song.count);
  std::string number = std::to_string(song.number);
  // Pads with zeros so that names sort in queue order: number 7 of 120 becomes "007". The size
  // test also keeps the unsigned subtraction from wrapping.
  if (number.size() < digits.size()) number.insert(0, digits.size() - number.size(), '0');
  const std::string file = WithoutEnding(song.file);
  std::string name;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      name += pattern[i];
      continue;
    }
    switch (pattern[++i]) {
      case 'n':
        name += number;
        break;
      case 't': {
        const std::string title = FileNamePart(song.title);
        // A title with nothing usable left after cleaning falls back to the file name, as an empty
        // one does.
        name += title.empty() ? FileNamePart(file) : title;
        break;
      }
      case 'a':
        name += FileNamePart(song.artist);
        break;
      case 'f':
        name += FileNamePart(file);
        break;
      default:
        name += pattern[i];
        break;  // "%%"
    }
  }
  return name;
}
