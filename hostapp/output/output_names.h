// Where a play writes its songs (-o): the sound device, WAV on standard output, one file, or
// a file for each song, named by a pattern: "%n - %t.flac", or a folder ("DIR/"), which
// stands for "DIR/%n - %t.wav".
#pragma once

#include <cstddef>
#include <string>

enum class OutputKind {
  kDevice,   // no -o
  kStdout,   // -o -
  kOneFile,  // -o FILE.wav
  kPerSong,  // -o PATTERN or -o DIR/
};

// What `output` (the -o value, empty for none) asks for. A value with a '%' is a pattern; one
// that ends in a path separator is a folder, for which `pattern` is set to its pattern.
OutputKind OutputKindOf(const std::string& output, std::string* pattern);

// Empty when `pattern` can name the files of `songs` songs; otherwise the usage problem: a
// field other than those below, a name whose ending is not .wav or .flac, or no %n while
// there are several songs (two would be given the same name).
std::string PatternProblem(const std::string& pattern, size_t songs);

// What a pattern's fields stand for, for one song.
struct SongNaming {
  size_t number = 1;  // its place in the queue, from 1
  size_t count = 1;   // the songs in the queue: %n has as many digits as this has
  std::string title;  // empty: its file name stands for it
  std::string artist;
  std::string file;  // the file or member name
};

// The file name `pattern` gives a song: %n its number, %t its title, %a its artist, %f its
// file name without the ending, %% a '%'. What a field puts in is made fit for a file name
// on every system: no separators, no characters Windows refuses, no dots or spaces at its
// ends, at most 200 bytes.
std::string PatternFileName(const std::string& pattern, const SongNaming& song);
