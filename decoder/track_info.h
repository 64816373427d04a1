// Describing a loaded song in the host's track-information record: length, tags, instrument
// names, output format and AdPlug's own facts about the song.
#pragma once

#include <cstdint>

#include "host/services.h"

class CPlayer;

// Removes every meta field named `name` (ignoring case, as stricmp_utf8 compares), from the
// last to the first, then adds `name` = `value`.
void ReplaceMeta(TrackInfo* info, const char* name, const char* value);

// Adds a meta field whose name and value are ANSI texts, converted to UTF-8 first.
void AddMetaFromAnsi(TrackInfo* info, const char* name, const char* value);

// Sets a technical field to `value` in decimal.
void SetInfoInteger(TrackInfo* info, const char* name, int64_t value);

// The "adlib_timer" text: `refresh` (widened to double) with 10 significant digits in the
// C runtime's _gcvt form, then "Hz": 70 gives "70.Hz", 0.5 "0.5Hz", 0.05 "5.e-002Hz".
struct TimerText {
  char text[48];
};
TimerText AdlibTimerText(float refresh);

// Writes the song that `player` holds into `info`, in this order: "tracknumber" (replacing,
// when the location's number is above 0), the length of the subsong that number selects,
// "samplerate" (`sample_rate`), "channels", "bitspersample", "codec", "title", "artist",
// "description", "instrument", "adlib_speed", "adlib_timer". Leaves the player rewound to
// the start of that subsong (CPlayer::songlength does that). Always true.
bool FillTrackInfo(CPlayer& player, int32_t sample_rate, TrackInfo* info);
