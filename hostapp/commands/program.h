// The opalsong program as a whole, the same on every host: its grammar, its help, its version
// and its commands. Each host program's main hands it the command line (UTF-8, without the
// program's name) and ends with the status it answers.
#pragma once

#include <string>
#include <vector>

int RunOpalsong(const std::vector<std::string>& args);
