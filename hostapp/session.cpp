/*
 * Brings up the component with a settings stream and writes its settings back to the store. The
 * stream comes either from the settings file or straight from the caller, as in a worker process,
 * which gets it over its input pipe. Both ways end in the same load and restore steps.
 */
#include "hostapp/session.h"

#include <cstdio>

bool Session::Start(const GlobalOptions& options, std::string* problem) {
  options_ = options;
  if (options_.config_path.empty()) options_.config_path = DefaultSettingsPath();
  if (options_.component_path.empty()) options_.component_path = DefaultComponentPath();
  if (!store_.Load(options_.config_path, problem)) return false;
  // Damage is only a warning: the start goes on with what the store could read.
  if (!store_.Damage().empty())
    PrintWarning("the settings store " + store_.Path() + " is damaged (" + store_.Damage() +
                 "); settings it does not hold whole keep their defaults");
  return StartWithStream(options_, store_.Bytes(), problem);
}

bool Session::StartWithStream(const GlobalOptions& options, const std::string& stream,
                              std::string* problem) {
  // When Start calls this, `options` is options_ itself and the assignment changes nothing.
  options_ = options;
  if (options_.component_path.empty()) options_.component_path = DefaultComponentPath();
  if (!component_.Load(options_.component_path, &host_, problem)) return false;
  component_.Interface()->RestoreSettings(stream.data(), static_cast<uint32_t>(stream.size()));
  return true;
}

bool Session::SaveSettings(std::string* problem) {
  ByteCollector collected;
  component_.Interface()->CollectSettings(&collected);
  return store_.Save(collected.data, problem);
}

// Messages go to stderr because stdout may carry the playlist or, in a worker, the answer frames.
void PrintError(const std::string& text) { std::fprintf(stderr, "opalsong: %s\n", text.c_str()); }

void PrintWarning(const std::string& text) {
  std::fprintf(stderr, "opalsong: warning: %s\n", text.c_str());
}
