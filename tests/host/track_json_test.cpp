// The JSON that info prints: its fields in the documented order, and valid whatever bytes a
// song's texts hold.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "hostapp/output/track_text.h"

namespace {

// Turns a track whose texts hold quotes, a newline, a control byte and lone Latin-1 bytes into
// JSON, then parses it back, so a parse error fails the test before any field is compared.
TEST(TrackInfoJson, KeepsTheFieldOrderAndStaysValidOnBytesThatAreNotUtf8) {
  const TrackSummary track{"/m/caf\xe9.hsc",
                           2,
                           36.085,
                           {{"title", "Tune \"one\"\n\x01"}, {"artist", "\xc3\xa9t\xe9"}},
                           {{"samplerate", "48000"}}};
  const std::string text = TrackInfoJson(track);
  // The ordered type keeps keys as they stand in the text; plain json would sort them and hide a
  // wrong order.
  const nlohmann::ordered_json record = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& field : record.items()) keys.push_back(field.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "subsong", "length", "meta", "info"}));
  // The lone \xe9 is followed by a dot, so it comes back as U+FFFD.
  EXPECT_EQ(record["path"], "/m/caf\xef\xbf\xbd.hsc");
  EXPECT_EQ(record["subsong"], 2);
  EXPECT_EQ(record["length"].get<double>(), 36.085);
  EXPECT_EQ(record["meta"], nlohmann::ordered_json::parse(
                                R"([["title", "Tune \"one\"\n\u0001"], ["artist", "ét\ufffd"]])"));
  EXPECT_EQ(record["info"][0], nlohmann::ordered_json({"samplerate", "48000"}));
}

}  // namespace
