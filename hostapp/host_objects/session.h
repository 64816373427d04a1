// What every command starts from: the global options, the settings store restored into
// the loaded component, and the messages the program prints.
#pragma once

#include <cstdint>
#include <string>

#include "hostapp/host_objects/component_module.h"
#include "hostapp/host_objects/host_services.h"
#include "hostapp/host_objects/settings_store.h"

// 1: a path, a file or an output that cannot be used (standard output included); 3: the work
// is done and written, but some of it is missing (entries of a scan that could not be read,
// songs of a play that could not be played).
enum ExitStatus { kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitIncomplete = 3 };

struct GlobalOptions {
  std::string config_path;     // the settings store; empty for the default
  std::string component_path;  // foo_opalsong.so; empty for the default
  bool quiet = false;          // no progress, no track information, no summaries
  bool verbose = false;        // the sound system's own messages too
};

// Settings chosen for one run (--rate, --core): restored over the stored ones, never saved.
struct RunSettings {
  int32_t rate = 0;   // "frequency" in Hz; 0 keeps the stored one
  int32_t core = -1;  // "opl2 core": 0 the MAME core, 1 the second core; -1 keeps the stored one
  bool Any() const { return rate > 0 || core >= 0; }
};

class Session {
 public:
  // Reads the store, loads the component and restores the settings into it. A damaged store
  // is reported as a warning and what the component can read of it is used.
  bool Start(const GlobalOptions& options, std::string* problem);
  // Restores the component's settings with `run`'s choices over them. False, with `problem`
  // set and the settings as they were, when the rate is not one the page offers.
  bool ApplyRunSettings(const RunSettings& run, std::string* problem);
  // Loads the component and restores `stream` into it, without a store (worker processes
  // get the stream from the process that started them).
  bool StartWithStream(const GlobalOptions& options, const std::string& stream,
                       std::string* problem);

  const ComponentModule& Component() const { return component_; }
  const SettingsStore& Store() const { return store_; }
  // The settings stream restored into the component (the store's, or the run's choices).
  const std::string& Stream() const { return stream_; }
  bool Quiet() const { return options_.quiet; }
  const GlobalOptions& Options() const { return options_; }

  // Collects the component's settings and writes them into the store.
  bool SaveSettings(std::string* problem);

 private:
  GlobalOptions options_;
  OpalsongHost host_;  // declared before the component, which uses it until it unloads
  ComponentModule component_;
  SettingsStore store_;
  std::string stream_;
};

// "opalsong: TEXT" on stderr.
void PrintError(const std::string& text);
// TEXT on stderr, on a line of its own: what the program tells a person as it goes.
void PrintNote(const std::string& text);
// "opalsong: warning: TEXT" on stderr.
void PrintWarning(const std::string& text);
