// The commands of the opalsong program: each one's grammar, and what it does with its parsed
// arguments, answering the exit status: 0 success, 1 a path or file that cannot be used, 2 a
// usage error, 3 a list or playlist written without the entries that could not be read.
#pragma once

#include <string>

#include "hostapp/commands/command_line.h"
#include "hostapp/host_objects/session.h"

extern const CommandGrammar kPlayCommand;
extern const CommandGrammar kInfoCommand;
extern const CommandGrammar kListCommand;
extern const CommandGrammar kScanCommand;
extern const CommandGrammar kPrefsCommand;
extern const CommandGrammar kDemoCommand;
extern const CommandGrammar kHelpCommand;

int RunDemo(const GlobalOptions& options, const ParsedCommand& args);
int RunPlay(const GlobalOptions& options, const ParsedCommand& args);
int RunInfo(const GlobalOptions& options, const ParsedCommand& args);
int RunList(const GlobalOptions& options, const ParsedCommand& args);
int RunScan(const GlobalOptions& options, const ParsedCommand& args);
int RunPrefs(const GlobalOptions& options, const ParsedCommand& args);
