/*
 * Checks the text parser and the field escaping of the crash dump format against literal dumps.
 * One complete sample is parsed and compared field by field, all 256 byte values go through escape
 * and unescape, and a table of damaged texts must each be refused. The last test covers a dump cut
 * off in mid-write, which still parses but is not marked complete.
 */
#include "crash/crash_dump.h"

#include <string>

#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

// The "empty" annotation ends in the separating space, so its value is the empty string. A "-"
// limit reads back as 0, and "100%25%0Asure" unescapes to "100%", a line feed and "sure". The
// unknown record must be skipped without disturbing the backtrace after it.
constexpr char kGoodDump[] =
    "KESTRUNE-CRASH-DUMP 1\n"
    "id 0d7e0a3c-0000-4000-8000-000000000001\n"
    "process-type gpu-process\n"
    "pid 1234\n"
    "time 1700000000\n"
    "signal 11 SIGSEGV\n"
    "signal-code -6\n"
    "fault-address 0x10\n"
    "fault-pc 0x55d0c0ffee\n"
    "annotation prod Kestrune\n"
    "annotation _productName My%20App\n"
    "annotation empty \n"
    "crash-key process_type 16 gpu-process\n"
    "crash-key note - 100%25%0Asure\n"
    "some-future-record with fields\n"
    "backtrace 2\n"
    "frame 0 0x1000\n"
    "frame 1 0xffffffffffffffff\n"
    "end\n";

TEST(CrashDumpParseTest, ReadsEveryRecord) {
  std::optional<CrashDump> dump = ParseCrashDump(kGoodDump);
  ASSERT_TRUE(dump);
  EXPECT_EQ("0d7e0a3c-0000-4000-8000-000000000001", dump->id);
  EXPECT_EQ("gpu-process", dump->process_type);
  EXPECT_EQ(1234, dump->pid);
  EXPECT_EQ(1700000000, dump->time.ToTimeT());
  EXPECT_EQ(11, dump->signal);
  EXPECT_EQ("SIGSEGV", dump->signal_name);
  EXPECT_EQ(-6, dump->signal_code);
  EXPECT_EQ(0x10u, dump->fault_address);
  EXPECT_EQ(0x55d0c0ffeeu, dump->fault_pc);
  EXPECT_EQ("My App", dump->FindAnnotation("_productName"));
  EXPECT_EQ("", dump->FindAnnotation("empty"));
  ASSERT_EQ(2u, dump->crash_keys.size());
  EXPECT_EQ(16u, dump->crash_keys[0].limit);
  EXPECT_EQ("100%\nsure", dump->crash_keys[1].value);
  EXPECT_EQ(0u, dump->crash_keys[1].limit);
  EXPECT_EQ((std::vector<uint64_t>{0x1000, 0xffffffffffffffff}),
            dump->backtrace);
  EXPECT_TRUE(dump->complete);
}

TEST(CrashDumpParseTest, EscapingRoundTripsEveryByte) {
  std::string all;
  for (int c = 0; c < 256; ++c)
    all.push_back(static_cast<char>(c));
  const std::string escaped = EscapeDumpField(all);
  // Space separates fields and a line feed ends a record, so neither may survive escaping.
  EXPECT_EQ(std::string::npos, escaped.find_first_of(" \n\r\t"));
  EXPECT_EQ(all, UnescapeDumpField(escaped));
}

struct BadDump {
  const char* name;
  std::string text;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const BadDump& c, std::ostream* os) {
  *os << c.name;
}

class CrashDumpParseBadTest : public testing::TestWithParam<BadDump> {};

TEST_P(CrashDumpParseBadTest, IsRefused) {
  EXPECT_FALSE(ParseCrashDump(GetParam().text));
}

const std::string kMagic = "KESTRUNE-CRASH-DUMP 1\n";

INSTANTIATE_TEST_SUITE_P(
    CrashDumps,
    CrashDumpParseBadTest,
    testing::Values(BadDump{"Empty", ""},
                    BadDump{"OtherVersion", "KESTRUNE-CRASH-DUMP 2\nend\n"},
                    BadDump{"MagicWithoutLineEnd", "KESTRUNE-CRASH-DUMP 1"},
                    BadDump{"NonNumericPid", kMagic + "pid 12x\n"},
                    BadDump{"BadEscape", kMagic + "annotation a%2 b\n"},
                    BadDump{"BadHex", kMagic + "fault-address 16\n"},
                    BadDump{"CrashKeyMissingField", kMagic + "crash-key a b\n"},
                    BadDump{"FramesOutOfOrder", kMagic + "frame 1 0x1\n"},
                    BadDump{"RecordAfterEnd", kMagic + "end\npid 1\n"}),
    [](const testing::TestParamInfo<BadDump>& info) {
      // GoogleTest allows only letters, digits and underscores here, and the names must be unique
      // within the suite.
      return std::string(info.param.name);
    });

TEST(CrashDumpParseTest, CutShortDumpIsReadButNotComplete) {
  // A last line without its line end is ignored rather than misread.
  std::optional<CrashDump> dump =
      ParseCrashDump(kMagic + "process-type renderer\npid 12");
  // "pid 12" could be the start of "pid 1234", so pid keeps its default 0.
  ASSERT_TRUE(dump);
  EXPECT_EQ("renderer", dump->process_type);
  EXPECT_EQ(0, dump->pid);
  EXPECT_FALSE(dump->complete);
}

}  // namespace
}  // namespace crash_reporter
