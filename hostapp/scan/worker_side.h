// The worker process's own side: it reads the settings stream and then jobs on stdin, and
// answers each on stdout, one entry at a time.
#pragma once

#include <string>

#include "hostapp/host_objects/session.h"

// The worker mode's whole life: serves jobs until stdin ends, or until the process `parent`
// (its id as text) ends. Answers the exit status.
int ServeWorkerRequests(const GlobalOptions& options, const std::string& parent);
