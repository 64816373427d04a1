// Standard output as every command writes it: through PrintOut, whose failures are kept, and
// ended once when the program ends, so that output lost to a full disk or a closed descriptor
// is never reported as success.
#pragma once

#include <string>

// Writes `text` on standard output.
void PrintOut(const std::string& text);

// Flushes what PrintOut has buffered. False when anything written so far was lost.
bool FlushStandardOutput();

// Flushes and closes standard output. Empty when everything written reached it; otherwise the
// reason for the first loss ("No space left on device").
std::string FinishStandardOutput();
