// Steps that several commands share.
#pragma once

#include <cstdint>
#include <string>

#include "hostapp/command_line.h"
#include "hostapp/session.h"
#include "hostapp/track_path.h"

// Starts `session`; on failure prints why and answers false.
bool StartSession(Session* session, const GlobalOptions& options);

// Reads --subsong into `number` (0 when absent). Empty, or the usage problem.
std::string SubsongOption(const ParsedCommand& args, int32_t* number);

// What play and info check before they open one song: the track can be offered to the
// decoder (else the problem is printed: 1) and `number` names one of its entries (else a
// usage error of `command`: 2). Answers 0 when both hold.
int CheckSingleTrack(const char* command, const Session& session, const TrackPath& path,
                     int32_t number);
