/*
 * Turns failures in the steps before a command's real work into printed errors, exit codes or a
 * returned problem text.
 */
#include "hostapp/command_support.h"

#include <climits>

#include "hostapp/track_access.h"

bool StartSession(Session* session, const GlobalOptions& options) {
  std::string problem;
  if (session->Start(options, &problem)) return true;
  PrintError(problem);
  return false;
}

std::string SubsongOption(const ParsedCommand& args, int32_t* number) {
  long value = 0;
  // The INT32_MAX limit keeps the cast below lossless; on a bad value `number` is left untouched.
  if (args.Has("subsong") && !ParseCount(args.Value("subsong"), 0, INT32_MAX, &value))
    return "--subsong needs a whole number from 0 up, not '" + args.Value("subsong") + "'";
  *number = static_cast<int32_t>(value);
  return std::string();
}

int CheckSingleTrack(const char* command, const Session& session, const TrackPath& path,
                     int32_t number) {
  std::string problem = TrackUseProblem(session.Component(), path);
  if (!problem.empty()) {
    PrintError(path.full + ": " + problem);
    return kExitFailure;
  }
  // Checked only after the track has passed, so an unusable track answers kExitFailure even with a
  // bad number.
  problem = SubsongProblem(session.Component(), path, number);
  if (!problem.empty()) return UsageError(command, problem);
  return kExitOk;
}
