// The commands of the opalsong program. Each one parses its own arguments (argv[0] is the
// command's name), prints its help on -h/--help, and answers the exit status: 0 success,
// 1 a path or file that cannot be used, 2 a usage error.
#pragma once

#include <string>

#include "hostapp/host_objects/session.h"

int RunDemo(const GlobalOptions& options);
int RunPlay(const GlobalOptions& options, int argc, char** argv);
int RunInfo(const GlobalOptions& options, int argc, char** argv);
int RunList(const GlobalOptions& options, int argc, char** argv);
int RunScan(const GlobalOptions& options, int argc, char** argv);
int RunPrefs(const GlobalOptions& options, int argc, char** argv);
