/*
 * Feeds byte streams to the parser and compares what its callbacks deliver with expected lists.
 * Parse flattens each event into one string, so a whole stream's outcome can be compared as plain
 * vectors. The first test runs its table twice, whole and byte by byte, which exercises the state
 * kept between Append calls. The bound test builds its own parser with a limit of 8 bytes, and the
 * last one checks the starting id.
 */
#include "blink/renderer/core/eventsource/event_source_parser.h"

#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

using namespace std::string_literals;

struct Parsed {
  std::vector<std::string> events;  // "type|data|id"
  std::vector<uint64_t> retries;
  std::string last_event_id;
};

// The callbacks hold a raw pointer to the local result. That works because they run inside Append,
// while both the result and the parser are still in scope.
Parsed Parse(const std::vector<std::string>& chunks, std::string start_id = "") {
  Parsed parsed;
  EventSourceParser parser(
      std::move(start_id),
      base::BindRepeating(
          [](Parsed* parsed, const EventSourceParser::Event& event) {
            parsed->events.push_back(event.type + "|" + event.data + "|" +
                                     event.last_event_id);
          },
          &parsed),
      base::BindRepeating(
          [](Parsed* parsed, uint64_t ms) { parsed->retries.push_back(ms); },
          &parsed));
  for (const std::string& chunk : chunks)
    parser.Append(chunk);
  parsed.last_event_id = parser.last_event_id();
  return parsed;
}

// Every stream once whole and once cut after each byte: the events must
// not depend on where the network cut it.
TEST(EventSourceParserTest, StreamsGiveTheirEventsWhereverTheyAreCut) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> events;
    std::vector<uint64_t> retries;
    std::string last_event_id;
  };
  // The byte order mark is a separate literal because the "da" of "data" are hex digits and would
  // be read as part of the \xBF escape. The stream with a NUL needs the s suffix; built from a
  // plain char pointer, the string would end at the NUL.
  const std::vector<Case> cases = {
      {"plain", "data: one\n\ndata:two\n\n", {"message|one|", "message|two|"}, {}, ""},
      {"multi-line data and a type", "event: tick\ndata: a\ndata:  b\ndata\n\n",
       {"tick|a\n b\n|"}, {}, ""},
      {"every line ending", "data: cr\r\rdata: crlf\r\n\r\ndata: lf\n\n",
       {"message|cr|", "message|crlf|", "message|lf|"}, {}, ""},
      {"CRLF is one line ending", "data: a\r\ndata: b\r\n\r\n", {"message|a\nb|"}, {}, ""},
      {"a byte order mark goes, once", "\xEF\xBB\xBF" "data: x\n\n\xEF\xBB\xBF" "data: y\n\n",
       // The second mark starts a field of no known name.
       {"message|x|"}, {}, ""},
      {"comments and unknown fields", ": hi\nfoo: bar\ndata: d\n\n", {"message|d|"}, {}, ""},
      {"ids stick and reach later events", "id: 7\ndata: a\n\ndata: b\n\nid\ndata: c\n\n",
       {"message|a|7", "message|b|7", "message|c|"}, {}, ""},
      {"an id with NUL is ignored", "id: 1\n\nid: 2\0x\ndata: z\n\n"s,
       {"message|z|1"}, {}, "1"},
      {"an event without data only sets the id", "id: 9\nevent: e\n\ndata: q\n\n",
       {"message|q|9"}, {}, "9"},
      {"retry takes only digits", "retry: 250\nretry: 2x\nretry: \nretry:17\n\n", {}, {250, 17}, ""},
      {"what is not ended by a blank line waits", "data: done\n\ndata: half", {"message|done|"}, {}, ""},
      {"UTF-8 stays whole across cuts", "data: h\xC3\xA9 \xE2\x82\xAC\n\n", {"message|h\xC3\xA9 \xE2\x82\xAC|"}, {}, ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string>& expected = c.events;
    Parsed whole = Parse({c.stream});
    EXPECT_EQ(expected, whole.events) << c.name;
    EXPECT_EQ(c.retries, whole.retries) << c.name;
    EXPECT_EQ(c.last_event_id, whole.last_event_id) << c.name;
    // One chunk per byte puts a cut inside every CRLF, byte order mark and multi-byte character of
    // the stream.
    std::vector<std::string> bytes;
    for (char ch : c.stream)
      bytes.push_back(std::string(1, ch));
    Parsed cut = Parse(bytes);
    EXPECT_EQ(expected, cut.events) << c.name << " (cut)";
    EXPECT_EQ(c.retries, cut.retries) << c.name << " (cut)";
  }
}

// Lines and events may not grow past the bound, dispatched or not.
TEST(EventSourceParserTest, StopsAtTheBound) {
  struct Case {
    std::vector<std::string> chunks;
    bool overflowed;
    size_t events;
  };
  const Case cases[] = {
      {{"data: 1\n\n"}, false, 1},
      // A line that never ends.
      {{"data: 12", "3456"}, true, 0},
      // An event that never ends.
      {{"data: 1\n", "data: 2\n", "data: 3\n", "data: 4\n", "data: 5\n\n"}, true, 0},
      // Nothing after the bound is read.
      {{"data: 123456789", "\n\ndata: x\n\n"}, true, 0},
  };
  for (const Case& c : cases) {
    size_t events = 0;
    EventSourceParser parser(
        "",
        base::BindRepeating([](size_t* events, const EventSourceParser::Event&) { ++*events; },
                            &events),
        base::DoNothing(), 8);
    for (const std::string& chunk : c.chunks)
      parser.Append(chunk);
    EXPECT_EQ(c.overflowed, parser.overflowed()) << c.chunks[0];
    EXPECT_EQ(c.events, events) << c.chunks[0];
  }
}

// A reconnection starts from the id the last connection left.
TEST(EventSourceParserTest, StartsFromTheGivenId) {
  // The stream names no id of its own, so both the event and the parser must report the one passed
  // in.
  Parsed parsed = Parse({"data: again\n\n"}, "41");
  EXPECT_EQ((std::vector<std::string>{"message|again|41"}), parsed.events);
  EXPECT_EQ("41", parsed.last_event_id);
}

}  // namespace
}  // namespace blink
