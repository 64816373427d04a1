// opalsong-win: the Windows test host. Loads foo_opalsong.dll by LoadLibrary and uses it as
// the Linux opalsong program does, with the same command forms and exit statuses:
//   opalsong-win [--config FILE] [--component FILE.dll] COMMAND ...
//     play PATH [-o OUT.wav] [--subsong N] [--from S] [--seconds S]
//     info PATH [--json]
//     list PATH
//     prefs [--rate HZ] [--core mame|orvane] [--claim EXT]... [--unclaim EXT]... [--show S]
// Exit status: 0 success, 1 a path or store that cannot be used, 2 a usage error.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/class_guids.h"
#include "winhost/component_module.h"
#include "winhost/host_objects.h"
#include "winhost/page_driver.h"
#include "winhost/settings_file.h"
#include "winhost/wave_file.h"
#include "winhost/wide_text.h"

namespace {

constexpr int kUsage = 2;
constexpr int kUnusable = 1;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "opalsong-win: %s\n", message.c_str());
  return status;
}

// Options after the command: "--name value" pairs, "--json" alone, "-o" for "--output", and
// positional words. Repeated options keep every value.
struct Arguments {
  std::vector<std::string> words;
  std::multimap<std::string, std::string> options;
  bool Has(const std::string& name) const { return options.count(name) != 0; }
  std::string Value(const std::string& name) const {
    auto found = options.find(name);
    return found == options.end() ? std::string() : found->second;
  }
  std::vector<std::string> Values(const std::string& name) const {
    std::vector<std::string> values;
    for (auto [at, end] = options.equal_range(name); at != end; ++at) values.push_back(at->second);
    return values;
  }
};

bool Parse(const std::vector<std::string>& args, size_t from, Arguments* out, std::string* problem) {
  for (size_t i = from; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "-o") arg = "--output";
    if (arg == "--json") {
      out->options.emplace("json", "");
    } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      if (i + 1 >= args.size()) {
        *problem = arg + " needs a value";
        return false;
      }
      out->options.emplace(arg.substr(2), args[++i]);
    } else {
      out->words.push_back(arg);
    }
  }
  return true;
}

// Seconds as "S", "S.F" or "M:SS"; false for anything else or a negative value.
bool ParseSeconds(const std::string& text, double* seconds) {
  const size_t colon = text.find(':');
  char* end = nullptr;
  if (colon == std::string::npos) {
    *seconds = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && *seconds >= 0;
  }
  const long minutes = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + colon || minutes < 0) return false;
  const double rest = std::strtod(text.c_str() + colon + 1, &end);
  if (*end != '\0' || rest < 0 || rest >= 60) return false;
  *seconds = minutes * 60.0 + rest;
  return true;
}

std::string ExtensionOf(const std::string& path) {
  const size_t name = path.find_last_of("\\/|") + 1;
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || dot < name ? std::string() : path.substr(dot + 1);
}

class Session {
 public:
  bool Start(const std::string& component, const std::string& config, std::string* problem) {
    if (!module_.Load(component, &host_, problem)) return false;
    if (!store_.Load(config, problem)) return false;
    if (!store_.Damage().empty()) {
      std::fprintf(stderr, "opalsong-win: warning: the settings store %s is damaged (%s); what "
                           "can be read of it is used\n", config.c_str(), store_.Damage().c_str());
    }
    if (!store_.Bytes().empty()) {
      module_.Interface()->RestoreSettings(store_.Bytes().data(),
                                           static_cast<uint32_t>(store_.Bytes().size()));
    }
    return true;
  }
  const ComponentModule& Module() const { return module_; }
  bool SaveSettings(std::string* problem) {
    ByteCollector collected;
    module_.Interface()->CollectSettings(&collected);
    return store_.Save(collected.data, problem);
  }

 private:
  WindowsHost host_;
  ComponentModule module_;
  SettingsFile store_;
};

// Receives the subsong entries of one file.
class EntryList final : public LocationReceiver {
 public:
  void Take(const TrackLocation* location) override {
    if (location) entries.emplace_back(location->SubsongNumber(), location->Path());
  }
  std::vector<std::pair<int32_t, std::string>> entries;
};

// A decoder opened on a track, released when it goes.
struct OpenedTrack {
  DecoderService* decoder = nullptr;
  TrackRecord record;
  ~OpenedTrack() {
    if (decoder) decoder->ReleaseReference();
  }
};

// A subsong number as --subsong gives it: a whole number from 0 up (0 when absent).
bool SubsongOption(const Arguments& args, int32_t* number) {
  *number = 0;
  if (!args.Has("subsong")) return true;
  const std::string text = args.Value("subsong");
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || *end != '\0' ||
      value > INT32_MAX) {
    return false;
  }
  *number = static_cast<int32_t>(value);
  return true;
}

// The entries the component's enumeration gives `path`; none when it does not split it.
std::vector<std::pair<int32_t, std::string>> SubsongEntries(const Session& session,
                                                            const std::string& path) {
  auto* enumerator = static_cast<SubsongEnumeratorService*>(
      session.Module().Create(class_guids::kSubsongEnumerator));
  EntryList entries;
  const bool split = enumerator && enumerator->Enumerate(path.c_str(), &entries, nullptr) != 0;
  if (enumerator) enumerator->ReleaseReference();
  if (!split) entries.entries.clear();
  return entries.entries;
}

// The checks of the Linux host, in its order: the file, the extension claim, the subsong
// number (a usage error), the open.
int OpenTrackFile(const Session& session, const std::string& path, int32_t subsong,
                  OpenFlags flags, OpenedTrack* track) {
  if (path.find('|') == std::string::npos) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(kUnusable, path + ": no such file");
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Fail(kUnusable, path + ": is a folder");
  }
  track->decoder = static_cast<DecoderService*>(session.Module().Create(class_guids::kDecoder));
  if (!track->decoder) return Fail(kUnusable, "the component gives no decoder");
  const std::string extension = ExtensionOf(path);
  if (!track->decoder->AcceptsFileName(path.c_str(), extension.c_str())) {
    return Fail(kUnusable, path + ": the extension is not claimed");
  }
  if (subsong > 0) {
    const size_t count = std::max<size_t>(1, SubsongEntries(session, path).size());
    if (static_cast<size_t>(subsong) > count) {
      return Fail(kUsage, "--subsong " + std::to_string(subsong) + ": " + path + " has " +
                              std::to_string(count) + (count == 1 ? " song" : " subsongs") +
                              " (--subsong 0 to " + std::to_string(count) + ")");
    }
  }
  track->record.Location()->SetPath(path.c_str());
  track->record.Location()->SetSubsongNumber(subsong);
  if (!track->decoder->OpenTrack(nullptr, &track->record, flags)) {
    return Fail(kUnusable, path + ": not recognised as a song");
  }
  return 0;
}

int Play(Session& session, const Arguments& args) {
  if (args.words.size() != 1) return Fail(kUsage, "play needs one PATH");
  const std::string path = args.words[0];
  int32_t subsong = 0;
  if (!SubsongOption(args, &subsong))
    return Fail(kUsage, "--subsong needs a whole number from 0 up");
  double from = 0, seconds = -1;
  if (args.Has("from") && !ParseSeconds(args.Value("from"), &from))
    return Fail(kUsage, "--from needs seconds (or M:SS)");
  if (args.Has("seconds") && !ParseSeconds(args.Value("seconds"), &seconds))
    return Fail(kUsage, "--seconds needs seconds (or M:SS)");
  std::string output = args.Value("output");
  if (output.empty()) {
    std::string name = path.substr(path.find_last_of("\\/|") + 1);
    name = name.substr(0, name.rfind('.'));
    output = name + (subsong > 0 ? "-" + std::to_string(subsong) : "") + ".wav";
  }

  OpenedTrack track;
  if (int status = OpenTrackFile(session, path, subsong, kOpenFillInfo | kOpenDecode, &track))
    return status;
  const double length = track.record.Length();
  if (from > 0 && from >= length) return Fail(kUsage, "--from is not before the end of the song");
  if (from > 0) track.decoder->Seek(from);

  // At most the rest of the song, and at most --seconds; whole blocks until then.
  long long limit = -1;
  WaveFile wave;
  Chunk chunk;
  long long frames = 0;
  std::string problem;
  while (limit < 0 || frames < limit) {
    const int32_t status = track.decoder->RunBlock(&chunk);
    if (status == 0) break;
    if (status < 0 || chunk.bits_per_sample != 16 || chunk.channels == 0 || chunk.sample_rate == 0)
      return Fail(kUnusable, path + ": the decoder gave no 16-bit audio");
    const int rate = static_cast<int>(chunk.sample_rate);
    if (limit < 0) {
      limit = std::llround(std::max(0.0, length - from) * rate);
      if (seconds >= 0) limit = std::min(limit, std::llround(seconds * rate));
      if (!wave.Open(output, rate, static_cast<int>(chunk.channels), &problem))
        return Fail(kUnusable, problem);
    }
    const long long block_frames =
        static_cast<long long>(chunk.bytes.size() / (2 * chunk.channels));
    const long long taken = std::min(block_frames, limit - frames);
    if (!wave.Write(chunk.bytes.data(), static_cast<size_t>(taken * 2 * chunk.channels), &problem))
      return Fail(kUnusable, problem);
    frames += taken;
  }
  if (!wave.IsOpen() && !wave.Open(output, 48000, 2, &problem)) return Fail(kUnusable, problem);
  if (!wave.Finish(&problem)) return Fail(kUnusable, problem);
  return 0;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsonFields(const Fields& fields) {
  std::string out = "[";
  for (const auto& field : fields) {
    out += (out.size() > 1 ? ", [" : "[") + JsonText(field.first) + ", " + JsonText(field.second) + "]";
  }
  return out + "]";
}

int Info(Session& session, const Arguments& args) {
  if (args.words.size() != 1) return Fail(kUsage, "info needs one PATH");
  const std::string path = args.words[0];
  int32_t subsong = 0;
  if (!SubsongOption(args, &subsong))
    return Fail(kUsage, "--subsong needs a whole number from 0 up");
  OpenedTrack track;
  if (int status = OpenTrackFile(session, path, subsong, kOpenFillInfo, &track)) return status;
  const TrackRecord& record = track.record;
  if (args.Has("json")) {
    std::printf("{\"path\": %s, \"subsong\": %d, \"length\": %.3f, \"meta\": %s, \"info\": %s}\n",
                JsonText(path).c_str(), subsong, record.Length(), JsonFields(record.Meta()).c_str(),
                JsonFields(record.Info()).c_str());
    return 0;
  }
  std::printf("length: %.3f\n", record.Length());
  for (const auto& field : record.Meta()) std::printf("%s: %s\n", field.first.c_str(), field.second.c_str());
  for (const auto& field : record.Info()) std::printf("%s: %s\n", field.first.c_str(), field.second.c_str());
  return 0;
}

// The files of `folder` and of its folders, in name order.
void WalkFolder(const std::string& folder, std::vector<std::string>* files) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideFromUtf8(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::pair<std::string, bool>> names;
  do {
    const std::string name = Utf8FromWide(found.cFileName);
    if (name != "." && name != "..")
      names.emplace_back(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  for (const auto& [name, is_folder] : names) {
    if (is_folder) {
      WalkFolder(folder + "\\" + name, files);
    } else {
      files->push_back(folder + "\\" + name);
    }
  }
}

int List(Session& session, const Arguments& args) {
  if (args.words.empty()) return Fail(kUsage, "list needs a PATH");
  int status = 0;
  for (const std::string& path : args.words) {
    std::vector<std::string> files;
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    if (path.find('|') == std::string::npos && attributes == INVALID_FILE_ATTRIBUTES) {
      status = Fail(kUnusable, path + ": no such file or folder");
      continue;
    }
    if (path.find('|') == std::string::npos && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      WalkFolder(path, &files);
    } else {
      files.push_back(path);
    }
    for (const std::string& file : files) {
      auto* decoder = static_cast<DecoderService*>(session.Module().Create(class_guids::kDecoder));
      const bool claimed = decoder && decoder->AcceptsFileName(file.c_str(), ExtensionOf(file).c_str());
      if (decoder) decoder->ReleaseReference();
      if (!claimed) continue;
      auto entries = SubsongEntries(session, file);
      if (entries.empty()) entries.assign(1, {0, file});
      for (const auto& [number, entry] : entries) std::printf("%d\t%s\n", number, entry.c_str());
    }
  }
  return status;
}

int Prefs(Session& session, const Arguments& args) {
  PageChoices choices;
  choices.rate = args.Value("rate");
  choices.core = args.Value("core");
  choices.claim = args.Values("claim");
  choices.unclaim = args.Values("unclaim");
  if (args.Has("show") && !ParseSeconds(args.Value("show"), &choices.show_seconds))
    return Fail(kUsage, "--show needs seconds");
  if (!choices.core.empty() && choices.core != "mame" && choices.core != "orvane")
    return Fail(kUsage, "--core is mame or orvane");
  auto* page = static_cast<PreferencesPageService*>(
      session.Module().Create(class_guids::kPreferencesPage));
  if (!page) return Fail(kUnusable, "the component has no preferences page");
  PageReport report;
  std::string problem;
  const bool driven = DrivePage(page, choices, &report, &problem);
  page->ReleaseReference();
  if (!driven) return Fail(problem.rfind("usage:", 0) == 0 ? kUsage : kUnusable, problem);
  if (!session.SaveSettings(&problem)) return Fail(kUnusable, problem);
  std::printf("%s", report.text.c_str());
  return 0;
}

std::string DefaultConfigPath() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", folder, MAX_PATH);
  const std::string base = length > 0 && length < MAX_PATH ? Utf8FromWide(folder) : ".";
  return base + "\\opalsong\\settings.bin";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8FromWide(argv[i]));
  std::string config = DefaultConfigPath();
  std::string component = DefaultComponentPath();
  size_t at = 0;
  for (; at + 1 < args.size() && (args[at] == "--config" || args[at] == "--component"); at += 2) {
    (args[at] == "--config" ? config : component) = args[at + 1];
  }
  if (at >= args.size()) return Fail(kUsage, "usage: opalsong-win [--config FILE] [--component FILE] play|info|list|prefs ...");
  const std::string command = args[at];
  Arguments parsed;
  std::string problem;
  if (!Parse(args, at + 1, &parsed, &problem)) return Fail(kUsage, problem);

  using Command = int (*)(Session&, const Arguments&);
  struct CommandForm {
    Command run;
    std::set<std::string> options;
  };
  const std::map<std::string, CommandForm> commands = {
      {"play", {Play, {"output", "subsong", "from", "seconds"}}},
      {"info", {Info, {"subsong", "json"}}},
      {"list", {List, {}}},
      {"prefs", {Prefs, {"rate", "core", "claim", "unclaim", "show"}}}};
  const auto found = commands.find(command);
  if (found == commands.end()) return Fail(kUsage, "unknown command " + command);
  for (const auto& option : parsed.options) {
    if (!found->second.options.count(option.first))
      return Fail(kUsage, command + ": unknown option --" + option.first);
  }
  Session session;
  if (!session.Start(component, config, &problem)) return Fail(kUnusable, problem);
  return found->second.run(session, parsed);
}
