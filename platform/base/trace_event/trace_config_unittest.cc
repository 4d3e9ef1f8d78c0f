/*
 * Checks how TraceConfig turns its three input forms into settings: a category filter string, an
 * options string and a parsed JSON dictionary. Each test builds a config and reads it back through
 * the getters that TraceLog uses to set its category switches, its capacity and its behaviour when
 * full. No recording is started, so the cases depend on parsing and matching alone.
 */
#include "base/trace_event/trace_config.h"

#include "base/json/json_reader.h"
#include "gtest/gtest.h"

namespace base::trace_event {
namespace {

// Each row stands alone: a fresh config is built from the filter and asked about one group. A
// comma-separated group is on as soon as one of its categories is, which is why "v8,toplevel"
// passes the filter "toplevel".
TEST(TraceConfigTest, CategoryFilterText) {
  struct Case {
    const char* filter;
    const char* group;
    bool enabled;
  } cases[] = {
      // No filter: everything but the disabled-by-default categories.
      {"", "toplevel", true},
      {"", "disabled-by-default-v8.gc", false},
      {"", "v8,disabled-by-default-v8.gc", true},
      {"-toplevel", "toplevel", false},
      {"-toplevel", "v8", true},
      {"toplevel", "toplevel", true},
      {"toplevel", "v8", false},
      {"toplevel", "v8,toplevel", true},
      {"v8*", "v8.execute", true},
      {"v8*", "node", false},
      // '*' does not reach disabled-by-default categories; their prefix does.
      {"*", "disabled-by-default-v8.compile", false},
      {"disabled-by-default-*", "disabled-by-default-v8.compile", true},
      {"disabled-by-default-v8.compile", "disabled-by-default-v8.gc", false},
      // Exclusion wins over inclusion.
      {"v8*,-v8.execute", "v8.execute", false},
      {"v8*,-v8.execute", "v8", true},
      {" toplevel , v8 ", "v8", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.enabled, TraceConfig(c.filter, "").IsCategoryGroupEnabled(c.group))
        << "filter '" << c.filter << "', group '" << c.group << "'";
  }
}

TEST(TraceConfigTest, OptionsText) {
  EXPECT_EQ(RECORD_UNTIL_FULL, TraceConfig("", "").GetTraceRecordMode());
  // The space after the comma and the unknown word must not stop the options around them from
  // taking effect.
  TraceConfig config("", "record-continuously, enable-argument-filter,unknown");
  EXPECT_EQ(RECORD_CONTINUOUSLY, config.GetTraceRecordMode());
  EXPECT_TRUE(config.IsArgumentFilterEnabled());
  EXPECT_EQ(RECORD_AS_MUCH_AS_POSSIBLE,
            TraceConfig("", "record-as-much-as-possible").GetTraceRecordMode());
}

TEST(TraceConfigTest, Dictionary) {
  // The number 3 among the included categories is deliberate: a non-string entry must not spoil
  // its neighbours.
  std::optional<Value> parsed = JSONReader::Read(R"({
    "record_mode": "record-continuously",
    "trace_buffer_size_in_kb": 64,
    "enable_argument_filter": true,
    "included_categories": ["toplevel", "disabled-by-default-v8.gc", 3],
    "excluded_categories": ["v8"],
    "memory_dump_config": {}
  })");
  ASSERT_TRUE(parsed && parsed->is_dict());
  TraceConfig config(parsed->GetDict());
  EXPECT_EQ(RECORD_CONTINUOUSLY, config.GetTraceRecordMode());
  EXPECT_EQ(64u, config.GetTraceBufferSizeInKb());
  EXPECT_TRUE(config.IsArgumentFilterEnabled());
  EXPECT_TRUE(config.IsCategoryGroupEnabled("toplevel"));
  EXPECT_TRUE(config.IsCategoryGroupEnabled("disabled-by-default-v8.gc"));
  EXPECT_FALSE(config.IsCategoryGroupEnabled("v8"));
  // "node" is in neither list; a non-empty include list shuts out what it does not name.
  EXPECT_FALSE(config.IsCategoryGroupEnabled("node"));

  // Keys it does not know (the text form's among them) change nothing.
  Value::Dict other;
  // Were this key read as a filter, "toplevel" would be off below.
  other.Set("categoryFilter", "-toplevel");
  // A negative size must come back as 0, which TraceLog::CapacityLocked() takes as no size given.
  other.Set("trace_buffer_size_in_kb", -5);
  TraceConfig defaults(other);
  EXPECT_TRUE(defaults.IsCategoryGroupEnabled("toplevel"));
  EXPECT_EQ(0u, defaults.GetTraceBufferSizeInKb());
  EXPECT_EQ(RECORD_UNTIL_FULL, defaults.GetTraceRecordMode());
}

}  // namespace
}  // namespace base::trace_event
