// Stand-ins for AdPlug's emulator and player that drive the block loop exactly: a recording
// OPL that stamps every frame it renders, and a player whose ticks, refresh rates, end of
// song and texts follow a script.
//
//   RecordingOpl opl;
//   ScriptedPlayer player(&opl);
//   player.refresh = 70;
//   BlockState state;
//   StartTickSchedule(state, 48000, player.refresh);
//   RenderBlock(opl, player, state, block);
//   // player.tick_frames holds the output frame of every tick
#pragma once

#include <adplug/opl.h>
#include <adplug/player.h>

#include <cstdint>
#include <string>
#include <vector>

// Renders frame number f (counted over the OPL's life) as left = f & 0xFFFF and
// right = ~f & 0xFFFF, so a test can tell which frames a buffer holds.
class RecordingOpl : public Copl {
 public:
  void write(int reg, int val) override;
  void init() override { ++inits; }
  void update(short* buf, int samples) override;

  // Frames rendered so far: the output position of the next frame.
  uint64_t frames_rendered = 0;
  // The frame count of every update call, in order.
  std::vector<int> update_calls;
  uint64_t register_writes = 0;
  int inits = 0;
};

// Whether `samples` (stereo frames) hold the frames `first`, `first` + 1, ... as
// RecordingOpl renders them.
bool HoldsFrames(const short* samples, uint64_t first, uint32_t frames);

class ScriptedPlayer : public CPlayer {
 public:
  // `clock` stamps each tick with the frames it has rendered by then.
  explicit ScriptedPlayer(RecordingOpl* clock);

  bool load(const std::string&, const CFileProvider&) override { return false; }
  // Records the tick. Answers update_script[i] for the i-th tick since the last rewind while
  // the script lasts; after it, false from the `end_after`-th tick on (true before).
  bool update() override;
  void rewind(int subsong) override;
  // refresh_script[i] after i ticks since the last rewind (its last value holding on),
  // or `refresh` when the script is empty.
  float getrefresh() override;

  std::string gettype() override { return type; }
  std::string gettitle() override { return title; }
  std::string getauthor() override { return author; }
  std::string getdesc() override { return desc; }
  unsigned int getspeed() override { return speed; }
  unsigned int getsubsongs() override { return subsongs; }
  unsigned int getinstruments() override { return static_cast<unsigned int>(instruments.size()); }
  std::string getinstrument(unsigned int n) override {
    return n < instruments.size() ? instruments[n] : std::string();
  }

  // The script.
  float refresh = 70.0f;
  std::vector<float> refresh_script;
  std::vector<bool> update_script;
  uint64_t end_after = UINT64_MAX;
  std::string type = "Scripted";
  std::string title, author, desc;
  unsigned int speed = 0;
  unsigned int subsongs = 1;
  std::vector<std::string> instruments;

  // What happened.
  std::vector<uint64_t> tick_frames;  // the clock's frame position at every tick
  uint64_t ticks_since_rewind = 0;
  std::vector<int> rewinds;  // the subsong of every rewind, in order

 private:
  RecordingOpl* clock_;
};
