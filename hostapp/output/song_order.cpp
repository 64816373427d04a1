/*
 * Keeps the play order as a growing list of rounds, each holding every song index once, so that
 * Next can append a round when looping and Previous can walk back across rounds.
 */
#include "hostapp/output/song_order.h"

#include <algorithm>
#include <numeric>

SongOrder::SongOrder(size_t count, bool shuffle, bool loop, uint32_t seed)
    : count_(std::max<size_t>(count, 1)),
      shuffle_(shuffle),
      loop_(loop),
      random_(seed),
      unplayable_(count_, false) {
  AddRound();
}

void SongOrder::AddRound() {
  std::vector<size_t> round(count_);
  std::iota(round.begin(), round.end(), 0);
  if (shuffle_) {
    std::shuffle(round.begin(), round.end(), random_);
    // After a round ending on 2, a shuffled 2 0 1 becomes 1 0 2, so song 2 is not heard twice
    // running.
    if (!sequence_.empty() && count_ > 1 && round.front() == sequence_.back())
      std::swap(round.front(), round.back());
  }
  sequence_.insert(sequence_.end(), round.begin(), round.end());
}

bool SongOrder::HasNext() const {
  if (loop_) return std::find(unplayable_.begin(), unplayable_.end(), false) != unplayable_.end();
  for (size_t at = at_ + 1; at < sequence_.size(); ++at)
    if (!unplayable_[sequence_[at]]) return true;
  return false;
}

bool SongOrder::Next() {
  if (!HasNext()) return false;
  // HasNext has shown that a playable song exists, so under loop one added round at most is
  // needed.
  for (size_t at = at_ + 1;; ++at) {
    if (at == sequence_.size()) {
      if (!loop_) return false;
      AddRound();
    }
    if (!unplayable_[sequence_[at]]) {
      at_ = at;
      return true;
    }
  }
}

bool SongOrder::Previous() {
  for (size_t at = at_; at > 0; --at) {
    if (!unplayable_[sequence_[at - 1]]) {
      at_ = at - 1;
      return true;
    }
  }
  return false;
}
