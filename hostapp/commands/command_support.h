// Steps that several commands share.
#pragma once

#include <cstdint>
#include <string>

#include "hostapp/commands/command_line.h"
#include "hostapp/host_objects/session.h"
#include "hostapp/host_objects/track_opening.h"
#include "hostapp/host_objects/track_path.h"

// Starts `session`; on failure prints why and answers false.
bool StartSession(Session* session, const GlobalOptions& options);

// The options for one run's settings that play, info, list and scan take.
inline constexpr OptionGrammar kRateOption = {
    "rate", 0, "HZ", "decode at this sample rate, for this run only (one the page offers)"};
inline constexpr OptionGrammar kCoreOption = {
    "core", 0, "CORE", "use this OPL2 emulator, for this run only: mame or orvane"};

// Reads --rate and --core into `run`. Empty, or the usage problem.
std::string RunSettingsOptions(const ParsedCommand& args, RunSettings* run);

// The core that `name` picks ("mame" 0, "orvane" 1, any case); -1 for another name.
int32_t CoreNumber(const std::string& name);

// Starts `session` with `run`'s choices over the stored settings. Answers 0, or the exit
// status after the problem was printed (1 when the component cannot be loaded, 2 for a
// rate the page does not offer).
int StartRunSession(Session* session, const GlobalOptions& options, const char* command,
                    const RunSettings& run);

// Reads --subsong N, from 1, into `number` as the location number N (0 when absent: the
// file's first song, as the player adds a file it does not split). Empty, or the usage problem.
std::string SubsongOption(const ParsedCommand& args, int32_t* number);

// What info does before it opens its song (play opens each of its queue's as PlayQueue
// does): the track is offered to the one decoder instance that will open it (else the
// problem is printed: 1), and its number names one of the file's entries (else a usage error
// of `command`: 2). Answers 0 when both hold.
int OfferSingleTrack(const char* command, const Session& session, const TrackPath& path,
                     OpenedTrack* track);

// Opens the offered track with `flags`; answers 0, or 1 after printing why not.
int OpenSingleTrack(const TrackPath& path, OpenFlags flags, OpenedTrack* track);

// Whether the sound device opens: the device writer is opened and closed again, playing nothing.
bool SoundDeviceOpens();

// The end of a command that a stop signal stopped: `message` printed (unless the reader of
// the output went away, which nobody asked for), and the signal's exit status.
int StoppedStatus(const std::string& message);
