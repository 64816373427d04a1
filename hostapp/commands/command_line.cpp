#include "hostapp/commands/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "hostapp/host_objects/standard_output.h"

namespace {

constexpr char kGlobalGroup[] = "Global options (anywhere on the line)";

// The program's help and each command's: the usage line first, then the summary, the options
// as CLI11 lists them, and the details; the program's lists its commands with their operands.
class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(const ProgramGrammar& program) : program_(program) { column_width(28); }

  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const override {
    const CommandGrammar* command = nullptr;
    for (const CommandGrammar* c : program_.commands)
      if (app->get_name() == c->name) command = c;
    std::string out = "Usage: opalsong [GLOBAL OPTIONS] ";
    if (!command) {
      out += std::string("[COMMAND [ARGS]]\n\n") + program_.summary + "\n\nCommands:\n";
      std::ostringstream list;
      for (const CommandGrammar* c : program_.commands)
        CLI::detail::format_help(list, std::string(c->name) + " " + c->operands, c->brief, 18);
      out += list.str();
    } else {
      out += command->name;
      if (*command->operands) out += std::string(" ") + command->operands;
      if (!command->options.empty()) out += " [OPTIONS]";
      out += std::string("\n\n") + command->summary + "\n";
    }
    out += make_groups(app, mode);
    const char* details = command ? command->details : program_.details;
    if (details) out += std::string("\n") + details;
    // CLI11 ends each group of options with a blank line of its own: one between them is enough.
    for (size_t at; (at = out.find("\n\n\n")) != std::string::npos;) out.erase(at, 1);
    return out;
  }

 private:
  const ProgramGrammar& program_;
};

// The positional that takes a command's operands: "PATH..." and "[PATH]" are "PATH".
std::string OperandName(const CommandGrammar& command) {
  std::string name;
  for (const char* c = command.operands; *c && *c != '.'; ++c)
    if (*c != '[' && *c != ']') name += *c;
  return name;
}

CLI::App* AddCommand(CLI::App* root, const CommandGrammar& command) {
  CLI::App* sub = root->add_subcommand(command.name, command.brief);
  sub->set_help_flag("-h,--help", "show this help");
  // Words it does not know are reported by ParseCommandLine, with the nearest option.
  sub->allow_extras();
  for (const OptionGrammar& o : command.options) {
    if (o.offered && !o.offered()) continue;
    std::string names = std::string("--") + o.name;
    if (o.short_name) names = std::string("-") + o.short_name + "," + names;
    if (o.value_name) {
      // Every value is kept: repeatable options want them all, the others the last one.
      sub->add_option(names, o.help)
          ->type_name(o.value_name)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    } else {
      sub->add_flag(names, o.help);
    }
  }
  if (command.max_operands > 0) {
    CLI::Option* operands = sub->add_option(OperandName(command));
    // At least one each time it is met (a positional that expects none takes nothing);
    // whether any is needed at all is required()'s to say.
    operands->expected(static_cast<int>(std::max<size_t>(command.min_operands, 1)),
                       command.max_operands == SIZE_MAX ? CLI::detail::expected_max_vector_size
                                                        : static_cast<int>(command.max_operands));
    if (command.max_operands > 1) operands->allow_extra_args();
    if (command.min_operands > 0) operands->required();
  }
  return sub;
}

// The global options, which the program and every command take, so that they may stand
// anywhere on the line ("opalsong play SONG -q").
void AddGlobalOptions(CLI::App* app, CommandLine* line) {
  app->add_option("--config", line->globals.config_path,
                  "the settings store (default: $XDG_CONFIG_HOME/opalsong/settings.bin,\n"
                  "or ~/.config/opalsong/settings.bin)")
      ->type_name("FILE")
      ->group(kGlobalGroup);
  app->add_option("--component", line->globals.component_path,
                  "the component (default: foo_opalsong.so beside opalsong, or where it is\n"
                  "installed with it)")
      ->type_name("FILE")
      ->group(kGlobalGroup);
  app->add_flag("-q,--quiet", line->globals.quiet, "print nothing but errors")->group(kGlobalGroup);
  app->add_flag("-v,--verbose", line->globals.verbose,
                "let the sound system's own messages through (SDL's, ALSA's)")
      ->group(kGlobalGroup);
  app->add_flag("--version", line->version, "show the versions of opalsong and of the component")
      ->group(kGlobalGroup);
}

// The words CLI11 left over, without the "--" that ended options.
std::vector<std::string> Leftovers(const CLI::App& app) {
  std::vector<std::string> words = app.remaining();
  words.erase(std::remove(words.begin(), words.end(), "--"), words.end());
  return words;
}

bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// "unknown option --jsno (did you mean --json?)" for a word among `app`'s options.
std::string UnknownOption(const CLI::App& app, std::string word) {
  word = word.substr(0, word.find('='));
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options())
    for (const std::string& name : o->get_lnames()) names.push_back(name);
  return "unknown option " + word +
         (word.rfind("--", 0) == 0 ? DidYouMean(word.substr(2), names, "--") : "");
}

// The first of the words a command did not take, as a problem; empty when it took them all.
std::string LeftoverProblem(const CLI::App& command) {
  const std::vector<std::string> extra = Leftovers(command);
  if (extra.empty()) return std::string();
  return IsOption(extra[0]) ? UnknownOption(command, extra[0])
                            : "unexpected operand '" + extra[0] + "'";
}

}  // namespace

bool ParsedCommand::Has(const std::string& name) const { return options.count(name) > 0; }

std::string ParsedCommand::Value(const std::string& name, const std::string& fallback) const {
  auto found = options.find(name);
  return found == options.end() || found->second.empty() ? fallback : found->second.back();
}

std::vector<std::string> ParsedCommand::Values(const std::string& name) const {
  auto found = options.find(name);
  return found == options.end() ? std::vector<std::string>() : found->second;
}

bool ParseCommandLine(const ProgramGrammar& program, const std::vector<std::string>& args,
                      CommandLine* line, int* status) {
  CLI::App root(program.summary, "opalsong");
  root.formatter(std::make_shared<HelpFormatter>(program));
  root.set_help_flag("-h,--help", "show this help ('opalsong help COMMAND' for a command's)")
      ->group(kGlobalGroup);
  AddGlobalOptions(&root, line);
  for (const CommandGrammar* command : program.commands)
    AddGlobalOptions(AddCommand(&root, *command), line);
  root.require_subcommand(0, 1);
  // A first word that names no command ends the global options: it and the words after it
  // are left for the caller (a song to play, or a slip to point out).
  root.prefix_command();

  // The command being parsed when CLI11 stopped, if any.
  auto chosen = [&root, &program]() -> const CommandGrammar* {
    for (const CLI::App* sub : root.get_subcommands())
      for (const CommandGrammar* command : program.commands)
        if (sub->get_name() == command->name) return command;
    return nullptr;
  };
  auto usage_error = [&](const std::string& problem) {
    const CommandGrammar* command = chosen();
    *status = UsageError(command ? command->name : "", problem);
    return false;
  };
  try {
    root.parse(std::vector<std::string>(args.rbegin(), args.rend()));  // CLI11 takes them reversed
  } catch (const CLI::CallForHelp&) {
    PrintOut(root.help());
    *status = kExitOk;
    return false;
  } catch (const CLI::RequiredError&) {  // only operands are required
    if (line->version) return true;      // "opalsong play --version" asks for nothing else
    // An unknown option is the likelier slip: "info --jsno" lacks no PATH.
    const CommandGrammar* command = chosen();
    std::string problem = LeftoverProblem(*root.get_subcommand(command->name));
    return usage_error(problem.empty() ? std::string("missing ") + command->operands : problem);
  } catch (const CLI::ArgumentMismatch& error) {
    // CLI11 says "--output: 1 required OUT missing" for an option without its value.
    const std::string text = error.what();
    const size_t colon = text.find(": ");
    const bool no_value = colon != std::string::npos && text.size() > 8 &&
                          text.compare(text.size() - 8, 8, " missing") == 0;
    return usage_error(no_value ? "option " + text.substr(0, colon) + " needs a value" : text);
  } catch (const CLI::ParseError& error) {
    return usage_error(error.what());
  }

  std::vector<std::string> rest = root.remaining();
  if (!rest.empty() && rest[0] == "--") {
    rest.erase(rest.begin());  // it only ended the global options
  } else if (!rest.empty() && IsOption(rest[0])) {  // a global option, wherever the command stands
    *status = UsageError("", UnknownOption(root, rest[0]));
    return false;
  }
  line->command = chosen();
  if (!line->command) {
    line->rest = rest;
    return true;
  }
  const CLI::App& sub = *root.get_subcommand(line->command->name);
  const std::string problem = LeftoverProblem(sub);
  if (!problem.empty()) return usage_error(problem);
  for (const OptionGrammar& o : line->command->options) {
    if (o.offered && !o.offered()) continue;
    const CLI::Option* option = sub.get_option(std::string("--") + o.name);
    if (option->count() > 0) line->args.options[o.name] = option->results();
  }
  if (line->command->max_operands > 0)
    line->args.operands = sub.get_option(OperandName(*line->command))->results();
  return true;
}

int UsageError(const char* command, const std::string& problem) {
  if (command && *command) {
    std::fprintf(stderr, "opalsong %s: %s\nTry 'opalsong %s --help'.\n", command, problem.c_str(),
                 command);
  } else {
    std::fprintf(stderr, "opalsong: %s\nTry 'opalsong --help'.\n", problem.c_str());
  }
  return 2;
}

std::string NearestName(const std::string& word, const std::vector<std::string>& candidates) {
  // Optimal string alignment distance: insertions, deletions, substitutions, transpositions.
  auto distance = [](const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      for (size_t j = 1; j <= b.size(); ++j) {
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                            d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
    return d[a.size()][b.size()];
  };
  std::string best;
  if (word.empty()) return best;
  size_t best_distance = std::min<size_t>(2, (word.size() - 1) / 2) + 1;
  for (const std::string& candidate : candidates) {
    size_t d = distance(word, candidate);
    if (d < best_distance) {
      best = candidate;
      best_distance = d;
    }
  }
  return best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates,
                       const std::string& prefix) {
  const std::string nearest = NearestName(word, candidates);
  return nearest.empty() ? std::string() : " (did you mean " + prefix + nearest + "?)";
}

bool ParseCount(const std::string& text, long min, long max, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || number < min || number > max) return false;
  *value = number;
  return true;
}

bool ParseSeconds(const std::string& text, double* seconds) {
  // S, M:SS or H:MM:SS: only the seconds take a fraction, minutes and seconds after a colon
  // are below 60, and no part takes a sign or a space.
  auto whole = [](const std::string& part, long max, long* out) {
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
    return ParseCount(part, 0, max, out);
  };
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ':') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  if (parts.size() > 3) return false;
  // The seconds are read as C reads them whatever the user's locale ("1.5", never "1,5").
  const std::string& last = parts.back();
  double total = 0;
  const char* end = last.data() + last.size();
  const std::from_chars_result read = std::from_chars(last.data(), end, total);
  if (last.empty() || last[0] == '-' || read.ec != std::errc() || read.ptr != end ||
      !std::isfinite(total))
    return false;
  if (parts.size() > 1 && total >= 60) return false;
  double unit = 60;
  for (size_t i = parts.size() - 1; i-- > 0; unit *= 60) {
    long value = 0;
    if (!whole(parts[i], i == 0 ? 1000000 : 59, &value)) return false;
    total += static_cast<double>(value) * unit;
  }
  *seconds = total;
  return true;
}
