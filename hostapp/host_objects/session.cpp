#include "hostapp/host_objects/session.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "hostapp/host_objects/preferences_window.h"

bool Session::Start(const GlobalOptions& options, std::string* problem) {
  options_ = options;
  if (options_.config_path.empty()) options_.config_path = DefaultSettingsPath();
  if (options_.component_path.empty()) options_.component_path = DefaultComponentPath();
  if (!store_.Load(options_.config_path, problem)) return false;
  if (!store_.Damage().empty())
    PrintWarning("the settings store " + store_.Path() + " is damaged (" + store_.Damage() +
                 "); settings it does not hold whole keep their defaults");
  return StartWithStream(options_, store_.Bytes(), problem);
}

bool Session::ApplyRunSettings(const RunSettings& run, std::string* problem) {
  if (!run.Any()) return true;
  // The component's own stream is whole even when the store is not.
  ByteCollector collected;
  component_.Interface()->CollectSettings(&collected);
  std::string stream = collected.data;
  bool offered = true;
  if (run.rate > 0) {
    const std::vector<std::string> rates = ReadPageOffer(component_).rates;
    offered = std::find(rates.begin(), rates.end(), std::to_string(run.rate)) != rates.end();
    if (!offered) {
      std::string list;
      for (const std::string& rate : rates) list += (list.empty() ? "" : ", ") + rate;
      *problem = "--rate " + std::to_string(run.rate) + ": the page offers " +
                 (list.empty() ? "no rates" : list);
    }
  }
  if (offered) {
    if (run.rate > 0) stream = SettingsStreamWith(stream, "frequency", run.rate);
    if (run.core >= 0) stream = SettingsStreamWith(stream, "opl2 core", run.core);
  }
  component_.Interface()->RestoreSettings(stream.data(), static_cast<uint32_t>(stream.size()));
  stream_ = stream;
  return offered;
}

bool Session::StartWithStream(const GlobalOptions& options, const std::string& stream,
                              std::string* problem) {
  options_ = options;
  if (options_.component_path.empty()) options_.component_path = DefaultComponentPath();
  if (!component_.Load(options_.component_path, &host_, problem)) return false;
  component_.Interface()->RestoreSettings(stream.data(), static_cast<uint32_t>(stream.size()));
  stream_ = stream;
  return true;
}

bool Session::SaveSettings(std::string* problem) {
  ByteCollector collected;
  component_.Interface()->CollectSettings(&collected);
  return store_.Save(collected.data, problem);
}

void PrintError(const std::string& text) { std::fprintf(stderr, "opalsong: %s\n", text.c_str()); }

void PrintWarning(const std::string& text) {
  std::fprintf(stderr, "opalsong: warning: %s\n", text.c_str());
}
