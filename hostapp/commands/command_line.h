// Command-line parsing in the manner of Unix tools (getopt_long): short and long options,
// "--name=value" or "--name value", options and operands in any order, "--" ends options.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct OptionSpec {
  const char* name;        // long name, without "--"
  char short_name;         // 0 when there is none
  const char* value_name;  // null for a flag
  const char* help;
};

struct CommandSpec {
  const char* name;       // "play"
  const char* operands;   // "PATH", shown in the usage line
  const char* summary;    // one sentence
  size_t min_operands;
  size_t max_operands;    // SIZE_MAX for any number
  std::vector<OptionSpec> options;
  const char* details;    // more help text, or null
};

struct ParsedCommand {
  std::vector<std::pair<std::string, std::string>> options;  // (long name, value) as given
  std::vector<std::string> operands;
  bool help = false;

  bool Has(const std::string& name) const;
  // The last value given for `name`, or `fallback`.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  std::vector<std::string> Values(const std::string& name) const;
};

// Parses argv[1..argc-1] (argv[0] is the command's name). False, with `problem` set, on a
// usage error; "-h"/"--help" sets `help` and stops the checks.
bool ParseCommand(const CommandSpec& grammar, int argc, char** argv, ParsedCommand* parsed,
                  std::string* problem);

// The command's help: usage line, summary, options, details.
std::string CommandHelp(const CommandSpec& grammar);

// What every command does first: parses its arguments and answers true to go on, or false
// with `status` set when the command is done already (its help printed: 0; a usage error
// reported: 2).
bool ParseCommandOrFinish(const CommandSpec& grammar, int argc, char** argv,
                          ParsedCommand* parsed, int* status);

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
// Seconds as a decimal number ("90.5") or minutes and seconds ("1:30.5").
bool ParseSeconds(const std::string& text, double* seconds);
