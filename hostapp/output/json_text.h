// Pieces of JSON output.
#pragma once

#include <string>
#include <utility>
#include <vector>

// `text` as a JSON string, quotes included. Bytes that are not valid UTF-8 become U+FFFD,
// so the output is always valid JSON.
std::string JsonString(const std::string& text);

// `value` as a JSON number, in the shortest form that reads back as the same double.
std::string JsonNumber(double value);

// [[NAME, VALUE], ...]
std::string JsonPairs(const std::vector<std::pair<std::string, std::string>>& pairs);
