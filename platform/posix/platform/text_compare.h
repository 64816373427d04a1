// Case-insensitive comparisons of the Windows and utf8api families.
#pragma once

// lstrcmpiA: compares two zero-terminated ANSI (Windows-1252) texts ignoring case, as the
// Windows function does for the Latin letters; answers <0, 0 or >0. A null argument sorts
// before any text, and two nulls are equal.
int lstrcmpiA(const char* a, const char* b);
