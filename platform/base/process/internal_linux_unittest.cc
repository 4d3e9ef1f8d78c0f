/*
 * Checks the /proc text parsers on literal strings, without reading real files. The stat tests
 * split a line and then read fields by index, so they cover the splitter and the number reader
 * together; the last test looks up keys in a status-like text.
 */
#include "base/process/internal_linux.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace base::internal {
namespace {

TEST(ProcStatsParseTest, CommandNamesWithSpacesAndParentheses) {
  struct Case {
    const char* input;
    bool ok;
    const char* comm;
    int64_t ppid;
  };
  // The refused inputs are, in order: nothing at all, no parentheses, no pid, nothing after the
  // name, and a ')' before the '('.
  const Case cases[] = {
      {"1234 (bash) S 99 1234 1234 0 -1 4194560 1 2 3 4 17 5 0 0 20 0 1 0 "
       "500 1000 200",
       true, "bash", 99},
      // The name ends at the last ')'.
      {"77 (a) b) (c) R 12 77 77", true, "a) b) (c", 12},
      {"5 () S 1 5 5", true, "", 1},
      {"", false, nullptr, 0},
      {"1234 bash S 1", false, nullptr, 0},
      {"(bash) S 1", false, nullptr, 0},
      {"12 (bash)", false, nullptr, 0},
      {"12 )bash( S 1", false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> fields;
    ASSERT_EQ(ParseProcStats(c.input, &fields), c.ok);
    // A refused line leaves no fields that may be relied on.
    if (!c.ok) {
      continue;
    }
    EXPECT_EQ(fields[VM_COMM], c.comm);
    int64_t ppid = -1;
    ASSERT_TRUE(GetProcStatsFieldAsInt64(fields, VM_PPID, &ppid));
    EXPECT_EQ(ppid, c.ppid);
  }
}

TEST(ProcStatsParseTest, FieldIndicesMatchTheKernelLayout) {
  std::vector<std::string> fields;
  // The name "x y" has a space; splitting the line on spaces alone would shift every later index
  // by one. As it is, utime is the value 17 at index 13.
  ASSERT_TRUE(ParseProcStats(
      "1234 (x y) S 99 1234 1234 0 -1 4194560 1 2 3 4 17 5 0 0 20 0 3 0 "
      "500 1000 200\n",
      &fields));
  int64_t value = 0;
  ASSERT_TRUE(GetProcStatsFieldAsInt64(fields, VM_UTIME, &value));
  EXPECT_EQ(value, 17);
  ASSERT_TRUE(GetProcStatsFieldAsInt64(fields, VM_STIME, &value));
  EXPECT_EQ(value, 5);
  ASSERT_TRUE(GetProcStatsFieldAsInt64(fields, VM_NUMTHREADS, &value));
  EXPECT_EQ(value, 3);
  ASSERT_TRUE(GetProcStatsFieldAsInt64(fields, VM_STARTTIME, &value));
  EXPECT_EQ(value, 500);
  ASSERT_TRUE(GetProcStatsFieldAsInt64(fields, VM_RSS, &value));
  EXPECT_EQ(value, 200);

  // Non-numeric, negative and out-of-range fields are rejected.
  EXPECT_FALSE(GetProcStatsFieldAsInt64(fields, VM_STATE, &value));
  EXPECT_FALSE(GetProcStatsFieldAsInt64(fields, 7, &value));  // "-1"
  // The line has 24 fields, 0 to 23, so size() is the first index out of range.
  EXPECT_FALSE(GetProcStatsFieldAsInt64(fields, fields.size(), &value));
}

TEST(ProcKeyValueParseTest, FindsExactKeysOnly) {
  // "Last" has no newline after it, which checks that the end of the text also ends a line.
  const std::string status =
      "Name:\tcat\n"
      "VmHWM:\t    2048 kB\n"
      "VmRSS:\t    1024 kB\n"
      "Threads:\t3\n"
      "Bad:\tabc\n"
      "Glued:\t12kB\n"
      "Last:\t77";
  struct Case {
    const char* key;
    bool found;
    uint64_t value;
  };
  const Case cases[] = {
      {"VmHWM", true, 2048}, {"VmRSS", true, 1024}, {"Threads", true, 3},
      {"Last", true, 77},    {"Vm", false, 0},      {"Name", false, 0},
      {"Bad", false, 0},     {"Glued", false, 0},   {"Missing", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    uint64_t value = 0;
    EXPECT_EQ(ParseProcKeyValueNumber(status, c.key, &value), c.found);
    if (c.found) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
}  // namespace base::internal
