// The program's command line, parsed by CLI11 from each command's grammar: global options,
// then a command with its options and operands in any order ("--name=value" or "--name
// value", "--" ends options). The grammars are plain tables so that the help, the parser and
// the commands read the same ones.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "hostapp/host_objects/session.h"

struct OptionGrammar {
  const char* name;        // long name, without "--"
  char short_name;         // 0 when there is none
  const char* value_name;  // null for a flag
  const char* help;
  // Whether this host program offers the option (null: every host does); one it does not
  // offer is in no help and is an unknown option.
  bool (*offered)() = nullptr;
};

struct CommandGrammar {
  const char* name;       // "play"
  const char* operands;   // "PATH" or "PATH...", shown in the usage line; "" for none
  const char* brief;      // its line in the program's list of commands
  const char* summary;    // the paragraph that opens its help
  size_t min_operands;
  size_t max_operands;    // SIZE_MAX for any number
  std::vector<OptionGrammar> options;
  const char* details;    // more help text, or null
};

// The program as a whole, for its help.
struct ProgramGrammar {
  const char* summary;
  std::vector<const CommandGrammar*> commands;
  const char* details;
};

struct ParsedCommand {
  std::map<std::string, std::vector<std::string>> options;  // by long name: values as given
  std::vector<std::string> operands;

  bool Has(const std::string& name) const;
  // The last value given for `name`, or `fallback`.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  std::vector<std::string> Values(const std::string& name) const;
};

struct CommandLine {
  GlobalOptions globals;
  bool version = false;
  const CommandGrammar* command = nullptr;  // null when no command was named
  ParsedCommand args;                    // the command's
  // Without a command: the first word that names none and every word after it.
  std::vector<std::string> rest;
};

// Parses `args` (without the program's name). True to go on; false with `status` set when
// the run is done already: a help printed (0) or a usage error reported (2).
bool ParseCommandLine(const ProgramGrammar& program, const std::vector<std::string>& args,
                      CommandLine* line, int* status);

// Prints "opalsong NAME: PROBLEM" and the hint to ask for help; answers the usage status.
int UsageError(const char* command, const std::string& problem);

// The candidate nearest to `word` by edits (a letter added, dropped, changed, or two
// swapped), when it is near enough to be a slip: at most two edits, and fewer than half the
// word's letters. Empty when none is.
std::string NearestName(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean PREFIX+NAME?)" for the nearest of `candidates`, or empty.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates,
                       const std::string& prefix = "");

// Number operands. False when the text is not a number of that kind.
bool ParseCount(const std::string& text, long min, long max, long* value);
// A time as seconds ("90.5"), minutes and seconds ("1:30.5") or hours, minutes and seconds
// ("1:02:03.5").
bool ParseSeconds(const std::string& text, double* seconds);
// The forms ParseSeconds takes, for messages and help.
inline constexpr char kTimeForms[] = "seconds, M:SS or H:MM:SS";
