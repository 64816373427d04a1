// Writes the built-in demo song "Opalsong demo" as a DOSBox Raw OPL v2 file (.dro) and a C++
// source that embeds the same bytes for the host.
//
//   make_demo_song SONG_FILE CPP_FILE
//
// The song is a register log, so the only player logic it needs is AdPlug's plain log replay;
// this program is the sequencer. Everything below is integer arithmetic over constant tables,
// so every run writes the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---- Song text, stored in the tag block that AdPlug's DRO v2 loader reads after the log.

constexpr char kTitle[] = "Opalsong demo";             // at most 39 characters
constexpr char kAuthor[] = "the Opalsong developers";  // at most 39 characters
constexpr char kDescription[] = "Built-in demo song of the opalsong host.";

// ---- Time. The log counts milliseconds.

constexpr int kEighthMs = 300;     // 100 beats per minute, two eighths per beat
constexpr int kEighthsPerBar = 8;  // 4/4
constexpr int kBarMs = kEighthMs * kEighthsPerBar;
constexpr int kRingOutMs = 1200;  // after the last bar, so that the final chord dies away
constexpr int kDrumGateMs = 40;   // a drum key is held this long; drums decay on their own

// ---- Pitch.

enum Pitch { C, Cs, D, Ds, E, F, Fs, G, Gs, A, As, B, Rest };

// F-number of each pitch class of octave 4 at block 4: round(f * 2^16 / 49716), where f is the
// equal-tempered frequency (A4 = 440 Hz) and 49716 Hz the chip's sample rate. Octave n then
// plays at block n with the same F-numbers.
constexpr int kFnumOctave4[12] = {345, 365, 387, 410, 435, 460, 488, 517, 547, 580, 615, 651};

struct Tone {
  Pitch pitch;
  int octave;  // 0 to 7; octave 4 holds middle C
};

struct Note {
  Pitch pitch;
  int octave;   // 0 to 7; octave 4 holds middle C
  int eighths;  // duration
};

// clang-format off
// ---- The composition: C major, 100 bpm, two bars of intro and a sixteen-bar tune over
// C G Am F | C G F G | Am F C G | Am F G C. One bar per line.

constexpr Note kMelody[] = {
    {Rest, 0, 16},                                              // intro
    {E, 5, 2}, {D, 5, 1}, {C, 5, 1}, {G, 4, 4},                 // C
    {D, 5, 2}, {B, 4, 1}, {G, 4, 1}, {D, 5, 4},                 // G
    {C, 5, 2}, {E, 5, 2}, {A, 5, 3}, {G, 5, 1},                 // Am
    {F, 5, 2}, {E, 5, 1}, {D, 5, 1}, {C, 5, 4},                 // F
    {E, 5, 2}, {G, 5, 1}, {E, 5, 1}, {C, 5, 2}, {E, 5, 2},      // C
    {D, 5, 3}, {C, 5, 1}, {B, 4, 2}, {G, 4, 2},                 // G
    {A, 4, 2}, {C, 5, 2}, {F, 5, 2}, {E, 5, 1}, {D, 5, 1},      // F
    {D, 5, 6}, {Rest, 0, 2},                                    // G
    {A, 5, 2}, {G, 5, 1}, {E, 5, 1}, {C, 5, 2}, {E, 5, 2},      // Am
    {F, 5, 3}, {E, 5, 1}, {D, 5, 2}, {C, 5, 2},                 // F
    {E, 5, 2}, {G, 5, 2}, {C, 6, 3}, {B, 5, 1},                 // C
    {B, 5, 2}, {A, 5, 1}, {G, 5, 1}, {D, 5, 4},                 // G
    {C, 5, 1}, {D, 5, 1}, {E, 5, 2}, {A, 5, 2}, {G, 5, 2},      // Am
    {F, 5, 2}, {A, 5, 2}, {C, 6, 2}, {A, 5, 2},                 // F
    {G, 5, 2}, {F, 5, 1}, {E, 5, 1}, {D, 5, 2}, {B, 4, 2},      // G
    {C, 5, 8},                                                  // C
};

constexpr Note kBass[] = {
    {C, 2, 2}, {C, 2, 1}, {G, 2, 1}, {C, 3, 2}, {G, 2, 2},      // C (intro)
    {G, 2, 2}, {G, 2, 1}, {D, 3, 1}, {G, 3, 2}, {B, 2, 2},      // G
    {C, 2, 2}, {C, 2, 1}, {G, 2, 1}, {C, 3, 2}, {G, 2, 2},      // C
    {G, 2, 2}, {G, 2, 1}, {D, 3, 1}, {G, 3, 2}, {D, 3, 2},      // G
    {A, 2, 2}, {A, 2, 1}, {E, 3, 1}, {A, 3, 2}, {E, 3, 2},      // Am
    {F, 2, 2}, {F, 2, 1}, {C, 3, 1}, {F, 3, 2}, {C, 3, 2},      // F
    {C, 2, 2}, {C, 2, 1}, {G, 2, 1}, {C, 3, 2}, {G, 2, 2},      // C
    {G, 2, 2}, {G, 2, 1}, {D, 3, 1}, {G, 3, 2}, {D, 3, 2},      // G
    {F, 2, 2}, {F, 2, 1}, {C, 3, 1}, {F, 3, 2}, {C, 3, 2},      // F
    {G, 2, 2}, {G, 2, 1}, {D, 3, 1}, {G, 3, 2}, {F, 3, 1}, {D, 3, 1},  // G
    {A, 2, 2}, {A, 2, 1}, {E, 3, 1}, {A, 3, 2}, {E, 3, 2},      // Am
    {F, 2, 2}, {F, 2, 1}, {C, 3, 1}, {F, 3, 2}, {C, 3, 2},      // F
    {C, 2, 2}, {C, 2, 1}, {G, 2, 1}, {C, 3, 2}, {G, 2, 2},      // C
    {G, 2, 2}, {G, 2, 1}, {D, 3, 1}, {G, 3, 2}, {D, 3, 2},      // G
    {A, 2, 2}, {A, 2, 1}, {E, 3, 1}, {A, 3, 2}, {E, 3, 2},      // Am
    {F, 2, 2}, {F, 2, 1}, {C, 3, 1}, {F, 3, 2}, {C, 3, 2},      // F
    {G, 2, 2}, {G, 2, 1}, {D, 3, 1}, {G, 3, 2}, {B, 2, 2},      // G
    {C, 2, 8},                                                  // C
};

// Close voicings around middle C, so that each chord tone moves by a step at most.
constexpr Tone kChordC[] = {{G, 3}, {C, 4}, {E, 4}};
constexpr Tone kChordG[] = {{G, 3}, {B, 3}, {D, 4}};
constexpr Tone kChordAm[] = {{A, 3}, {C, 4}, {E, 4}};
constexpr Tone kChordF[] = {{A, 3}, {C, 4}, {F, 4}};

constexpr const Tone* kChords[] = {
    kChordC, kChordG,                     // intro
    kChordC, kChordG, kChordAm, kChordF,  // tune
    kChordC, kChordG, kChordF, kChordG,   //
    kChordAm, kChordF, kChordC, kChordG,  //
    kChordAm, kChordF, kChordG, kChordC,  //
};
constexpr int kBarCount = sizeof(kChords) / sizeof(kChords[0]);

// One bar of drums, one character per eighth: 'x' strikes.
struct DrumBar {
  const char* kick;
  const char* snare;
  const char* hihat;
  const char* cymbal;
};
constexpr DrumBar kCountIn = {"x...x...", "........", "x.x.x.x.", "........"};
constexpr DrumBar kGroove = {"x...x...", "..x...x.", "xxxxxxxx", "........"};
constexpr DrumBar kLift = {"x...x...", "..x...x.", ".xxxxxxx", "x......."};  // phrase start
constexpr DrumBar kFill = {"x...x.x.", "..x..xxx", "xxxxx...", "........"};
constexpr DrumBar kEnding = {"........", "........", "........", "x......."};

constexpr const DrumBar* kDrumBars[kBarCount] = {
    &kCountIn, &kFill,                     // intro
    &kLift, &kGroove, &kGroove, &kGroove,  // tune
    &kGroove, &kGroove, &kGroove, &kFill,  //
    &kLift, &kGroove, &kGroove, &kGroove,  //
    &kGroove, &kGroove, &kFill, &kEnding,  //
};

// clang-format on

// ---- Instruments.

struct OperatorSetup {
  int multiple;    // frequency multiple: 0 is x0.5, 1 to 10 as is, 11 to 15 as the chip maps
  int key_scale;   // level fall towards high notes: 0 none, 2 1.5, 1 3, 3 6 dB per octave
  int level;       // attenuation in 0.75 dB steps, 0 (loudest) to 63
  int attack;      // attack rate, 0 (never) to 15 (instant)
  int decay;       // decay rate towards the sustain level, 0 to 15
  int sustain;     // sustain level in 3 dB steps below the peak, 0 to 15
  int release;     // release rate after key-off, 0 to 15
  int waveform;    // 0 sine, 1 half sine, 2 absolute sine, 3 pulsed sine
  bool sustained;  // holds the sustain level while the key is down, else keeps fading
  bool vibrato;    // 6.4 Hz pitch wobble
  bool tremolo;    // 3.7 Hz level wobble
};

struct InstrumentSetup {
  OperatorSetup modulator;
  OperatorSetup carrier;
  int feedback;   // modulator self-modulation, 0 (none) to 7
  bool additive;  // both operators sound (else the modulator only colours the carrier)
};

// clang-format off
//                                mult ksl lvl  ar dr sl rr wave  sustained vibrato tremolo
// A round, slightly reedy lead whose brightness settles after the attack.
constexpr InstrumentSetup kLead = {
    /* modulator */ {1,   1,  23, 15, 4, 3, 6,  0,    true,     false,  false},
    /* carrier   */ {1,   0,   3, 13, 2, 3, 6,  0,    true,     true,   false},
    /* feedback, additive */ 4, false};
// A plucked bass: bright at the start, then mostly fundamental.
constexpr InstrumentSetup kBassSound = {
    /* modulator */ {1,   0,  22, 15, 5, 6, 8,  0,    true,     false,  false},
    /* carrier   */ {1,   0,   5, 15, 2, 2, 8,  0,    true,     false,  false},
    /* feedback, additive */ 3, false};
// A soft organ pad for the chord voices, with a slow swell and a gentle shimmer.
constexpr InstrumentSetup kPad = {
    /* modulator */ {2,   0,  38,  6, 2, 2, 5,  0,    true,     false,  false},
    /* carrier   */ {1,   0,  16,  5, 1, 1, 5,  0,    true,     true,   true},
    /* feedback, additive */ 0, false};

// Rhythm mode: channel 6 is the bass drum (both operators), channel 7 the hi-hat (modulator)
// and the snare (carrier), channel 8 the tom (modulator, unused) and the cymbal (carrier).
constexpr InstrumentSetup kKickSound = {
    /* modulator */ {1,   0,  14, 15, 8, 15, 8, 0,    false,    false,  false},
    /* carrier   */ {1,   0,   8, 15, 6, 15, 6, 0,    false,    false,  false},
    /* feedback, additive */ 2, false};
constexpr InstrumentSetup kHihatSnareSound = {
    /* hi-hat    */ {1,   0,   4, 15, 9, 15, 9, 0,    false,    false,  false},
    /* snare     */ {1,   0,  10, 15, 7, 15, 7, 0,    false,    false,  false},
    /* feedback, additive */ 0, false};
constexpr InstrumentSetup kTomCymbalSound = {
    /* tom       */ {1,   0,  63, 15, 8, 15, 8, 0,    false,    false,  false},
    /* cymbal    */ {1,   0,   6, 15, 4, 15, 4, 0,    false,    false,  false},
    /* feedback, additive */ 0, false};
// clang-format on

// Pitches of the rhythm channels: the bass drum's, and the tones that colour the noise
// of the snare, hi-hat and cymbal.
constexpr Tone kKickPitch = {A, 1};
constexpr Tone kHihatSnarePitch = {G, 3};
constexpr Tone kTomCymbalPitch = {D, 4};

// ---- Channels and registers.

constexpr int kLeadChannel = 0;
constexpr int kBassChannel = 1;
constexpr int kChordChannels[3] = {2, 3, 4};
constexpr int kKickChannel = 6;
constexpr int kHihatSnareChannel = 7;
constexpr int kTomCymbalChannel = 8;

// Key gaps: a voice releases its key this long before the note's end, so that each note
// is heard as struck again.
constexpr int kLeadGapMs = 40;
constexpr int kBassGapMs = 30;
constexpr int kPadGapMs = 15;

// Register offsets of the two operators of each channel.
constexpr int kOperatorOffset[9][2] = {
    {0x00, 0x03}, {0x01, 0x04}, {0x02, 0x05}, {0x08, 0x0B}, {0x09, 0x0C},
    {0x0A, 0x0D}, {0x10, 0x13}, {0x11, 0x14}, {0x12, 0x15},
};

constexpr int kRhythmOn = 0x20;  // 0xBD: rhythm mode, shallow tremolo and vibrato
constexpr int kKickBit = 0x10;
constexpr int kSnareBit = 0x08;
constexpr int kCymbalBit = 0x02;
constexpr int kHihatBit = 0x01;

struct RegisterWrite {
  int time_ms;
  uint8_t reg;
  uint8_t value;
};

class Score {
 public:
  void Write(int time_ms, int reg, int value) {
    writes_.push_back({time_ms, static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
  }

  // The writes in time order; writes of one instant keep the order in which they were made.
  std::vector<RegisterWrite> Sorted() const {
    std::vector<RegisterWrite> sorted = writes_;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const RegisterWrite& a, const RegisterWrite& b) { return a.time_ms < b.time_ms; });
    return sorted;
  }

 private:
  std::vector<RegisterWrite> writes_;
};

int OperatorByte20(const OperatorSetup& op) {
  return (op.tremolo ? 0x80 : 0) | (op.vibrato ? 0x40 : 0) | (op.sustained ? 0x20 : 0) |
         op.multiple;
}

void SetOperator(Score& score, int offset, const OperatorSetup& op) {
  score.Write(0, 0x20 + offset, OperatorByte20(op));
  score.Write(0, 0x40 + offset, op.key_scale << 6 | op.level);
  score.Write(0, 0x60 + offset, op.attack << 4 | op.decay);
  score.Write(0, 0x80 + offset, op.sustain << 4 | op.release);
  score.Write(0, 0xE0 + offset, op.waveform);
}

void SetInstrument(Score& score, int channel, const InstrumentSetup& instrument) {
  SetOperator(score, kOperatorOffset[channel][0], instrument.modulator);
  SetOperator(score, kOperatorOffset[channel][1], instrument.carrier);
  score.Write(0, 0xC0 + channel, instrument.feedback << 1 | (instrument.additive ? 1 : 0));
}

// Sets a channel's pitch; `key` adds the key-on bit.
void SetPitch(Score& score, int time_ms, int channel, Tone tone, bool key) {
  int fnum = kFnumOctave4[tone.pitch];
  score.Write(time_ms, 0xA0 + channel, fnum & 0xFF);
  score.Write(time_ms, 0xB0 + channel, (key ? 0x20 : 0) | tone.octave << 2 | fnum >> 8);
}

// Plays a note from `start_ms` for `length_ms`, releasing the key `gap_ms` early.
void PlayNote(Score& score, int channel, Tone tone, int start_ms, int length_ms, int gap_ms) {
  if (tone.pitch == Rest) return;
  SetPitch(score, start_ms, channel, tone, true);
  SetPitch(score, start_ms + length_ms - gap_ms, channel, tone, false);
}

// Plays a voice from time 0 and answers where it ends.
template <size_t N>
int PlayVoice(Score& score, int channel, const Note (&notes)[N], int gap_ms) {
  int time_ms = 0;
  for (const Note& note : notes) {
    int length_ms = note.eighths * kEighthMs;
    PlayNote(score, channel, {note.pitch, note.octave}, time_ms, length_ms, gap_ms);
    time_ms += length_ms;
  }
  return time_ms;
}

void PlayChords(Score& score) {
  for (int bar = 0; bar < kBarCount; ++bar) {
    for (int voice = 0; voice < 3; ++voice) {
      PlayNote(score, kChordChannels[voice], kChords[bar][voice], bar * kBarMs, kBarMs, kPadGapMs);
    }
  }
}

void PlayDrums(Score& score) {
  for (int bar = 0; bar < kBarCount; ++bar) {
    const DrumBar& drums = *kDrumBars[bar];
    for (int step = 0; step < kEighthsPerBar; ++step) {
      int keys =
          (drums.kick[step] == 'x' ? kKickBit : 0) | (drums.snare[step] == 'x' ? kSnareBit : 0) |
          (drums.hihat[step] == 'x' ? kHihatBit : 0) | (drums.cymbal[step] == 'x' ? kCymbalBit : 0);
      if (keys == 0) continue;
      int time_ms = bar * kBarMs + step * kEighthMs;
      score.Write(time_ms, 0xBD, kRhythmOn | keys);
      score.Write(time_ms + kDrumGateMs, 0xBD, kRhythmOn);
    }
  }
}

// Composes the whole song and answers its length.
int Compose(Score& score) {
  score.Write(0, 0x01, 0x20);  // allow waveforms other than the sine
  score.Write(0, 0x08, 0x00);  // no speech synthesis mode, plain note select
  score.Write(0, 0xBD, kRhythmOn);
  SetInstrument(score, kLeadChannel, kLead);
  SetInstrument(score, kBassChannel, kBassSound);
  for (int channel : kChordChannels) SetInstrument(score, channel, kPad);
  SetInstrument(score, kKickChannel, kKickSound);
  SetInstrument(score, kHihatSnareChannel, kHihatSnareSound);
  SetInstrument(score, kTomCymbalChannel, kTomCymbalSound);
  SetPitch(score, 0, kKickChannel, kKickPitch, false);
  SetPitch(score, 0, kHihatSnareChannel, kHihatSnarePitch, false);
  SetPitch(score, 0, kTomCymbalChannel, kTomCymbalPitch, false);

  int melody_ms = PlayVoice(score, kLeadChannel, kMelody, kLeadGapMs);
  int bass_ms = PlayVoice(score, kBassChannel, kBass, kBassGapMs);
  PlayChords(score);
  PlayDrums(score);
  int music_ms = kBarCount * kBarMs;
  if (melody_ms != music_ms || bass_ms != music_ms) {
    std::fprintf(stderr, "make_demo_song: voices differ in length (%d, %d, %d ms)\n", melody_ms,
                 bass_ms, music_ms);
    return -1;
  }
  return music_ms + kRingOutMs;
}

// ---- DOSBox Raw OPL v2 output.

void PutU16(std::vector<uint8_t>& out, unsigned value) {
  out.push_back(value & 0xFF);
  out.push_back(value >> 8 & 0xFF);
}

void PutU32(std::vector<uint8_t>& out, unsigned long value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16 & 0xFFFF);
}

void PutText(std::vector<uint8_t>& out, const char* text) {
  out.insert(out.end(), text, text + std::char_traits<char>::length(text));
  out.push_back(0);
}

// The file: header, code map (code -> register), (code, value) pairs in which two codes
// stand for delays of 1 to 256 ms and of 256 ms multiples, then the tag block.
std::vector<uint8_t> EncodeDro(const std::vector<RegisterWrite>& writes, int length_ms) {
  std::vector<uint8_t> code_map;
  for (const RegisterWrite& w : writes) code_map.push_back(w.reg);
  std::sort(code_map.begin(), code_map.end());
  code_map.erase(std::unique(code_map.begin(), code_map.end()), code_map.end());
  if (code_map.size() > 126) return {};  // codes 128 and up select a second chip
  const uint8_t short_delay = static_cast<uint8_t>(code_map.size());
  const uint8_t long_delay = static_cast<uint8_t>(code_map.size() + 1);

  std::vector<uint8_t> pairs;
  auto put_delay = [&](int ms) {
    while (ms > 256) {
      int blocks = std::min(ms / 256, 256);
      pairs.push_back(long_delay);
      pairs.push_back(static_cast<uint8_t>(blocks - 1));
      ms -= blocks * 256;
    }
    if (ms > 0) {
      pairs.push_back(short_delay);
      pairs.push_back(static_cast<uint8_t>(ms - 1));
    }
  };
  int now_ms = 0;
  for (const RegisterWrite& w : writes) {
    put_delay(w.time_ms - now_ms);
    now_ms = w.time_ms;
    auto code = std::lower_bound(code_map.begin(), code_map.end(), w.reg) - code_map.begin();
    pairs.push_back(static_cast<uint8_t>(code));
    pairs.push_back(w.value);
  }
  put_delay(length_ms - now_ms);

  std::vector<uint8_t> out;
  const char magic[] = "DBRAWOPL";
  out.insert(out.end(), magic, magic + 8);
  PutU16(out, 2);  // version 2.0
  PutU16(out, 0);
  PutU32(out, pairs.size() / 2);
  PutU32(out, length_ms);
  out.push_back(0);  // hardware: one OPL2
  out.push_back(0);  // format: interleaved pairs
  out.push_back(0);  // compression: none
  out.push_back(short_delay);
  out.push_back(long_delay);
  out.push_back(static_cast<uint8_t>(code_map.size()));
  out.insert(out.end(), code_map.begin(), code_map.end());
  out.insert(out.end(), pairs.begin(), pairs.end());
  out.insert(out.end(), {0xFF, 0xFF, 0x1A});
  PutText(out, kTitle);
  out.push_back(0x1B);
  PutText(out, kAuthor);
  out.push_back(0x1C);
  PutText(out, kDescription);
  return out;
}

std::string CppSource(const std::vector<uint8_t>& song, const std::string& name) {
  std::string text =
      "// Generated by hostapp/demo/generator/make_demo_song.cpp; do not edit.\n"
      "#include \"hostapp/demo/demo_song.h\"\n\n"
      "namespace {\n\n"
      "constexpr unsigned char kSongBytes[] = {";
  char hex[8];
  for (size_t i = 0; i < song.size(); ++i) {
    text += i % 16 == 0 ? "\n   " : "";
    std::snprintf(hex, sizeof hex, " 0x%02x,", song[i]);
    text += hex;
  }
  text +=
      "\n};\n\n"
      "}  // namespace\n\n"
      "DemoSongData DemoSong() { return {\"" +
      name + "\", kSongBytes, sizeof kSongBytes}; }\n";
  return text;
}

bool WriteFile(const std::string& path, const void* bytes, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_demo_song SONG_FILE CPP_FILE\n");
    return 2;
  }
  const std::string song_path = argv[1];
  const std::string cpp_path = argv[2];
  const std::string name = song_path.substr(song_path.find_last_of('/') + 1);

  Score score;
  int length_ms = Compose(score);
  if (length_ms < 0) return 1;
  std::vector<uint8_t> song = EncodeDro(score.Sorted(), length_ms);
  if (song.empty()) {
    std::fprintf(stderr, "make_demo_song: too many registers for one code map\n");
    return 1;
  }
  std::string cpp = CppSource(song, name);
  if (!WriteFile(song_path, song.data(), song.size()) ||
      !WriteFile(cpp_path, cpp.data(), cpp.size())) {
    std::fprintf(stderr, "make_demo_song: cannot write %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
