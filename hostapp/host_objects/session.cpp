/*
 * Brings the component up with its settings and carries them between the store, the component and
 * stream_. Start reads the store and hands its bytes to StartWithStream, which loads the module
 * and restores them; ApplyRunSettings and SaveSettings need that done first, as they use the
 * interface unchecked. The print functions clear the status line and pass text through
 * TerminalSafe.
 */
#include "hostapp/host_objects/session.h"

#include <cstdio>
#include <vector>

#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/module_loader.h"
#include "hostapp/host_objects/status_line.h"
#include "settings/sample_rates.h"
#include "settings/settings_stream.h"

bool Session::Start(const GlobalOptions& options, std::string* problem) {
  options_ = options;
  if (options_.config_path.empty()) options_.config_path = DefaultSettingsPath();
  if (options_.component_path.empty()) options_.component_path = DefaultComponentPath();
  // Read before the component is loaded, so an unreadable store ends the start early. A missing
  // one does not: Load then succeeds.
  if (!store_.Load(options_.config_path, problem)) return false;
  if (!store_.Damage().empty())
    PrintWarning("the settings store " + store_.Path() + " is damaged (" + store_.Damage() +
                 "); settings it does not hold whole keep their defaults");
  return StartWithStream(options_, store_.Bytes(), problem);
}

bool Session::ApplyRunSettings(const RunSettings& run, std::string* problem) {
  if (!run.Any()) return true;
  if (run.rate > 0) {
    bool offered = false;
    std::string list;
    // The table ends at a row whose text is null. The whole list is built even after a match, for
    // the error message below.
    for (const SampleRateRow* row = SampleRateTable; row->text; ++row) {
      offered = offered || row->value == run.rate;
      list += (list.empty() ? "" : ", ") + std::string(row->text);
    }
    // Refused before anything is restored, which leaves the component and stream_ unchanged.
    if (!offered) {
      *problem = "--rate " + std::to_string(run.rate) + ": the page offers " + list;
      return false;
    }
  }
  // Restored over the stored settings: a stream changes only the settings it holds.
  std::string choices;
  if (run.rate > 0) choices += SettingsStreamEntryBytes("frequency", run.rate);
  // Core 0 is a real choice, so -1 marks "not given" here, while for the rate 0 does.
  if (run.core >= 0) choices += SettingsStreamEntryBytes("opl2 core", run.core);
  component_.Interface()->RestoreSettings(choices.data(), static_cast<uint32_t>(choices.size()));
  // `choices` holds at most two entries, so the full settings are collected back to keep stream_
  // complete.
  ByteCollector collected;
  component_.Interface()->CollectSettings(&collected);
  stream_ = collected.data;
  return true;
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
  // Taken from the component as it stands now, not from stream_, which may be older.
  ByteCollector collected;
  component_.Interface()->CollectSettings(&collected);
  return store_.Save(collected.data, problem);
}

void PrintError(const std::string& text) {
  ClearStatusLine();
  std::fprintf(stderr, "opalsong: %s\n", TerminalSafe(text).c_str());
}

void PrintNote(const std::string& text) {
  ClearStatusLine();
  std::fprintf(stderr, "%s\n", TerminalSafe(text).c_str());
}

void PrintWarning(const std::string& text) {
  ClearStatusLine();
  std::fprintf(stderr, "opalsong: warning: %s\n", TerminalSafe(text).c_str());
}
