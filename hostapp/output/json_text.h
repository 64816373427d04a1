// JSON output, through nlohmann-json. Its ordered objects keep the fields in the order they
// were set, which is the order the help and the README give.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

using JsonValue = nlohmann::ordered_json;

// `value` as text, indented by two and ended by a line break. Bytes that are not valid UTF-8
// (a title in an old code page) become U+FFFD, so the output is always valid JSON.
inline std::string JsonText(const JsonValue& value) {
  return value.dump(2, ' ', false, JsonValue::error_handler_t::replace) + "\n";
}
