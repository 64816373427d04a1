// A clear last word when AdPlug crashes inside a command that reads one song in this process
// (some damaged files crash the library's loaders or its replay code): the message names the
// file, a partly written output is removed, a terminal whose keys were read raw gets its
// modes back, and the signal then ends the process as it would have. Scans and lists read in
// worker processes instead. Each host program provides these; where the system gives no such
// hook they do nothing.
#pragma once

#include <string>

// From now on, a crash prints "opalsong: SUBJECT: crashed while reading it (SIGNAL)" on
// stderr before the process ends. Not installed in sanitizer builds, whose own report says
// more.
void ReportCrashesOf(const std::string& subject);

// The file to remove if a crash happens (empty: none).
void RemoveOnCrash(const std::string& path);
