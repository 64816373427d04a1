// Track information from AdPlug's answers about a loaded song.
#include "decoder/track_info.h"

#include <adplug/player.h>

#include <cstring>
#include <string>

#include "host/utf8api.h"
#include "platform/codepage.h"
#include "platform/crt_format.h"

namespace {

constexpr int kTimerDigits = 10;  // significant digits of "adlib_timer"
constexpr double kMillisecondsPerSecond = 1000.0;
constexpr int kOutputChannels = 2;
constexpr int kOutputBitsPerSample = 16;

// AdPlug's texts are ANSI, and end at their first zero byte: several players hand out
// fixed-size fields, which are empty when their first byte is 0. An empty one gives no field.
void AddAnsiTextIfAny(TrackInfo* info, const char* name, const std::string& text) {
  if (!text.empty() && text[0] != '\0') AddMetaFromAnsi(info, name, text.c_str());
}

}  // namespace

void ReplaceMeta(TrackInfo* info, const char* name, const char* value) {
  for (uint32_t index = info->MetaCount(); index > 0; --index) {
    const char* existing = info->MetaName(index - 1);
    if (existing && stricmp_utf8(existing, name) == 0) info->RemoveMeta(index - 1);
  }
  info->AddMeta(name, value);
}

void AddMetaFromAnsi(TrackInfo* info, const char* name, const char* value) {
  info->AddMeta(AnsiToUtf8(name).c_str(), AnsiToUtf8(value).c_str());
}

void SetInfoInteger(TrackInfo* info, const char* name, int64_t value) {
  char digits[24];  // the longest 64-bit decimal with its sign and terminator is 21 bytes
  info->SetInfo(name, crt::i64toa(value, digits, 10));
}

TimerText AdlibTimerText(float refresh) {
  TimerText timer;
  crt::gcvt(static_cast<double>(refresh), kTimerDigits, timer.text);
  std::strcat(timer.text, "Hz");
  return timer;
}

bool FillTrackInfo(CPlayer& player, int32_t sample_rate, TrackInfo* info) {
  TrackLocation* location = info->Location();
  const int32_t number = location ? location->SubsongNumber() : 0;
  int subsong = 0;
  if (number > 0) {
    char digits[24];
    ReplaceMeta(info, "tracknumber", crt::i64toa(number, digits, 10));
    subsong = number - 1;
  }

  const uint32_t milliseconds = static_cast<uint32_t>(player.songlength(subsong));
  info->SetLength(milliseconds / kMillisecondsPerSecond);

  SetInfoInteger(info, "samplerate", sample_rate);
  SetInfoInteger(info, "channels", kOutputChannels);
  SetInfoInteger(info, "bitspersample", kOutputBitsPerSample);
  info->SetInfo("codec", player.gettype().c_str());

  AddAnsiTextIfAny(info, "title", player.gettitle());
  AddAnsiTextIfAny(info, "artist", player.getauthor());
  AddAnsiTextIfAny(info, "description", player.getdesc());

  // One line per instrument, CR LF after each, an empty name included.
  const unsigned int instruments = player.getinstruments();
  if (instruments > 0) {
    std::string list;
    for (unsigned int index = 0; index < instruments; ++index) {
      list += AnsiToUtf8(player.getinstrument(index).c_str());
      list += "\r\n";
    }
    info->AddMeta("instrument", list.c_str());
  }

  const uint32_t speed = player.getspeed();
  if (speed != 0) SetInfoInteger(info, "adlib_speed", speed);

  info->SetInfo("adlib_timer", AdlibTimerText(player.getrefresh()).text);
  return true;
}
