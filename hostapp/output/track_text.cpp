#include "hostapp/output/track_text.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "hostapp/host_objects/track_opening.h"
#include "hostapp/output/json_text.h"

namespace {

// The lines of a value; a line break at its end makes no further line.
std::vector<std::string> Lines(const std::string& value) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;  // CR LF: one break
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// "  name: value" lines; a value of several lines goes below its name, indented.
void AppendFields(const FieldList& fields, std::string* out) {
  for (const auto& [name, value] : fields) {
    std::vector<std::string> lines = Lines(value);
    if (lines.size() == 1) {
      *out += "  " + name + ": " + lines[0] + "\n";
      continue;
    }
    *out += "  " + name + ":\n";
    for (const std::string& line : lines) *out += "    " + line + "\n";
  }
}

}  // namespace

std::string DurationText(double seconds) {
  if (!(seconds >= 0)) seconds = 0;
  long tenths = std::lround(seconds * 10);
  long hours = tenths / 36000, minutes = tenths / 600 % 60, secs = tenths / 10 % 60;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld.%ld", hours, minutes, secs, tenths % 10);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, secs, tenths % 10);
  }
  return text;
}

std::string TrackInfoText(const TrackSummary& track) {
  char length[64];
  std::snprintf(length, sizeof length, "%.3f s (%s)", track.length,
                DurationText(track.length).c_str());
  std::string out = "path: " + track.path + "\n";
  out += "subsong: " + std::to_string(EntryNumber(track.number)) + "\n";
  out += std::string("length: ") + length + "\n";
  out += "meta:\n";
  AppendFields(track.meta, &out);
  out += "info:\n";
  AppendFields(track.info, &out);
  return out;
}

std::string TrackInfoJson(const TrackSummary& track) {
  return JsonText({{"path", track.path},
                   {"subsong", EntryNumber(track.number)},
                   {"length", track.length},
                   {"meta", track.meta},
                   {"info", track.info}});
}
