// The worker process's own side: it reads the settings stream and then jobs on stdin, and
// answers each on stdout, one entry at a time.
#pragma once

#include <string>
#include <vector>

#include "hostapp/host_objects/session.h"

// The hidden command line that runs the worker mode, as the pool starts it:
// --component PATH __worker PARENT_PID. Nothing a person types: it is in no help.
std::vector<std::string> WorkerCommandLine(const std::string& component_path);
bool IsWorkerCommandLine(const std::vector<std::string>& args);

// The worker mode's whole life, for a command line IsWorkerCommandLine took: serves jobs
// until stdin ends, or until the process that started it ends. Answers the exit status.
int ServeWorkerRequests(const std::vector<std::string>& args);
