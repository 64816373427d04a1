// The EdLib version 4 layout, as AdPlug's d00 loader reads it: a 119-byte header, then per
// subsong 9 track pointers and 9 volumes (32 bytes), the tracks (speed word and order
// list), the pattern pointers, the patterns, one instrument, the description text and the
// special-effects table.
#include "support/d00_fixture.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 119;
constexpr size_t kSubsongEntrySize = 32;  // 9 track pointers, 9 volumes, 5 spare bytes
constexpr size_t kTrackSize = 6;          // speed, pattern number, end of order list
constexpr size_t kPatternSize = 4;        // one note event, end of pattern
constexpr size_t kInstrumentSize = 16;
constexpr uint16_t kTrackSpeed = 0x80;  // one row per tick
constexpr uint8_t kNote = 0x30;
constexpr uint16_t kEndOfOrders = 0xFFFE;
constexpr uint16_t kEndOfPattern = 0xFFFF;

void PutWord(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

void PutText(std::string& bytes, size_t offset, const std::string& text) {
  // 32 bytes, blank-padded as the format's editors write them; AdPlug trims the blanks.
  std::memset(&bytes[offset], ' ', 32);
  std::memcpy(&bytes[offset], text.data(), std::min<size_t>(text.size(), 31));
}

}  // namespace

std::string BuildD00(const D00Song& song) {
  const size_t subsongs = song.subsong_rows.size();
  const size_t table = kHeaderSize;
  const size_t tracks = table + subsongs * kSubsongEntrySize;
  const size_t pattern_pointers = tracks + subsongs * kTrackSize;
  const size_t patterns = pattern_pointers + subsongs * 2;
  const size_t instrument = patterns + subsongs * kPatternSize;
  const size_t info = instrument + kInstrumentSize;
  const size_t effects = info + 2;
  const size_t size = effects + 8;

  std::string bytes(size, '\0');
  std::memcpy(&bytes[0], "JCH\x26\x02\x66", 6);
  bytes[6] = 0;                                // type
  bytes[7] = 4;                                // version
  bytes[8] = static_cast<char>(song.refresh);  // timer rate, Hz
  bytes[9] = static_cast<char>(subsongs);      // subsongs
  bytes[10] = 0;                               // sound card
  PutText(bytes, 11, song.title);
  PutText(bytes, 43, song.author);
  PutText(bytes, 75, "");
  PutWord(bytes, 107, static_cast<uint16_t>(table));
  PutWord(bytes, 109, static_cast<uint16_t>(pattern_pointers));
  PutWord(bytes, 111, static_cast<uint16_t>(instrument));
  PutWord(bytes, 113, static_cast<uint16_t>(info));
  PutWord(bytes, 115, static_cast<uint16_t>(effects));
  PutWord(bytes, 117, 0xFFFF);  // end mark

  for (size_t s = 0; s < subsongs; ++s) {
    const size_t entry = table + s * kSubsongEntrySize;
    const size_t track = tracks + s * kTrackSize;
    PutWord(bytes, entry, static_cast<uint16_t>(track));  // channel 0 only
    bytes[entry + 18] = 0x3F;                             // its volume
    PutWord(bytes, track, kTrackSpeed);
    PutWord(bytes, track + 2, static_cast<uint16_t>(s));  // pattern s
    PutWord(bytes, track + 4, kEndOfOrders);
    const size_t pattern = patterns + s * kPatternSize;
    PutWord(bytes, pattern_pointers + 2 * s, static_cast<uint16_t>(pattern));
    const uint8_t rows = std::min<uint8_t>(song.subsong_rows[s], 31);
    PutWord(bytes, pattern, static_cast<uint16_t>(rows << 8 | kNote));
    PutWord(bytes, pattern + 2, kEndOfPattern);
  }
  // A plain sine instrument that sounds: attack and sustain on both operators.
  const uint8_t sound[kInstrumentSize] = {0x21, 0x21, 0xF0, 0xF0, 0x00, 0x00, 0x00, 0x10,
                                          0x00, 0x00, 0x00, 0,    0,    0,    0,    0};
  std::memcpy(&bytes[instrument], sound, sizeof sound);
  PutWord(bytes, effects, 0xFFFF);
  return bytes;
}

uint32_t D00SubsongMilliseconds(uint8_t rows, uint8_t refresh) {
  // Summed in single precision tick by tick, as CPlayer::songlength sums.
  float milliseconds = 0.0f;
  for (unsigned tick = 0; tick < std::min<uint8_t>(rows, 31) + 2u; ++tick) {
    milliseconds += 1000.0f / refresh;
  }
  return static_cast<uint32_t>(milliseconds);
}
