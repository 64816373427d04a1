#include "hostapp/output/track_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "hostapp/host_objects/track_opening.h"
#include "hostapp/output/json_text.h"

namespace {

constexpr char kSpaces[] = " \t\r\n";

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

// A value's lines for people: each without the spaces at its end, and without the blank
// lines before and after the text (formats keep their fields padded).
std::vector<std::string> TextLines(const std::string& value) {
  std::vector<std::string> lines = Lines(value);
  for (std::string& line : lines) line.erase(line.find_last_not_of(kSpaces) + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(first));
  if (lines.size() == 1) lines[0] = Trimmed(lines[0]);
  return lines;
}

// The instrument list (one name a line, most of them empty in many formats): its count, then
// each name there is, by its number.
void AppendInstruments(const std::string& list, std::string* out) {
  const std::vector<std::string> names = Lines(list);
  std::vector<std::pair<size_t, std::string>> named;
  for (size_t i = 0; i < names.size(); ++i)
    if (!Trimmed(names[i]).empty()) named.emplace_back(i + 1, Trimmed(names[i]));
  *out += "  instruments: " + std::to_string(names.size());
  if (named.empty()) {
    *out += names.size() == 1 ? " (without a name)\n" : " (none named)\n";
    return;
  }
  if (named.size() < names.size()) *out += " (" + std::to_string(named.size()) + " named)";
  *out += "\n";
  const size_t width = std::to_string(names.size()).size();
  for (const auto& [number, name] : named) {
    std::string label = std::to_string(number);
    *out += "    " + std::string(width - label.size(), ' ') + label + "  " + name + "\n";
  }
}

// "70 Hz", "18.2 Hz" for the component's "70.Hz" and "18.20000076Hz" (its _gcvt form) or
// "48000": six significant digits at most, as C writes them in every locale. A text that is
// no rate is shown as it is.
std::string RateText(const std::string& raw) {
  double hz = 0;
  const char* end = raw.data() + raw.size();
  const std::from_chars_result read = std::from_chars(raw.data(), end, hz);
  const std::string unit(read.ptr, end);
  if (read.ec != std::errc() || (unit != "Hz" && !unit.empty()) || !std::isfinite(hz))
    return raw;
  char text[64];
  std::to_chars_result written =
      std::to_chars(text, text + sizeof text, hz, std::chars_format::general, 6);
  if (std::string(text, written.ptr).find('e') != std::string::npos && hz >= 1)
    written = std::to_chars(text, text + sizeof text, hz, std::chars_format::fixed, 0);
  return std::string(text, written.ptr) + " Hz";
}

// "  name: value" lines for people; a value of several lines goes below its name, indented.
// The instrument list and the rates are written as above; an empty value is left out.
void AppendFields(const FieldList& fields, std::string* out) {
  for (const auto& [name, value] : fields) {
    if (name == "instrument") {
      AppendInstruments(value, out);
      continue;
    }
    std::vector<std::string> lines =
        name == "samplerate" || name == "adlib_timer" ? std::vector<std::string>{RateText(value)}
                                                     : TextLines(value);
    if (lines.empty()) continue;
    if (lines.size() == 1) {
      *out += "  " + name + ": " + lines[0] + "\n";
      continue;
    }
    *out += "  " + name + ":\n";
    for (const std::string& line : lines) *out += "    " + line + "\n";
  }
}

// The fields as one JSON object, in the order they were written, each value as the
// component gave it; a name written more than once holds the list of its values.
JsonValue FieldsObject(const FieldList& fields) {
  JsonValue object = JsonValue::object();
  for (const auto& [name, value] : fields) {
    if (!object.contains(name)) {
      object[name] = value;
    } else {
      JsonValue& held = object[name];
      if (!held.is_array()) held = JsonValue::array({held});
      held.push_back(value);
    }
  }
  return object;
}

}  // namespace

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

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
                   {"meta", FieldsObject(track.meta)},
                   {"info", FieldsObject(track.info)}});
}
