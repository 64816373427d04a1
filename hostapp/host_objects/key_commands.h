// What the keys typed while a song plays ask for, read from the bytes a terminal sends.
#pragma once

#include <string>
#include <vector>

enum class KeyCommand {
  kPause,          // space, p: pause or go on
  kBack,           // left arrow: 5 s back
  kForward,        // right arrow: 5 s on
  kBackMinute,     // down arrow: 60 s back
  kForwardMinute,  // up arrow: 60 s on
  kNext,           // n, >: the next song
  kPrevious,       // <: the song before
  kQuit,           // q, Q: stop playing
  kHelp,           // ?: show the keys
};

// The keys, as "?" shows them.
extern const char kKeysHelp[];

// Turns bytes into commands. Arrows come as the escape sequences terminals send (ESC [ C,
// ESC O C, with or without modifiers); other keys and sequences are passed over. A sequence
// cut off by the end of one read is finished by the next.
class KeyDecoder {
 public:
  std::vector<KeyCommand> Feed(const std::string& bytes);

 private:
  std::string pending_;  // an escape sequence begun and not yet ended
};
