#include "hostapp/host_objects/key_commands.h"

namespace {

constexpr char kEscape = '\x1b';
// An escape sequence longer than any a key sends is no key.
constexpr size_t kLongestSequence = 16;

struct KeyRow {
  char key;
  KeyCommand command;
};

// The keys that are a byte of their own.
constexpr KeyRow kPlainKeys[] = {
    {' ', KeyCommand::kPause}, {'p', KeyCommand::kPause},    {'n', KeyCommand::kNext},
    {'>', KeyCommand::kNext},  {'<', KeyCommand::kPrevious}, {'q', KeyCommand::kQuit},
    {'Q', KeyCommand::kQuit},  {'?', KeyCommand::kHelp},
};

// The arrows, by the final byte of their escape sequence.
constexpr KeyRow kArrowFinals[] = {
    {'A', KeyCommand::kForwardMinute},  // up
    {'B', KeyCommand::kBackMinute},     // down
    {'C', KeyCommand::kForward},        // right
    {'D', KeyCommand::kBack},           // left
};

template <size_t N>
bool Lookup(const KeyRow (&rows)[N], char key, KeyCommand* command) {
  for (const KeyRow& row : rows) {
    if (row.key != key) continue;
    *command = row.command;
    return true;
  }
  return false;
}

}  // namespace

const char kKeysHelp[] =
    "keys: space or p pause, left/right 5 s back/on, down/up 60 s back/on, n or > next "
    "song, < the song before, q quit";

std::vector<KeyCommand> KeyDecoder::Feed(const std::string& bytes) {
  std::vector<KeyCommand> commands;
  KeyCommand command;
  for (char byte : bytes) {
    if (pending_.empty()) {
      if (byte == kEscape) {
        pending_ = byte;
      } else if (Lookup(kPlainKeys, byte, &command)) {
        commands.push_back(command);
      }
      continue;
    }
    if (pending_.size() == 1) {  // after ESC: CSI ('[') or SS3 ('O'), or a lone ESC
      if (byte == '[' || byte == 'O') {
        pending_ += byte;
        continue;
      }
      pending_.clear();
      if (byte == kEscape) {
        pending_ = byte;
      } else if (Lookup(kPlainKeys, byte, &command)) {
        commands.push_back(command);
      }
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(byte);
    if (pending_[1] == '[' && c >= 0x20 && c <= 0x3F && pending_.size() < kLongestSequence) {
      pending_ += byte;  // parameters ("1;5") and intermediates
      continue;
    }
    const bool final = c >= 0x40 && c <= 0x7E;
    pending_.clear();
    if (final && Lookup(kArrowFinals, byte, &command)) commands.push_back(command);
  }
  return commands;
}
