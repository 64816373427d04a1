#include "hostapp/host_objects/status_line.h"

#include <cstdio>

#include "hostapp/host_objects/terminal.h"

namespace {

// What is on the screen: the characters of the line drawn (0: none), and the width it was
// drawn for.
size_t shown_characters = 0;
int shown_columns = 0;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Whether the character of `length` bytes at `text[i]` is a control: C0, DEL, or C1 in UTF-8.
bool IsControl(const std::string& text, size_t i, size_t length) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  return lead < 0x20 || lead == 0x7F ||
         (lead == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
}

// The length of the character at `text[i]`: its lead byte and the continuations after it.
size_t CharacterLength(const std::string& text, size_t i) {
  size_t length = 1;
  while (i + length < text.size() && IsContinuation(static_cast<unsigned char>(text[i + length])))
    ++length;
  return length;
}

// What takes the cursor to the start of the line on the screen. A terminal that rewraps its
// lines on a resize (tmux, most of today's) has made the line as many rows as the new width
// needs for it: the cursor goes up to the first.
std::string StartOfShownLine(int columns) {
  std::string start = "\r";
  if (columns > 0 && columns < shown_columns && shown_characters > static_cast<size_t>(columns)) {
    const size_t rows = (shown_characters + columns - 1) / columns;
    start += "\033[" + std::to_string(rows - 1) + "A";
  }
  return start;
}

}  // namespace

std::string FitToColumns(const std::string& text, size_t columns) {
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = CharacterLength(text, i);
    if (characters == columns) break;
    // A control character would move the cursor or start a terminal sequence.
    if (IsControl(text, i, length)) {
      out += ' ';
    } else {
      out.append(text, i, length);
    }
    ++characters;
    i += length;
  }
  return out;
}

std::string TerminalSafe(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = CharacterLength(text, i);
    const bool kept = text[i] == '\n' || text[i] == '\t';
    if (!kept && IsControl(text, i, length)) {
      out += ' ';
    } else {
      out.append(text, i, length);
    }
    i += length;
  }
  return out;
}

void ShowStatusLine(const std::string& text) {
  const int columns = TerminalColumns();
  std::string draw = StartOfShownLine(columns);
  // One column is left free: a character in the last one makes some terminals wrap.
  const std::string line = FitToColumns(text, columns > 1 ? columns - 1 : 79);
  draw += line + "\033[J";
  std::fputs(draw.c_str(), stderr);
  std::fflush(stderr);
  shown_columns = columns;
  shown_characters = 0;
  for (char c : line) shown_characters += !IsContinuation(static_cast<unsigned char>(c));
  if (shown_characters == 0) shown_characters = 1;  // an empty line is still drawn
}

void ClearStatusLine() {
  if (shown_characters == 0) return;
  std::fputs((StartOfShownLine(TerminalColumns()) + "\033[J").c_str(), stderr);
  std::fflush(stderr);
  shown_characters = 0;
}
