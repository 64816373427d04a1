#include "hostapp/commands/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ParsedCommand::Has(const std::string& name) const {
  for (const auto& option : options)
    if (option.first == name) return true;
  return false;
}

std::string ParsedCommand::Value(const std::string& name, const std::string& fallback) const {
  std::string value = fallback;
  for (const auto& option : options)
    if (option.first == name) value = option.second;
  return value;
}

std::vector<std::string> ParsedCommand::Values(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& option : options)
    if (option.first == name) values.push_back(option.second);
  return values;
}

bool ParseCommand(const CommandSpec& grammar, int argc, char** argv, ParsedCommand* parsed,
                  std::string* problem) {
  std::vector<option> longs;
  std::string shorts = ":h";  // leading ':' reports a missing value as ':'
  for (const OptionSpec& o : grammar.options) {
    longs.push_back(option{o.name, o.value_name ? required_argument : no_argument, nullptr, 0});
    if (o.short_name) {
      shorts += o.short_name;
      if (o.value_name) shorts += ':';
    }
  }
  longs.push_back(option{"help", no_argument, nullptr, 'h'});
  longs.push_back(option{nullptr, 0, nullptr, 0});
  opterr = 0;
  optind = 0;  // full re-initialisation of getopt for this argument list
  while (true) {
    int index = -1;
    int c = getopt_long(argc, argv, shorts.c_str(), longs.data(), &index);
    if (c == -1) break;
    if (c == 'h') {
      parsed->help = true;
      return true;
    }
    if (c == '?' || c == ':') {
      std::string which = optopt ? std::string("-") + static_cast<char>(optopt)
                                 : std::string(argv[optind - 1]);
      size_t equals = which.find('=');
      if (equals != std::string::npos) which.resize(equals);
      if (c == ':') {
        *problem = "option " + which + " needs a value";
      } else {
        std::vector<std::string> names = {"help"};
        for (const OptionSpec& o : grammar.options) names.push_back(o.name);
        *problem = "unknown option " + which +
                   (which.rfind("--", 0) == 0 ? DidYouMean(which.substr(2), names, "--") : "");
      }
      return false;
    }
    const OptionSpec* spec_option = nullptr;
    if (c == 0 && index >= 0) {
      spec_option = &grammar.options[static_cast<size_t>(index)];
    } else {
      for (const OptionSpec& o : grammar.options)
        if (o.short_name == c) spec_option = &o;
    }
    if (!spec_option) continue;
    parsed->options.emplace_back(spec_option->name, optarg ? optarg : "");
  }
  for (int i = optind; i < argc; ++i) parsed->operands.push_back(argv[i]);
  if (parsed->operands.size() < grammar.min_operands) {
    *problem = std::string("missing ") + grammar.operands;
    return false;
  }
  if (parsed->operands.size() > grammar.max_operands) {
    *problem = "unexpected operand '" + parsed->operands[grammar.max_operands] + "'";
    return false;
  }
  return true;
}

std::string CommandHelp(const CommandSpec& grammar) {
  std::string usage = std::string("Usage: opalsong [GLOBAL OPTIONS] ") + grammar.name;
  if (grammar.operands && *grammar.operands) usage += std::string(" ") + grammar.operands;
  if (!grammar.options.empty()) usage += " [OPTIONS]";
  std::string out = usage + "\n\n" + grammar.summary + "\n";
  if (!grammar.options.empty()) {
    out += "\nOptions:\n";
    for (const OptionSpec& o : grammar.options) {
      std::string left = o.short_name ? std::string("-") + o.short_name + ", --" + o.name
                                      : std::string("    --") + o.name;
      if (o.value_name) left += std::string(" ") + o.value_name;
      left = "  " + left;
      if (left.size() < 28) left.resize(28, ' ');
      else left += "\n" + std::string(28, ' ');
      out += left + o.help + "\n";
    }
  }
  out += "  -h, --help                show this help\n";
  if (grammar.details) out += std::string("\n") + grammar.details;
  return out;
}

bool ParseCommandOrFinish(const CommandSpec& grammar, int argc, char** argv,
                          ParsedCommand* parsed, int* status) {
  std::string problem;
  if (!ParseCommand(grammar, argc, argv, parsed, &problem)) {
    *status = UsageError(grammar.name, problem);
    return false;
  }
  if (parsed->help) {
    std::fputs(CommandHelp(grammar).c_str(), stdout);
    *status = 0;
    return false;
  }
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
  auto decimal = [](const std::string& part, double* out) {
    if (part.empty() || part[0] == '-' || part[0] == '+' || part[0] == ' ') return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(part.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0) return false;
    *out = v;
    return true;
  };
  size_t colon = text.find(':');
  if (colon == std::string::npos) return decimal(text, seconds);
  long minutes = 0;
  double rest = 0;
  if (!ParseCount(text.substr(0, colon), 0, 1000000, &minutes) ||
      !decimal(text.substr(colon + 1), &rest) || rest >= 60)
    return false;
  *seconds = static_cast<double>(minutes) * 60 + rest;
  return true;
}
