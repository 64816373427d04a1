// The order in which the songs of a queue play: as given or shuffled, once or round and
// round (--loop), moving on and back as the keys ask. Songs that cannot be played are
// passed over from the moment they are known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

class SongOrder {
 public:
  // `count` songs. Shuffled, each round has an order of its own, and a round never begins
  // with the song the round before ended on (when there are two songs or more).
  SongOrder(size_t count, bool shuffle, bool loop, uint32_t seed);

  // The song playing now, as its index in the queue.
  size_t Current() const { return sequence_[at_]; }
  // Its place in its round, from 1: "[2/5]".
  size_t Place() const { return at_ % count_ + 1; }
  size_t Count() const { return count_; }

  // Moves to the next song that can be played; false (staying) when there is none: the
  // queue is done.
  bool Next();
  // Whether Next would find one, as far as is known now.
  bool HasNext() const;
  // Moves back to the song played before; false (staying) at the first.
  bool Previous();
  // The current song cannot be played: it is passed over from now on.
  void PassOver() { unplayable_[Current()] = true; }

 private:
  void AddRound();

  size_t count_;
  bool shuffle_;
  bool loop_;
  std::mt19937 random_;
  std::vector<size_t> sequence_;  // every round so far, one after the other
  size_t at_ = 0;
  std::vector<bool> unplayable_;
};
