// The one line on stderr that is redrawn in place, when stderr is a terminal: the status of
// a song playing, or of a count. It is cut to the terminal's width, so that it never wraps
// and a redraw never adds a line; drawn afresh when the terminal is resized; and taken off
// the screen before any message (PrintError, the component's console), so that every
// message starts on a line of its own. The next draw puts it back below the message.
#pragma once

#include <string>

// Draws `text` in place of the line drawn before. Control characters show as spaces.
void ShowStatusLine(const std::string& text);

// Takes the line off the screen, leaving the cursor at the start of its empty row.
void ClearStatusLine();

// `text` cut to at most `columns` characters (UTF-8 sequences kept whole), with control
// characters as spaces: what a line of that many columns shows.
std::string FitToColumns(const std::string& text, size_t columns);

// `text` with its control characters but line breaks and tabs as spaces: for what is
// printed for people. Titles, names in archives and playlists' entries come from the files,
// and one holding ESC or a C1 control would make the terminal run a sequence of theirs.
std::string TerminalSafe(const std::string& text);
