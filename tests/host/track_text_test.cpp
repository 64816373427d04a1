// The track information as info prints it: for people, texts trimmed, instruments counted
// and rates written as people write them; for programs (--json), every value as the
// component wrote it, in its order, and valid whatever bytes a song's texts hold.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "hostapp/output/track_text.h"

namespace {

// The text of a record with only these meta and technical fields, from its "meta:" line on.
std::string FieldsText(const FieldList& meta, const FieldList& info) {
  const std::string text = TrackInfoText(TrackSummary{"/m/a.hsc", 0, 1, meta, info});
  return text.substr(text.find("meta:\n"));
}

TEST(TrackInfoText, TrimsTextsCountsInstrumentsAndWritesRatesAsPeopleDo) {
  struct Case {
    FieldList meta, info;
    const char* text;
  };
  const Case cases[] = {
      {{{"title", "  Revelations (live)  "}, {"artist", "Vibrants\r\n"}},
       {},
       "meta:\n  title: Revelations (live)\n  artist: Vibrants\ninfo:\n"},
      // A blank title says nothing to a person.
      {{{"title", " "}, {"artist", ""}}, {}, "meta:\ninfo:\n"},
      {{{"description", "\r\nLine one  \r\n\r\n  indented\r\n\r\n\r\n"}},
       {},
       "meta:\n  description:\n    Line one\n    \n      indented\ninfo:\n"},
      // Three instruments named Bass, nothing and Snare: the names there are, by number.
      {{{"instrument", "Bass\r\n\r\nSnare\r\n"}},
       {},
       "meta:\n  instruments: 3 (2 named)\n    1  Bass\n    3  Snare\ninfo:\n"},
      {{{"instrument", "a\r\nb\r\n"}}, {}, "meta:\n  instruments: 2\n    1  a\n    2  b\ninfo:\n"},
      {{{"instrument", " \r\n\r\n\r\n"}}, {}, "meta:\n  instruments: 3 (none named)\ninfo:\n"},
      {{{"instrument", "\r\n"}}, {}, "meta:\n  instruments: 1 (without a name)\ninfo:\n"},
      {{},
       {{"samplerate", "48000"}, {"adlib_timer", "70.Hz"}, {"codec", "EdLib packed (version 4)"}},
       "meta:\ninfo:\n  samplerate: 48000 Hz\n  adlib_timer: 70 Hz\n"
       "  codec: EdLib packed (version 4)\n"},
      {{}, {{"adlib_timer", "18.20000076Hz"}}, "meta:\ninfo:\n  adlib_timer: 18.2 Hz\n"},
      {{}, {{"adlib_timer", "18.20650482Hz"}}, "meta:\ninfo:\n  adlib_timer: 18.2065 Hz\n"},
      {{}, {{"adlib_timer", "0.5Hz"}}, "meta:\ninfo:\n  adlib_timer: 0.5 Hz\n"},
      {{}, {{"adlib_timer", "5.e-002Hz"}}, "meta:\ninfo:\n  adlib_timer: 0.05 Hz\n"},
      {{}, {{"adlib_timer", "1234567.Hz"}}, "meta:\ninfo:\n  adlib_timer: 1234567 Hz\n"},
      // What is no rate is shown as it came.
      {{}, {{"adlib_timer", "fast"}}, "meta:\ninfo:\n  adlib_timer: fast\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldsText(c.meta, c.info), c.text);

  const std::string text = TrackInfoText(TrackSummary{"/m/a.hsc", 0, 90.5, {}, {}});
  EXPECT_EQ(text.substr(0, text.find("meta:")),
            "path: /m/a.hsc\nsubsong: 1\nlength: 90.500 s (1:30.5)\n");
}

TEST(TrackInfoJson, KeepsEveryValueAndTheFieldOrderAndStaysValidOnBytesThatAreNotUtf8) {
  const TrackSummary track{"/m/caf\xe9.hsc",
                           2,
                           36.085,
                           {{"title", "Tune \"one\"\n\x01  "},
                            {"artist", "\xc3\xa9t\xe9"},
                            {"instrument", "Bass\r\n\r\n"},
                            {"title", "again"}},
                           {{"samplerate", "48000"}, {"adlib_timer", "18.20000076Hz"}}};
  const std::string text = TrackInfoJson(track);
  const nlohmann::ordered_json record = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& field : record.items()) keys.push_back(field.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "subsong", "length", "meta", "info"}));
  EXPECT_EQ(record["path"], "/m/caf\xef\xbf\xbd.hsc");
  EXPECT_EQ(record["subsong"], 2);
  EXPECT_EQ(record["length"].get<double>(), 36.085);
  // Objects in the order written; a name written twice holds both values.
  EXPECT_EQ(record["meta"], nlohmann::ordered_json::parse(
                                R"({"title": ["Tune \"one\"\n\u0001  ", "again"],)"
                                R"( "artist": "ét\ufffd", "instrument": "Bass\r\n\r\n"})"));
  EXPECT_EQ(record["info"].dump(), R"({"samplerate":"48000","adlib_timer":"18.20000076Hz"})");
}

}  // namespace
